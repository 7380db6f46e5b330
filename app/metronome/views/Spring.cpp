/*
 * Computes the spring in closed form, so a moment needs no earlier ones; damping must stay below
 * 1, or `damped` becomes a zero divisor.
 */
#include "app/metronome/views/Spring.h"

#include <cmath>
#include <numbers>

namespace cadrillo::Spring {

double position(double seconds, double response, double damping) {
    const double omega = 2 * std::numbers::pi / response;
    const double damped = omega * std::sqrt(1 - damping * damping);
    return 1 -
           std::exp(-damping * omega * seconds) *
               (std::cos(damped * seconds) + damping * omega / damped * std::sin(damped * seconds));
}

}  // namespace cadrillo::Spring
