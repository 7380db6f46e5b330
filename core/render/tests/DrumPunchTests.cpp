/*
 * Checks a drum saturation curve and the state that applies it to stereo buffers. An intensity
 * from 0 to 100 becomes a gain before and a gain after a fixed tanh(8u) shape, with 40 as the
 * neutral setting. The state queues intensity changes by frame, counted from the start of the next
 * buffer, and switches gains on exactly that frame while processing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/render/DrumPunch.h"

using namespace cadrillo;

TEST(DrumPunch, GainsAtTellingIntensities) {
    struct Case {
        std::int64_t intensity;
        double pre, post, smallDB, fullScale;
    };
    // Up to 40 the pre gain stays 0.03125 and the post gain falls 0.3 dB a step, so 0 gives -12
    // dB. Above 40 the drive is 8 * pre and post is level / tanh(drive): at 100 that is 1.6 /
    // tanh(3) = 1.60795, which brings a full-scale sample out at 1.6.
    const Case cases[] = {
        {0, 0.03125, 1.00475, -12, 0.246}, {20, 0.03125, 2.00475, -6, 0.491},
        {40, 0.03125, 4, 0, 0.980},        {60, 0.07154, 2.32069, 2.5, 1.2},
        {80, 0.16380, 1.61968, 6.5, 1.4},  {100, 0.375, 1.60795, 13.7, 1.6},
    };
    for (const auto& c : cases) {
        const auto g = DrumPunch::gains(c.intensity);
        EXPECT_NEAR(g.pre, c.pre, 5e-6) << c.intensity;
        EXPECT_NEAR(g.post, c.post, 5e-6) << c.intensity;
        // Small enough for tanh to be practically a straight line, so this measures the plain
        // gain, 8 * pre * post.
        const double small = 1e-4;
        EXPECT_NEAR(
            20 * std::log10(DrumPunch::apply(static_cast<float>(small), g.pre, g.post) / small),
            c.smallDB, 0.06)
            << c.intensity;
        EXPECT_NEAR(DrumPunch::apply(1, g.pre, g.post), c.fullScale, 0.0015) << c.intensity;
    }
    EXPECT_EQ(DrumPunch::gains(40), DrumPunch::neutral);
    EXPECT_EQ(DrumPunch::gains(-5), DrumPunch::gains(0));
    EXPECT_EQ(DrumPunch::gains(130), DrumPunch::gains(100));
    // There is no drive at or below neutral, so the result is empty and must be tested before it
    // is read.
    EXPECT_FALSE(DrumPunch::drive(40));
    EXPECT_NEAR(*DrumPunch::drive(41), 0.26, 0.005);
    EXPECT_DOUBLE_EQ(*DrumPunch::drive(100), 3);
    EXPECT_DOUBLE_EQ(DrumPunch::level(100), 1.6);
    EXPECT_NEAR(DrumPunch::level(39), std::pow(10.0, -0.3 / 20), 1e-12);
    // Between 40 and 41 a full-scale sample steps from 0.980 to 1.010.
    const auto g41 = DrumPunch::gains(41);
    EXPECT_NEAR(DrumPunch::apply(1, g41.pre, g41.post), 1.010, 0.001);
    EXPECT_NEAR(DrumPunch::apply(0.5f, 0.03125, 4), 4 * std::tanh(0.125), 1e-4);
}

TEST(DrumPunch, ShapeIsTheTableCurveHeldBeyondIt) {
    const float t8 = static_cast<float>(std::tanh(8.0));
    EXPECT_EQ(DrumPunch::table().size(), 2049u);
    EXPECT_EQ(DrumPunch::shape(0), 0.0f);
    EXPECT_EQ(DrumPunch::shape(1), t8);
    EXPECT_EQ(DrumPunch::shape(3), t8);
    EXPECT_EQ(DrumPunch::shape(-1.5f), -t8);
    EXPECT_EQ(DrumPunch::shape(std::numeric_limits<float>::infinity()), t8);
    // NaN becomes silence, so one bad sample cannot spread through the mix.
    EXPECT_EQ(DrumPunch::shape(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(DrumPunch::apply(std::numeric_limits<float>::quiet_NaN(), 0.375, 1.6), 0.0f);
    for (float u : {-0.9f, -0.013f, 0.0007f, 0.31f, 0.77f})
        EXPECT_NEAR(DrumPunch::shape(u), std::tanh(8.0 * u), 2e-5) << u;
}

TEST(DrumPunchState, ChangesTakeEffectFromTheirFrame) {
    DrumPunchState punch;
    EXPECT_EQ(punch.gains(), DrumPunch::neutral);
    EXPECT_EQ(punch.changes().capacity(), DrumPunchState::reservedChanges);
    punch.noteIntensity(100, SampleFrames(4));
    // Compared with the last intensity noted, not the one in effect, which is still 40 until frame
    // 4.
    punch.noteIntensity(100, SampleFrames(6));  // the same intensity again: no change
    punch.noteIntensity(0, SampleFrames(300));  // beyond this buffer
    EXPECT_EQ(punch.changes().size(), 2u);
    std::vector<float> l(256, 0.5f), r(256, -0.5f);
    punch.process(l.data(), r.data(), SampleFrames(256));
    EXPECT_EQ(l[3], DrumPunch::apply(0.5f, 0.03125, 4));
    const auto loud = DrumPunch::gains(100);
    EXPECT_EQ(l[4], DrumPunch::apply(0.5f, loud.pre, loud.post));
    EXPECT_EQ(r[255], -l[255]);
    ASSERT_EQ(punch.changes().size(), 1u);
    // What lies beyond the buffer is kept and counted from the start of the next one, so the
    // switch falls between frames 43 and 44 there.
    EXPECT_EQ(punch.changes()[0].frame, 300 - 256);
    std::vector<float> l2(256, 0.5f), r2(256, 0.5f);
    punch.process(l2.data(), r2.data(), SampleFrames(256));
    EXPECT_EQ(l2[43], DrumPunch::apply(0.5f, loud.pre, loud.post));
    EXPECT_EQ(l2[44], DrumPunch::apply(0.5f, 0.03125, DrumPunch::gains(0).post));
    EXPECT_TRUE(punch.changes().empty());
    EXPECT_EQ(punch.intensity(), 0);
}

TEST(DrumPunchState, DropsChangesBeyondItsRoom) {
    DrumPunchState punch;
    // Alternating values keep each change different from the one before, so none is dropped as a
    // repeat and only the fixed room limits the list, which must not grow.
    for (int i = 0; i < 100; ++i)
        punch.noteIntensity(i % 2 ? 80 : 20, SampleFrames(i));
    EXPECT_EQ(punch.changes().size(), DrumPunchState::reservedChanges);
    EXPECT_EQ(punch.changes().capacity(), DrumPunchState::reservedChanges);
}
