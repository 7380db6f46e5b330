#pragma once

#include <cstdint>

namespace cadrillo {

// A drag on a tempo control: faster drags change the tempo in larger steps.
namespace BPMDrag {

inline constexpr double bpmPerPoint = 0.125;
inline constexpr double fastSpeed = 150;    // points a second
inline constexpr double fasterSpeed = 300;  // points a second
inline constexpr double deltaLimit = 1000;
inline constexpr std::int64_t minBPM = 20;
inline constexpr std::int64_t maxBPM = 400;

// The unrounded, unclamped change of tempo; the velocity's sign is ignored.
double delta(double translation, double velocity);
// The start tempo moved by the whole part of the change, within 20...400.
std::int64_t bpm(std::int64_t start, double translation, double velocity);

}  // namespace BPMDrag

}  // namespace cadrillo
