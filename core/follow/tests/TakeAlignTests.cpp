#include <gtest/gtest.h>

#include <cmath>

#include "core/follow/TakeAlign.h"
#include "core/testing/FFTCrossCorrelation.h"
#include "core/testing/SyntheticEnvelope.h"

namespace cadrillo {
namespace {

using testsupport::bandEnvelope;
using testsupport::delayedEnvelope;

TEST(TakeAlign, FindsTheDelay) {
    const auto a = bandEnvelope(1000, 100, 1);
    auto found = TakeAlign::align(a, delayedEnvelope(a, 25), 100, 60);
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->offset.value(), 0.25);
    EXPECT_NEAR(found->score, 1.0, 1e-12);

    found = TakeAlign::align(a, a, 100, 60);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->offset, Seconds(0));
    EXPECT_NEAR(found->score, 1.0, 1e-12);

    // a's content earlier in b: a negative offset.
    found = TakeAlign::align(delayedEnvelope(a, 40), a, 100, 60);
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->offset.value(), -0.4);

    // Search range 0: only lag 0 is tried.
    found = TakeAlign::align(a, delayedEnvelope(a, 25), 100, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->offset, Seconds(0));
    EXPECT_LT(found->score, TakeAlign::minimumScore);
}

TEST(TakeAlign, FindsNothing) {
    const auto a = bandEnvelope(300, 100, 2);
    const std::vector<float> silent(300, 0.0f);
    EXPECT_FALSE(TakeAlign::align(a, silent, 100, 60));
    EXPECT_FALSE(TakeAlign::align(silent, a, 100, 60));
    EXPECT_FALSE(TakeAlign::align({}, a, 100, 60));
    EXPECT_FALSE(TakeAlign::align(a, {}, 100, 60));
    EXPECT_FALSE(TakeAlign::align(a, a, 0, 60));
    EXPECT_FALSE(TakeAlign::align(a, a, -100, 60));
}

TEST(TakeAlign, ShortEnvelopesTryEveryLag) {
    // Three frames: the least overlap is one frame, so lag -2 is tried and wins.
    const std::vector<float> a{0, 0, 1}, b{1, 0, 0};
    const auto found = TakeAlign::align(a, b, 100, 60);
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->offset.value(), -0.02);
    EXPECT_DOUBLE_EQ(found->score, 1.0);
    EXPECT_EQ(TakeAlign::cumulativeEnergy(std::vector<float>{1, 2, 3}),
              (std::vector<double>{0, 1, 5, 14}));
}

TEST(TakeAlign, AgreesWithAnFFTCrossCorrelation) {
    // Two takes of a minute at 200 frames a second, the second starting 3.7 s later with
    // its own noise, searched 20 s either way.
    const double fps = 200;
    const auto a = bandEnvelope(12000, fps, 3);
    const auto b = testsupport::otherTakeEnvelope(a, 740, 11000, 4);
    const auto direct = TakeAlign::align(a, b, fps, 20);
    const auto viaFFT = testsupport::fftCrossCorrelationPeak(a, b, fps, 20);
    ASSERT_TRUE(direct);
    ASSERT_TRUE(viaFFT);
    EXPECT_EQ(std::lround(direct->offset.value() * fps), viaFFT->lag);
    EXPECT_EQ(viaFFT->lag, 740);
    EXPECT_NEAR(direct->score, viaFFT->score, 1e-9);
    EXPECT_GE(direct->score, TakeAlign::minimumScore);
}

}  // namespace
}  // namespace cadrillo
