#include "core/analysis/TempoCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/analysis/TempoDetector.h"

namespace cadrillo::TempoCurve {

std::vector<double> make(std::span<const float> e, double fps, double bpm) {
    const auto n = static_cast<std::int64_t>(e.size());
    if (n == 0 || !(bpm > 0)) return {};
    auto s = TempoDetector::smooth(e, fps);
    const double widthValue = std::max(std::trunc(8 * fps), std::trunc(fps * 600 / bpm));
    const double stepValue = std::trunc(2 * fps);
    if (!(widthValue < static_cast<double>(n)) || !(stepValue >= 1))
        return std::vector<double>(e.size(), bpm);
    const auto width = static_cast<std::int64_t>(widthValue);
    const auto step = static_cast<std::int64_t>(stepValue);
    // Each window finds its tempo in two steps, so that a tempo that runs away or jumps is
    // followed: the best of tempos a hundredth of an octave apart, from 0.72 to 1.45 times
    // the global tempo (short of its half, two thirds and one and a half) and weighed
    // towards it; then the best quarter BPM step next to that.
    std::vector<double> coarse, weights;
    for (int k = -47; k <= 54; ++k) {
        const double z = k / 100.0 / 0.8;
        coarse.push_back(bpm * std::exp2(k / 100.0));
        weights.push_back(std::exp(-0.5 * z * z));
    }

    std::vector<double> centres;
    std::vector<std::optional<double>> found;
    for (std::int64_t v = 0; v + width <= n; v += step) {
        centres.push_back(static_cast<double>(v) + static_cast<double>(width) / 2);
        double near = bpm, nearScore = 0;
        for (std::size_t c = 0; c < coarse.size(); ++c) {
            const double score =
                weights[c] * TempoDetector::combScore(s, v, v + width, coarse[c], fps, 2);
            if (score > nearScore) {
                nearScore = score;
                near = coarse[c];
            }
        }
        // A window where nothing pulses searches the band around the global tempo.
        const auto candidates = nearScore > 0
                                    ? TempoDetector::quarterBPMSteps(0.99 * near, 1.01 * near)
                                    : TempoDetector::quarterBPMSteps(0.88 * bpm, 1.12 * bpm);
        found.push_back(TempoDetector::combTempo(s, v, v + width, candidates, fps, 1));
    }
    const std::size_t count = found.size();

    // Windows without a tempo take the nearest window that has one (the earlier on a tie).
    std::vector<double> tempo(count, bpm);
    bool any = std::any_of(found.begin(), found.end(), [](auto& t) { return t.has_value(); });
    for (std::size_t i = 0; any && i < count; ++i) {
        if (found[i]) {
            tempo[i] = *found[i];
            continue;
        }
        for (std::size_t d = 1;; ++d) {
            if (i >= d && found[i - d]) {
                tempo[i] = *found[i - d];
                break;
            }
            if (i + d < count && found[i + d]) {
                tempo[i] = *found[i + d];
                break;
            }
        }
    }

    std::vector<double> median(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t lo = i > 0 ? i - 1 : 0;
        std::size_t hi = std::min(count - 1, i + 1);
        std::vector<double> near(tempo.begin() + static_cast<std::ptrdiff_t>(lo),
                                 tempo.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
        std::sort(near.begin(), near.end());
        // Of two, the larger; of three, the middle; one keeps its value.
        median[i] = near[near.size() / 2];
    }

    std::vector<double> out(e.size());
    std::size_t k = 0;
    for (std::int64_t t = 0; t < n; ++t) {
        const auto x = static_cast<double>(t);
        if (x <= centres.front()) {
            out[static_cast<std::size_t>(t)] = median.front();
        } else if (x >= centres.back()) {
            out[static_cast<std::size_t>(t)] = median.back();
        } else {
            while (!(centres[k] <= x && x < centres[k + 1]))
                ++k;
            double u = (x - centres[k]) / (centres[k + 1] - centres[k]);
            out[static_cast<std::size_t>(t)] = (1 - u) * median[k] + u * median[k + 1];
        }
    }
    return out;
}

}  // namespace cadrillo::TempoCurve
