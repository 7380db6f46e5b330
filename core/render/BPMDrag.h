#pragma once

// A drag on a tempo control: faster drags change the tempo in larger steps.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/model/Tempo.h"

namespace cadrillo {

namespace BPMDrag {

inline constexpr double bpmPerPoint = 0.125;
inline constexpr double fastSpeed = 150;    // points a second
inline constexpr double fasterSpeed = 300;  // points a second
inline constexpr double deltaLimit = 1000;

// The unrounded, unclamped change of tempo; the velocity's sign is ignored.
double delta(double translation, double velocity);
// The start tempo moved by the whole part of the change, within tempoRange. The drag
// does not know what a beat is: the tempo comes back in the start's kind of beat.
template <typename Beat>
[[nodiscard]] Tempo<Beat, std::int64_t> bpm(Tempo<Beat, std::int64_t> start, double translation,
                                            double velocity) {
    double change = delta(translation, velocity);
    change = std::isnan(change) ? 0 : std::clamp(change, -deltaLimit, deltaLimit);
    const auto whole = static_cast<std::int64_t>(std::trunc(change));
    // Start tempos far outside the range must not overflow on the way to the clamp.
    const std::int64_t moved =
        std::clamp<std::int64_t>(start.value(), -1'000'000'000, 1'000'000'000) + whole;
    return tempoRange.clamped(Tempo<Beat, std::int64_t>(moved));
}

}  // namespace BPMDrag

}  // namespace cadrillo
