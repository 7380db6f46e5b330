#include "core/follow/TakeAlign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cadrillo {

namespace {

// Four running sums so the multiply-adds pipeline; the order differs from a plain loop
// only in the last bits.
double dot(const double* x, const double* y, std::size_t count) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        s0 += x[k] * y[k];
        s1 += x[k + 1] * y[k + 1];
        s2 += x[k + 2] * y[k + 2];
        s3 += x[k + 3] * y[k + 3];
    }
    for (; k < count; ++k)
        s0 += x[k] * y[k];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

std::vector<double> TakeAlign::cumulativeEnergy(std::span<const float> values) {
    std::vector<double> sums(values.size() + 1, 0.0);
    for (std::size_t k = 0; k < values.size(); ++k)
        sums[k + 1] = sums[k] + static_cast<double>(values[k]) * static_cast<double>(values[k]);
    return sums;
}

std::optional<TakeAlign::Alignment> TakeAlign::align(std::span<const float> a,
                                                     std::span<const float> b,
                                                     double framesPerSecond, double searchSeconds) {
    if (a.empty() || b.empty() || !(framesPerSecond > 0)) return std::nullopt;
    const auto na = static_cast<std::int64_t>(a.size());
    const auto nb = static_cast<std::int64_t>(b.size());
    const double range = std::trunc(framesPerSecond * searchSeconds);
    // Clamped before the conversion: a huge or non-finite range searches every lag.
    const auto maxLag = static_cast<std::int64_t>(
        std::isnan(range) ? 0.0 : std::clamp(range, -1.0, static_cast<double>(na + nb)));
    const auto ea = cumulativeEnergy(a);
    const auto eb = cumulativeEnergy(b);
    const std::vector<double> x(a.begin(), a.end());
    const std::vector<double> y(b.begin(), b.end());
    const std::int64_t minimumOverlap =
        std::min(static_cast<std::int64_t>(std::min(std::trunc(2 * framesPerSecond), 1e18)),
                 std::min(na, nb) / 2);

    double best = -1;
    std::optional<std::int64_t> bestLag;
    for (std::int64_t lag = -std::min(na - 1, maxLag); lag <= std::min(nb - 1, maxLag); ++lag) {
        const std::int64_t s = std::max<std::int64_t>(0, -lag);
        const std::int64_t e = std::min(na, nb - lag);
        if (e - s < minimumOverlap) continue;
        const auto us = static_cast<std::size_t>(s), ue = static_cast<std::size_t>(e);
        const auto ul = static_cast<std::size_t>(s + lag);
        const double energy = (ea[ue] - ea[us]) * (eb[ue + ul - us] - eb[ul]);
        if (energy <= 0) continue;
        const double score = dot(x.data() + us, y.data() + ul, ue - us) / std::sqrt(energy);
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    if (!bestLag) return std::nullopt;
    return Alignment{static_cast<double>(*bestLag) / framesPerSecond, best};
}

}  // namespace cadrillo
