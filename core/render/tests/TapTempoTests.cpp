/*
 * Feeds fixed tap times to the tempo counter and fixed drag distances and speeds to the tempo
 * drag, then compares the results with known tempos. Taps must go in one by one in time order,
 * since the gap to the tap before decides whether a series continues or starts over. The drag
 * functions keep no state between calls.
 */
#include <gtest/gtest.h>

#include "core/render/BPMDrag.h"
#include "core/render/TapTempo.h"

using namespace cadrillo;

namespace {

TapTempo tapped(std::initializer_list<double> times) {
    TapTempo t;
    for (double s : times)
        t.tap(Seconds(s));
    return t;
}

}  // namespace

TEST(TapTempo, TempoAndSteadinessFromTaps) {
    using S = TapTempo::Steadiness;
    struct Case {
        std::vector<double> taps;
        std::optional<MeterBPM> bpm;
        std::optional<S> steadiness;
    };
    // The tempo is 60 over the mean gap, rounded and held to 400 at most: gaps of 0.5 and 0.55
    // average 0.525, which gives 114. Steadiness needs three taps; its ratio is the spread over
    // the mean, here 0.025 / 0.525 = 0.048.
    const Case cases[] = {
        {{0, 0.5, 1.0, 1.5}, MeterBPM(120), S::steady},
        {{0, 0.5}, MeterBPM(120), std::nullopt},
        {{0}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
        {{0, 0.5, 2.6}, std::nullopt, std::nullopt},  // a pause over 2 s starts over
        {{0, 2.0}, MeterBPM(30), std::nullopt},       // exactly 2 s continues
        {{0, 0.1, 0.2}, MeterBPM(400), S::steady},
        {{1, 1}, MeterBPM(400), std::nullopt},
        {{0, 0.5, 1.05}, MeterBPM(114), S::steady},  // ratio about 0.048
        {{0, 0.5, 1.1}, MeterBPM(109), S::uneven},   // ratio about 0.091
        {{0, 1.9, 3.8}, MeterBPM(32), S::steady},
    };
    for (const auto& c : cases) {
        TapTempo t;
        for (double s : c.taps)
            t.tap(Seconds(s));
        EXPECT_EQ(t.bpm(), c.bpm) << c.taps.size() << " taps ending "
                                  << (c.taps.empty() ? 0 : c.taps.back());
        EXPECT_EQ(t.steadiness(), c.steadiness) << c.taps.size();
    }
}

TEST(TapTempo, KeepsTheNewestEightAndStartsOverWhenTheClockGoesBack) {
    TapTempo t;
    for (int i = 0; i < 10; ++i)
        t.tap(Seconds(0.5 * i));
    EXPECT_EQ(t.taps.size(), 8u);
    // Taps 0 and 0.5 were pushed out by the ninth and tenth.
    EXPECT_EQ(t.taps.front(), Seconds(1.0));
    EXPECT_EQ(t.bpm(), MeterBPM(120));

    auto back = tapped({5, 5.5, 4});
    EXPECT_EQ(back.taps, std::vector<Seconds>{Seconds(4)});
    EXPECT_EQ(back.lastTap(), Seconds(4));
    back.reset();
    EXPECT_FALSE(back.lastTap());
}

TEST(BPMDrag, FasterDragsTakeLargerSteps) {
    struct Case {
        double translation, velocity;
        std::int64_t start, expected;
    };
    // Slow drags take 8 points per BPM, speed 200 takes 4 and speed 400 takes 1.6, whatever its
    // sign. The change is cut toward zero, so -7 points, or -0.875, changes nothing. Results stay
    // within 20 to 400, and NaN keeps the start.
    const Case cases[] = {
        {80, 100, 120, 130},    {80, 400, 120, 170},         {80, 200, 120, 140},
        {80, -400, 120, 170},   {3, 10, 120, 120},           {-7, 10, 120, 120},
        {-9, 10, 120, 119},     {4000, 1000, 120, 400},      {-4000, 1000, 120, 20},
        {1e12, 1000, 120, 400}, {std::nan(""), 0, 120, 120},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BPMDrag::bpm(MeterBPM(c.start), c.translation, c.velocity), MeterBPM(c.expected))
            << c.translation << " at " << c.velocity;
    // A quarter-note tempo is dragged as quarter notes.
    EXPECT_EQ(BPMDrag::bpm(QuarterBPM(120), 80, 100), QuarterBPM(130));
    EXPECT_DOUBLE_EQ(BPMDrag::delta(-7, 10), -0.875);
    EXPECT_DOUBLE_EQ(BPMDrag::delta(80, 150), 10);  // 150 is not above the threshold
    EXPECT_DOUBLE_EQ(BPMDrag::delta(80, 300.5), 50);
}
