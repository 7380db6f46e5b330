/*
 * Checks an onset envelope that is fed samples in blocks and takes one frame per hop, with flux
 * and envelope each giving one value per frame. The tests pin down when frames fall, how the rise
 * between successive spectra behaves, and how flux becomes the envelope. Several of them feed the
 * same signal to two objects and compare floats for exact equality, so a change in rounding or
 * summing order can fail them. Extra bands are added before feeding and read back by the number
 * addBand returned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "core/analysis/OnsetEnvelope.h"

using namespace cadrillo;

TEST(OnsetEnvelope, HopAndTopBinFollowTheRateAndCutOff) {
    struct Case {
        double rate;
        std::optional<double> cutoff;
        std::int64_t hop;
        std::size_t topBin;
    };
    for (const auto& c : std::vector<Case>{{44100, std::nullopt, 221, 512},
                                           {44100, 150.0, 221, 4},
                                           {44100, 2000.0, 221, 47},
                                           {48000, 150.0, 240, 4},
                                           {48000, 2000.0, 240, 43},
                                           {22050, std::nullopt, 110, 512},
                                           {44100, 10.0, 221, 2},       // below one bin
                                           {44100, 30000.0, 221, 512},  // above Nyquist
                                           {250, std::nullopt, 1, 512}}) {
        OnsetEnvelope e(c.rate, c.cutoff);
        EXPECT_EQ(e.hop(), c.hop) << c.rate;
        EXPECT_EQ(e.topBin(), c.topBin) << c.rate << " " << c.cutoff.value_or(-1);
    }
    // The rounded hop makes the real frame rate 44100 / 221, not 200, so a frame's time has to
    // come from this value.
    EXPECT_NEAR(OnsetEnvelope(44100).framesPerSecond(), 199.55, 0.01);
}

TEST(OnsetEnvelope, FramesFallOnEveryHopAndTheFirstOnlyPrimes) {
    OnsetEnvelope e(48000);
    e.feed(std::vector<float>(239, 0.5f));
    EXPECT_TRUE(e.envelope().empty());
    // One more sample completes the 240-sample hop, which shows that a partial hop carries over
    // between calls. The first frame has no earlier spectrum to rise from, hence its flux of 0.
    e.feed(std::vector<float>(1, 0.5f));
    ASSERT_EQ(e.envelope().size(), 1u);
    EXPECT_EQ(e.flux()[0], 0.0f);
}

TEST(OnsetEnvelope, ConstantSoundRisesOnlyWhileTheRingFills) {
    OnsetEnvelope e(48000);
    e.feed(std::vector<float>(48000, 0.5f));
    const auto& flux = e.flux();
    // Frames 1...4 end at 480...1200 samples: the ring is still filling.
    EXPECT_GT(flux[1], 0.0f);
    // Frame 4 is the first whose window holds nothing but the constant, so from frame 5 on
    // neighbouring spectra are identical and their difference is exactly 0.
    for (std::size_t k = 5; k < flux.size(); ++k)
        EXPECT_EQ(flux[k], 0.0f) << k;
}

TEST(OnsetEnvelope, AClickAfterSilenceStandsOutAboveItsLocalMean) {
    const double rate = 48000;
    std::vector<float> samples(static_cast<std::size_t>(rate), 0.0f);
    samples[24000] = 1.0f;
    OnsetEnvelope e(rate);
    e.feed(samples);
    auto env = e.envelope();
    // The click enters the window of the frame ending at 24240 (frame 100).
    auto peak = std::max_element(env.begin(), env.end());
    // Frame k ends just before sample 240 x (k + 1): frame 99 stops at 23999 and misses the click
    // by one sample.
    EXPECT_EQ(peak - env.begin(), 100);
    EXPECT_GT(*peak, 0.0f);
    // Taking off the local mean costs even a lone click part of its height, and no value may end
    // below 0.
    EXPECT_LT(*peak, e.flux()[100]);
    for (float v : env)
        EXPECT_GE(v, 0.0f);
}

TEST(OnsetEnvelope, BlockSizesDoNotChangeTheEnvelope) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 5000 < 300 ? noise(random) : 0.0f) +
                     0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * i / 44100.0));
    OnsetEnvelope whole(44100), pieces(44100, 2000.0), wholeBand(44100, 2000.0);
    whole.feed(samples);
    wholeBand.feed(samples);
    OnsetEnvelope small(44100);
    // Block sizes run 1, 4, 13, 40, 121, 364, 96 and so on, some shorter and some longer than the
    // 221-sample hop. The position advances by the old size before the next one is worked out.
    for (std::size_t at = 0, size = 1; at < samples.size(); at += size, size = size * 3 % 997 + 1) {
        auto n = std::min(size, samples.size() - at);
        small.feed(std::span<const float>(samples).subspan(at, n));
        pieces.feed(std::span<const float>(samples).subspan(at, n));
    }
    EXPECT_EQ(whole.envelope(), small.envelope());
    EXPECT_EQ(wholeBand.envelope(), pieces.envelope());
}

TEST(OnsetEnvelope, SamplesThatAreNotFiniteCountAsSilence) {
    std::vector<float> damaged(4800, std::numeric_limits<float>::quiet_NaN());
    damaged[100] = std::numeric_limits<float>::infinity();
    OnsetEnvelope a(48000), b(48000);
    a.feed(damaged);
    b.feed(std::vector<float>(4800, 0.0f));
    // A NaN that reached the envelope would fail this too, since NaN is not equal to itself.
    EXPECT_EQ(a.envelope(), b.envelope());
}

TEST(OnsetEnvelope, ABandFromTheSameSpectraIsExactlyTheEnvelopeOfItsOwnCutOff) {
    // Clicks, noise and a low tone at 44.1 and 48 kHz; bands below the first bin, in the
    // middle, at the envelope's own cut-off and above it.
    struct Case {
        double rate;
        std::optional<double> cutoff;
        std::vector<double> bands;
    };
    for (const auto& c : std::vector<Case>{{44100, std::nullopt, {150, 2000, 10, 30000}},
                                           {48000, 4000, {4000, 6000, 700}}}) {
        SCOPED_TRACE(c.rate);
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0, 0.05f);
        std::vector<float> samples(static_cast<std::size_t>(c.rate * 3));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = noise(random) * (i % 9000 < 300 ? 8.0f : 1.0f) +
                         0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 90 *
                                                            static_cast<double>(i) / c.rate));
        OnsetEnvelope together(c.rate, c.cutoff);
        std::vector<std::size_t> numbers;
        for (const double cutoff : c.bands)
            numbers.push_back(together.addBand(cutoff));
        together.feed(samples);
        // In the 48 kHz case the 4000 band is not above the cut-off and keeps its own value, while
        // 6000 is compared with an envelope cut at 4000.
        for (std::size_t k = 0; k < c.bands.size(); ++k) {
            SCOPED_TRACE(c.bands[k]);
            // A band above the envelope's own cut-off is the envelope itself.
            OnsetEnvelope alone(c.rate, c.cutoff && c.bands[k] > *c.cutoff
                                            ? c.cutoff
                                            : std::optional<double>(c.bands[k]));
            alone.feed(samples);
            EXPECT_EQ(together.envelope(numbers[k]), alone.envelope());
        }
        // Adding bands must leave the object's own envelope unchanged to the last bit.
        OnsetEnvelope plain(c.rate, c.cutoff);
        plain.feed(samples);
        EXPECT_EQ(together.envelope(), plain.envelope());
    }
}
