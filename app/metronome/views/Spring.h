#pragma once

// Where a damped spring released from 0 towards 1 stands, as the panels over the library
// window spring in and out.

namespace cadrillo::Spring {

// How long the panels' springs run until they rest, in milliseconds.
inline constexpr int settleMilliseconds = 600;

// At `seconds` after release, for a response (the period of the undamped spring, in
// seconds) and a damping fraction between 0 and 1.
double position(double seconds, double response, double damping);

}  // namespace cadrillo::Spring
