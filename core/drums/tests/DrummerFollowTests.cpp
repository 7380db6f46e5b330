#include <gtest/gtest.h>

#include "core/drums/DrummerFollow.h"
#include "core/drums/OnsetPeak.h"

namespace cadrillo {
namespace {

using S = DrummerStyle;

std::vector<OnsetPeak> pick(const std::vector<float>& envelope, double rate = 100,
                            double gap = 0.07) {
    return OnsetPeak::pick(envelope, rate, Seconds(gap));
}

TEST(OnsetPeak, Picking) {
    EXPECT_TRUE(pick({}).empty());
    EXPECT_TRUE(pick({0, 0, 0}).empty());
    EXPECT_TRUE(pick({0, 1, 0}, 0).empty());
    EXPECT_EQ(pick({0, 0.5f, 0}), (std::vector<OnsetPeak>{{Seconds(0.01), 0.5f}}));
    EXPECT_EQ(pick({0, 0, 0.5f}), (std::vector<OnsetPeak>{{Seconds(0.02), 0.5f}}));
    EXPECT_EQ(pick({0.5f}), (std::vector<OnsetPeak>{{Seconds(0), 0.5f}}));
    // A plateau gives its last frame.
    EXPECT_EQ(pick({0, 1, 1, 1, 0}), (std::vector<OnsetPeak>{{Seconds(0.03), 1}}));
    // At or below a tenth of the largest value nothing is a peak.
    EXPECT_EQ(pick({0, 10, 0, 1, 0, 1.5f, 0}, 100, 0),
              (std::vector<OnsetPeak>{{Seconds(0.01), 10}, {Seconds(0.05), 1.5f}}));
    // Closer than the gap: the stronger stays, the earlier of equal ones.
    std::vector<float> e(40, 0);
    e[10] = 1;
    e[15] = 2;
    e[30] = 1;
    EXPECT_EQ(pick(e), (std::vector<OnsetPeak>{{Seconds(0.15), 2}, {Seconds(0.30), 1}}));
    e[15] = 1;
    EXPECT_EQ(pick(e), (std::vector<OnsetPeak>{{Seconds(0.10), 1}, {Seconds(0.30), 1}}));
    // Not-a-number frames are never peaks.
    EXPECT_EQ(pick({0, std::nanf(""), 0, 1, 0}), (std::vector<OnsetPeak>{{Seconds(0.03), 1}}));
}

BeatMap beats(std::int64_t count, double every = 0.5, std::int64_t barOne = 0) {
    std::vector<Seconds> times;
    for (std::int64_t k = 0; k < count; ++k)
        times.push_back(Seconds(static_cast<double>(k) * every));
    return *BeatMap::make(times, barOne);
}

const UUID take = stableUUID("bass take");

std::optional<DrummerFollow> follow(const std::vector<OnsetPeak>& peaks, const BeatMap& map,
                                    std::optional<DrummerFollow::Bars> bars = std::nullopt,
                                    std::int64_t patternBars = 1, bool snare = false,
                                    std::int64_t stepsPerBeat = 4) {
    return DrummerFollow::fromPeaks(peaks, map, 4, 4, take, bars, patternBars, stepsPerBeat, snare);
}

TEST(DrummerFollow, WorkedExample) {
    std::vector<OnsetPeak> peaks;
    for (int bar = 0; bar < 8; ++bar) {
        peaks.push_back({Seconds(bar * 2.0), 1.0f});
        peaks.push_back({Seconds(bar * 2.0 + 0.75), 2.0f});
    }
    const auto map = beats(33);
    const auto plain = follow(peaks, map);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, DrummerFollow(take, std::nullopt, {0, 6}, {}, 4));
    const auto accented = follow(peaks, map, std::nullopt, 1, true);
    ASSERT_TRUE(accented);
    EXPECT_EQ(*accented, DrummerFollow(take, std::nullopt, {0}, {6}, 4));
}

TEST(DrummerFollow, PlacingPeaksOnSteps) {
    const auto map = beats(33);
    // Bar 2 (2 s to 4 s) with steps 0, 4 and 8 and one test peak; 16 steps a bar.
    auto with = [&](double seconds) {
        std::vector<OnsetPeak> peaks{
            {Seconds(2), 1}, {Seconds(2.5), 1}, {Seconds(3), 1}, {Seconds(seconds), 1}};
        return follow(peaks, map, DrummerFollow::Bars{2, 2});
    };
    // Halfway between steps 1 and 2 rounds to the later.
    EXPECT_EQ(with(2 + 0.5 * 1.5 / 4)->kick, (std::vector<std::int64_t>{0, 2, 4, 8}));
    // Rounding up to step 16 of bar 1 is step 0 of bar 2.
    EXPECT_EQ(with(1.99)->kick, (std::vector<std::int64_t>{0, 4, 8}));
    EXPECT_EQ(follow({{Seconds(2), 1}, {Seconds(2.5), 1}, {Seconds(3), 1}, {Seconds(3.5), 1}}, map,
                     DrummerFollow::Bars{2, 2})
                  ->kick,
              (std::vector<std::int64_t>{0, 4, 8, 12}));
    // A peak before bar one, or after the last whole bar, is dropped.
    const auto late = beats(33, 0.5, 4);  // bar one at 2 s: whole bars 1 to 7
    std::vector<OnsetPeak> peaks{{Seconds(0.5), 1},  {Seconds(2), 1}, {Seconds(4), 1},
                                 {Seconds(6), 1},    {Seconds(8), 1}, {Seconds(10), 1},
                                 {Seconds(16.5), 1}, {Seconds(20), 1}};
    const auto f = follow(peaks, late);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kick, (std::vector<std::int64_t>{0}));
    // Only the follow's bars were asked for.
    EXPECT_EQ(follow(peaks, late, DrummerFollow::Bars{2, 5})->bars, (DrummerFollow::Bars{2, 5}));
    // Triplet steps.
    EXPECT_EQ(
        follow({{Seconds(2), 1}, {Seconds(2.5), 1}, {Seconds(3), 1}, {Seconds(2 + 1.0 / 3), 1}},
               map, DrummerFollow::Bars{2, 2}, 1, false, 3)
            ->kick,
        (std::vector<std::int64_t>{0, 2, 3, 6}));
}

