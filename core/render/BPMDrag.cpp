#include "core/render/BPMDrag.h"

#include <algorithm>
#include <cmath>

namespace cadrillo::BPMDrag {

double delta(double translation, double velocity) {
    const double speed = std::fabs(velocity);
    const double factor = speed > fasterSpeed ? 5 : speed > fastSpeed ? 2 : 1;
    return translation * bpmPerPoint * factor;
}

std::int64_t bpm(std::int64_t start, double translation, double velocity) {
    double change = delta(translation, velocity);
    change = std::isnan(change) ? 0 : std::clamp(change, -deltaLimit, deltaLimit);
    const auto whole = static_cast<std::int64_t>(std::trunc(change));
    // Start tempos far outside the range must not overflow on the way to the clamp.
    const std::int64_t moved =
        std::clamp<std::int64_t>(start, -1'000'000'000, 1'000'000'000) + whole;
    return tempoRange.clamped(moved);
}

}  // namespace cadrillo::BPMDrag
