/*
 * Finds the shift at which two signals match best. Both are padded with zeros, transformed,
 * multiplied and transformed back, which gives the raw dot product of each lag. Running sums of
 * squares then supply the energy of just the overlapping frames, which scales each product to a
 * score.
 */
#pragma once

// An independent answer for the take alignment: the same normalised cross-correlation,
// with every lag's dot product taken at once by FFTW (double precision). Tests and the
// alignment benchmark link fftw3.

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace cadrillo::testsupport {

struct CrossCorrelationPeak {
    std::int64_t lag = 0;  // frames: a's content lies this far later in b
    // Within -1 to 1 apart from rounding, as the product is divided by the root of both energies.
    double score = 0;
};

// Gives nothing for an empty input, a rate that is not positive, or when no lag has both enough
// overlap and some energy.
inline std::optional<CrossCorrelationPeak> fftCrossCorrelationPeak(std::span<const float> a,
                                                                   std::span<const float> b,
                                                                   double framesPerSecond,
                                                                   double searchSeconds) {
    if (a.empty() || b.empty() || !(framesPerSecond > 0)) return std::nullopt;
    const auto na = static_cast<std::int64_t>(a.size());
    const auto nb = static_cast<std::int64_t>(b.size());
    // A power of two no smaller than na + nb keeps negative and positive lags from wrapping onto
    // each other: 3 and 4 frames give 8, with lags -2 to 3 at indexes 6, 7 and 0 to 3.
    std::int64_t n = 1;
    while (n < na + nb)
        n *= 2;
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> x(size, 0.0), y(size, 0.0), correlation(size);
    std::copy(a.begin(), a.end(), x.begin());
    std::copy(b.begin(), b.end(), y.begin());
    std::vector<std::complex<double>> fx(size / 2 + 1), fy(size / 2 + 1);
    auto* cx = reinterpret_cast<fftw_complex*>(fx.data());
    auto* cy = reinterpret_cast<fftw_complex*>(fy.data());
    // FFTW_ESTIMATE plans without overwriting the arrays, so x and y may be filled beforehand.
    fftw_plan forwardX = fftw_plan_dft_r2c_1d(static_cast<int>(n), x.data(), cx, FFTW_ESTIMATE);
    fftw_plan forwardY = fftw_plan_dft_r2c_1d(static_cast<int>(n), y.data(), cy, FFTW_ESTIMATE);
    fftw_plan inverse =
        fftw_plan_dft_c2r_1d(static_cast<int>(n), cy, correlation.data(), FFTW_ESTIMATE);
    fftw_execute(forwardX);
    fftw_execute(forwardY);
    // c[L] = sum_k a[k] b[k + L]: conj(A) B, back at index L mod n.
    for (std::size_t k = 0; k < fy.size(); ++k)
        fy[k] = std::conj(fx[k]) * fy[k] / static_cast<double>(n);
    // FFTW leaves its transforms unscaled; the division by n above makes these true dot products.
    fftw_execute(inverse);
    fftw_destroy_plan(forwardX);
    fftw_destroy_plan(forwardY);
    fftw_destroy_plan(inverse);

    std::vector<double> ea(a.size() + 1, 0.0), eb(b.size() + 1, 0.0);
    for (std::size_t k = 0; k < a.size(); ++k)
        ea[k + 1] = ea[k] + double(a[k]) * a[k];
    for (std::size_t k = 0; k < b.size(); ++k)
        eb[k + 1] = eb[k] + double(b[k]) * b[k];
    const auto maxLag = static_cast<std::int64_t>(std::trunc(framesPerSecond * searchSeconds));
    // Two seconds of frames, or half the shorter input if that is less: at 100 frames per second,
    // 300 and 1000 frames need min(200, 150) = 150.
    const std::int64_t minimumOverlap =
        std::min(static_cast<std::int64_t>(std::trunc(2 * framesPerSecond)), std::min(na, nb) / 2);
    std::optional<CrossCorrelationPeak> best;
    for (std::int64_t lag = -std::min(na - 1, maxLag); lag <= std::min(nb - 1, maxLag); ++lag) {
        // Frames s up to but not including e of a have a partner in b: with na 5, nb 4 and lag 2,
        // a[0] and a[1] meet b[2] and b[3].
        const std::int64_t s = std::max<std::int64_t>(0, -lag), e = std::min(na, nb - lag);
        if (e - s < minimumOverlap) continue;
        const double energy =
            (ea[static_cast<std::size_t>(e)] - ea[static_cast<std::size_t>(s)]) *
            (eb[static_cast<std::size_t>(e + lag)] - eb[static_cast<std::size_t>(s + lag)]);
        // Silence on either side would mean dividing by zero.
        if (energy <= 0) continue;
        const double score =
            correlation[static_cast<std::size_t>((lag + n) % n)] / std::sqrt(energy);
        // On equal scores the smallest lag stays, since lags rise.
        if (!best || score > best->score) best = CrossCorrelationPeak{lag, score};
    }
    return best;
}

}  // namespace cadrillo::testsupport
