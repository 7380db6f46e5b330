/*
 * Finds the fundamental of a block by comparing it with delayed copies of itself. The lag at which
 * the difference first falls low enough is the period, refined to a fraction of a sample. decimate
 * can be run first to shorten the lags that detect must try; detect then needs the rate decimate
 * returns.
 */
#include "core/analysis/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cadrillo::PitchDetector {

Decimated decimate(std::span<const float> samples, double sampleRate) {
    // 96,000 Hz gives 4 and an output at 24,000 Hz; 44,100 Hz gives 1 and passes unchanged.
    // Samples left over after the last full block are dropped.
    const double factor = std::trunc(sampleRate / 24000);
    if (!(factor >= 2)) return {std::vector<float>(samples.begin(), samples.end()), sampleRate};
    const double outputRate = sampleRate / factor;
    if (factor > static_cast<double>(samples.size())) return {{}, outputRate};
    const auto k = static_cast<std::size_t>(factor);
    std::vector<float> out(samples.size() / k);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float sum = 0;
        for (std::size_t j = 0; j < k; ++j)
            sum += samples[i * k + j];
        out[i] = sum / static_cast<float>(k);
    }
    return {std::move(out), outputRate};
}

std::optional<Detection> detect(std::span<const float> x, double sampleRate) {
    if (!(sampleRate >= lowestFrequency) || !(sampleRate < 1e9)) return std::nullopt;
    const auto maxLag = static_cast<std::size_t>(std::trunc(sampleRate / lowestFrequency));
    const auto minLag = std::max<std::size_t>(
        2, static_cast<std::size_t>(std::trunc(sampleRate / highestFrequency)));
    const std::size_t n = maxLag + 1;
    const std::size_t count = x.size();
    if (count <= n + 2) return std::nullopt;
    const std::size_t window = std::min<std::size_t>(count - n, 4096);
    // At 24,000 Hz the longest lag is 600 and n is 601, so a block needs at least 901 samples.
    if (window < n / 2) return std::nullopt;

    double energy = 0;
    for (std::size_t i = 0; i < window + n; ++i)
        energy += static_cast<double>(x[i]) * x[i];
    if (!(std::sqrt(energy / static_cast<double>(window + n)) > 1e-4)) return std::nullopt;

    // Cumulative mean normalised difference, c[0] = 1.
    std::vector<double> c(n + 1, 1.0);
    double running = 0;
    for (std::size_t tau = 1; tau <= n; ++tau) {
        double d = 0;
        for (std::size_t i = 0; i < window; ++i) {
            const double diff = static_cast<double>(x[i]) - x[i + tau];
            d += diff * diff;
        }
        running += d;
        c[tau] = running > 0 ? d * static_cast<double>(tau) / running : 1.0;
    }

    // The first dip below 0.15 is taken, not the deepest: a period of 100 samples also matches at
    // 200 and 300, which would read as lower notes.
    std::size_t tau = minLag;
    while (tau <= maxLag && !(c[tau] < 0.15))
        ++tau;
    if (tau > maxLag) return std::nullopt;
    // Walks down to the bottom of that dip. tau stays between 2 and maxLag, so both neighbours
    // read below exist.
    while (tau + 1 < n && c[tau + 1] < c[tau])
        ++tau;

    const double a = c[tau - 1], m = c[tau], b = c[tau + 1];
    const double u = a - 2 * m + b;
    double shift = 0;
    // A parabola through three points places the minimum: 0.10, 0.02 and 0.06 around lag 100 give
    // a shift of 0.167, hence 239.6 Hz at 24,000 Hz.
    if (u > 0) shift = std::clamp((a - b) * 0.5 / u, -0.5, 0.5);
    return Detection{sampleRate / (static_cast<double>(tau) + shift), std::max(0.0, 1 - m)};
}

}  // namespace cadrillo::PitchDetector
