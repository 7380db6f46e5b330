/*
 * Finds the lag at which two envelopes agree best by scoring the lags in the search range one by
 * one. cumulativeEnergy lets align get an overlap's energy by subtraction, so only dot walks the
 * frames at each lag. Dividing by the root of both energies keeps loudness out of the score.
 */
#include "core/follow/TakeAlign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cadrillo {

namespace {

// Eight running sums so the multiply-adds pipeline and vectorise; the order differs from a
// plain loop only in the last bits.
double dot(const double* x, const double* y, std::size_t count) {
    double s[8] = {};
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8)
        for (std::size_t j = 0; j < 8; ++j)
            s[j] += x[k + j] * y[k + j];
    for (; k < count; ++k)
        s[0] += x[k] * y[k];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

}  // namespace

// The energy of frames s up to e is sums[e] - sums[s]: values 1, 2, 3 give 0, 1, 5, 14, and the
// last two hold 14 - 1 = 13.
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
    // Two seconds or half the shorter envelope, whichever is less, so a few frames at the ends
    // cannot win by chance.
    const std::int64_t minimumOverlap =
        std::min(static_cast<std::int64_t>(std::min(std::trunc(2 * framesPerSecond), 1e18)),
                 std::min(na, nb) / 2);

    double best = -1;
    std::optional<std::int64_t> bestLag;
    for (std::int64_t lag = -std::min(na - 1, maxLag); lag <= std::min(nb - 1, maxLag); ++lag) {
        // Frame k of a meets frame k + lag of b. With 5 and 4 frames and lag -2, frames 2 to 4 of
        // a meet 0 to 2 of b.
        const std::int64_t s = std::max<std::int64_t>(0, -lag);
        const std::int64_t e = std::min(na, nb - lag);
        if (e - s < minimumOverlap) continue;
        const auto us = static_cast<std::size_t>(s), ue = static_cast<std::size_t>(e);
        const auto ul = static_cast<std::size_t>(s + lag);
        const double energy = (ea[ue] - ea[us]) * (eb[ue + ul - us] - eb[ul]);
        // Silence on either side would mean dividing by 0.
        if (energy <= 0) continue;
        const double score = dot(x.data() + us, y.data() + ul, ue - us) / std::sqrt(energy);
        // On equal scores the lowest lag stays.
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    if (!bestLag) return std::nullopt;
    return Alignment{Seconds(static_cast<double>(*bestLag) / framesPerSecond), best};
}

}  // namespace cadrillo
