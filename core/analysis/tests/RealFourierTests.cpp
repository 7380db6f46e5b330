/*
 * Checks the magnitudes of a real Fourier transform, whose n input samples give n / 2 bins.
 * Signals with a known spectrum fix the scaling and the packing of bin 0, and random frames are
 * compared with a slower reference transform. The remaining tests cover refused sizes and
 * construction on several threads at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "core/analysis/RealFourier.h"

using namespace cadrillo;

namespace {

std::vector<float> magnitudesOf(RealSpectrum& spectrum, const std::vector<float>& frame) {
    // A magnitude is not negative, so a bin left unwritten would show up as -1.
    std::vector<float> out(frame.size() / 2, -1.0f);
    spectrum.magnitudes(frame, out);
    return out;
}

}  // namespace

TEST(RealSpectrum, PacksDCAndNyquistIntoBinZeroAndDoublesTheRest) {
    const std::size_t n = 1024;
    RealSpectrum spectrum(n);

    auto zeros = magnitudesOf(spectrum, std::vector<float>(n, 0.0f));
    for (float v : zeros)
        EXPECT_EQ(v, 0.0f);

    auto constant = magnitudesOf(spectrum, std::vector<float>(n, 0.25f));
    // A constant sums to n x 0.25 = 256, and the doubled scale makes that 512.
    EXPECT_NEAR(constant[0], 2 * n * 0.25, 1e-3);
    for (std::size_t k = 1; k < n / 2; ++k)
        EXPECT_NEAR(constant[k], 0, 1e-3) << k;

    std::vector<float> alternating(n);
    for (std::size_t i = 0; i < n; ++i)
        alternating[i] = i % 2 ? -0.5f : 0.5f;
    auto nyquist = magnitudesOf(spectrum, alternating);
    EXPECT_NEAR(nyquist[0], 2 * n * 0.5, 1e-3);
    EXPECT_NEAR(nyquist[100], 0, 1e-3);

    for (std::size_t bin : {1u, 37u, 511u}) {
        std::vector<float> sine(n);
        for (std::size_t i = 0; i < n; ++i)
            sine[i] = 0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * bin * i / n));
        auto m = magnitudesOf(spectrum, sine);
        // A sine of amplitude 0.8 has a plain transform magnitude of n x 0.8 / 2 = 409.6, doubled
        // here to 819.2.
        EXPECT_NEAR(m[bin], n * 0.8, 1e-2) << bin;
        for (std::size_t k = 0; k < n / 2; ++k) {
            if (k == bin) continue;
            EXPECT_NEAR(m[k], 0, 1e-2) << bin << " at " << k;
        }
    }
}

TEST(RealSpectrum, AgreesWithTheDoublePrecisionDFT) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1, 1);
    for (std::size_t n : {2u, 64u, 1024u}) {
        RealSpectrum fast(n);
        PortableSpectrum slow(n);
        std::vector<float> frame(n);
        for (auto& s : frame)
            s = sample(random);
        std::vector<float> a(n / 2), b(n / 2);
        fast.magnitudes(frame, a);
        slow.magnitudes(frame, b);
        // The tolerance grows with the square root of n, from about 0.0006 at n = 2 to 0.0128 at n
        // = 1024. Random frames have both DC and Nyquist content, so bin 0 also tests how the two
        // combine.
        for (std::size_t k = 0; k < n / 2; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-4 * std::sqrt(n) * 4) << n << " bin " << k;
    }
}

TEST(RealSpectrum, RefusesSizesThatAreNoPowerOfTwo) {
    // One is refused although it is 2 to the power 0; the smallest size used above is 2.
    for (std::size_t n : {0u, 1u, 3u, 1000u})
        EXPECT_THROW(RealSpectrum{n}, std::invalid_argument) << n;
}

TEST(RealSpectrum, ObjectsMadeOnManyThreadsAtOnceAllWork) {
    std::vector<std::thread> threads;
    std::vector<float> results(8);
    // Each thread writes only its own element of a vector that is already full size, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&results, t] {
            for (int round = 0; round < 20; ++round) {
                RealSpectrum spectrum(4096);
                std::vector<float> frame(4096, 1.0f), out(2048);
                spectrum.magnitudes(frame, out);
                results[t] = out[0];
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (float r : results)
        EXPECT_NEAR(r, 2 * 4096, 1e-2);
}