TEST(DrummerFollow, PatternCyclesAndTheirMajority) {
    const auto map = beats(33);
    // A two-bar pattern over bars 1 to 8: four cycles. The second bar's third beat (bar
    // 2k + 2, 1 s into it) is a kick position when half the cycles have it.
    auto cyclesWith = [&](int count, std::int64_t lastBar = 8) {
        std::vector<OnsetPeak> peaks;
        for (int bar = 0; bar < 8; ++bar)
            peaks.push_back({Seconds(bar * 2.0), 1});
        for (int cycle = 0; cycle < count; ++cycle)
            peaks.push_back({Seconds(cycle * 4.0 + 2 + 1), 1});
        return follow(peaks, map, DrummerFollow::Bars{1, lastBar}, 2);
    };
    EXPECT_EQ(cyclesWith(2)->kick, (std::vector<std::int64_t>{0, 16, 24}));
    EXPECT_EQ(cyclesWith(1)->kick, (std::vector<std::int64_t>{0, 16}));
    // A trailing part of a cycle is ignored: bars 1 to 9 hold four cycles too.
    const auto map9 = beats(41);
    std::vector<OnsetPeak> peaks{
        {Seconds(0), 1}, {Seconds(4), 1}, {Seconds(8), 1}, {Seconds(12), 1}, {Seconds(16 + 1), 1}};
    EXPECT_EQ(follow(peaks, map9, DrummerFollow::Bars{1, 9}, 2)->kick,
              (std::vector<std::int64_t>{0}));
    // Not enough to follow.
    EXPECT_FALSE(follow({{Seconds(0), 1}, {Seconds(1), 1}, {Seconds(1.5), 1}}, map));
    EXPECT_FALSE(follow({{Seconds(0), 1}, {Seconds(1), 1}, {Seconds(1.5), 1}, {Seconds(1.75), 1}},
                        map, DrummerFollow::Bars{1, 1}, 2));
    EXPECT_FALSE(follow({}, map));
    EXPECT_FALSE(
        follow({{Seconds(100), 1}, {Seconds(101), 1}, {Seconds(102), 1}, {Seconds(103), 1}}, map));
}

