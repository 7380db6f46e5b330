#pragma once

#include <cstdint>

#include "core/model/Tempo.h"

namespace cadrillo {

// A drag on a tempo control: faster drags change the tempo in larger steps.
namespace BPMDrag {

inline constexpr double bpmPerPoint = 0.125;
inline constexpr double fastSpeed = 150;    // points a second
inline constexpr double fasterSpeed = 300;  // points a second
inline constexpr double deltaLimit = 1000;

// The unrounded, unclamped change of tempo; the velocity's sign is ignored.
double delta(double translation, double velocity);
// The start tempo moved by the whole part of the change, within tempoRange. The drag
// does not know what a beat is: the tempo comes back in the start's kind of beat.
std::int64_t bpm(std::int64_t start, double translation, double velocity);

}  // namespace BPMDrag

}  // namespace cadrillo
