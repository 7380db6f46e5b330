/*
 * Scans an envelope once for its largest value and once for local maxima above a threshold taken
 * from it, thinning close ones on the way, then turns frame indexes into seconds.
 */
#include "core/drums/OnsetPeak.h"

#include <cmath>
#include <cstdint>

namespace cadrillo {

std::vector<OnsetPeak> OnsetPeak::pick(std::span<const float> e, double rate, Seconds gap) {
    std::vector<OnsetPeak> out;
    // A value that is not a number is never the largest and never a peak.
    float largest = 0;
    for (float v : e)
        if (v > largest) largest = v;
    // The negated comparisons also turn away a rate that is not a number.
    if (e.empty() || !(largest > 0) || !(rate > 0) || !std::isfinite(rate)) return out;
    const float threshold = largest / 10;

    struct Frame {
        std::size_t index;
        float value;
    };
    std::vector<Frame> peaks;
    const auto n = e.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float v = e[i];
        const float before = i == 0 ? 0.0f : e[i - 1];
        const float after = i + 1 == n ? 0.0f : e[i + 1];
        // A plateau counts once, at its last frame: 0, 5, 5, 0 peaks at index 2.
        if (!(v > threshold && v >= before && v > after)) continue;
        // Measured from the last kept peak, which moves when a stronger one replaces it.
        if (!peaks.empty() && static_cast<double>(i - peaks.back().index) / rate < gap.value()) {
            if (v > peaks.back().value) peaks.back() = {i, v};
            continue;
        }
        peaks.push_back({i, v});
    }
    for (const auto& p : peaks)
        out.push_back({Seconds(static_cast<double>(p.index) / rate), p.value});
    return out;
}

}  // namespace cadrillo