TEST(DrummerFollow, SnareAccents) {
    const auto map = beats(33);
    std::vector<OnsetPeak> peaks;
    for (int bar = 0; bar < 8; ++bar) {
        const double t = bar * 2.0;
        // Off-beat accents on steps 3, 6 and 10, an on-beat one on 8, and a soft 14.
        for (auto [step, strength] :
             {std::pair{3, 3.0f}, {6, 4.0f}, {10, 3.5f}, {8, 5.0f}, {14, 0.5f}})
            peaks.push_back({Seconds(t + step * 0.125), strength});
    }
    const auto f = follow(peaks, map, std::nullopt, 1, true);
    ASSERT_TRUE(f);
    // Position 0 counts with strength 0: the average is (0 + 3 + 4 + 5 + 3.5 + 0.5) / 6.
    // Two at most, never on a quarter note: 6 and 10.
    EXPECT_EQ(f->snare, (std::vector<std::int64_t>{6, 10}));
    EXPECT_EQ(f->kick, (std::vector<std::int64_t>{0, 3, 8, 14}));
}

TEST(DrummerFollow, RefusesWhatCannotBeFollowed) {
    std::vector<OnsetPeak> peaks{
        {Seconds(0), 1}, {Seconds(1), 1}, {Seconds(2), 1}, {Seconds(3), 1}};
    EXPECT_FALSE(DrummerFollow::fromPeaks(peaks, beats(33), 4, 0, take, std::nullopt, 1, 4, false));
    EXPECT_FALSE(DrummerFollow::fromPeaks(peaks, beats(33), 4, 3, take, std::nullopt, 1, 4, false));
    EXPECT_FALSE(DrummerFollow::fromPeaks(peaks, beats(33), 0, 4, take, std::nullopt, 1, 4, false));
    BeatMap flat = beats(33);
    flat.times[5] = flat.times[4];
    EXPECT_FALSE(follow(peaks, flat));
    BeatMap single = beats(33);
    single.times.resize(1);
    EXPECT_FALSE(follow(peaks, single));
    // Far-off and not-a-number times are dropped, not placed.
    peaks.push_back({Seconds(1e300), 1});
    peaks.push_back({Seconds(std::nan("")), 1});
    EXPECT_EQ(follow(peaks, beats(33))->kick, (std::vector<std::int64_t>{0, 8}));
    // Other meters: 6/8 counts eighths.
    const std::vector<OnsetPeak> eighths{
        {Seconds(0), 1}, {Seconds(1.5), 1}, {Seconds(3), 1}, {Seconds(4.5), 1}, {Seconds(3.75), 1}};
    const auto sixEight =
        DrummerFollow::fromPeaks(eighths, beats(40), 6, 8, take, std::nullopt, 1, 4, false);
    ASSERT_TRUE(sixEight);
    // Bars 1 and 2: the peak on step 3 of bar 2 is in half the cycles.
    EXPECT_EQ(sixEight->kick, (std::vector<std::int64_t>{0, 3, 6}));
}

TEST(DrummerFollow, MetersAndStyles) {
    EXPECT_TRUE(DrummerFollow::sameMeter(2, 4, 4, 8));
    EXPECT_TRUE(DrummerFollow::sameMeter(4, 4, 4, 4));
    EXPECT_TRUE(DrummerFollow::sameMeter(3, 4, 6, 8));
    EXPECT_FALSE(DrummerFollow::sameMeter(3, 4, 4, 4));
    EXPECT_FALSE(DrummerFollow::sameMeter(4, 0, 4, 0));
    EXPECT_FALSE(DrummerFollow::sameMeter(4, 4, 8, 0));
    for (auto style : DrummerStyles::all)
        EXPECT_EQ(DrummerFollow::accentsOnSnare(style),
                  style == S::funk || style == S::rnb || style == S::hipHop || style == S::mathRock)
            << enumName(style);
}

}  // namespace
}  // namespace cadrillo
