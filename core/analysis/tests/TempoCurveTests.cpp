/*
 * Builds pulse envelopes whose tempo is known at each moment, has TempoCurve turn them into a BPM
 * value per envelope frame, and compares the two. Envelopes of one or two windows, silence and
 * unusable tempos have their own tests, since they give flat or empty curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/analysis/TempoCurve.h"

using namespace cadrillo;

namespace {

constexpr double fps = 200;

std::vector<float> pulses(double seconds, const std::function<double(double)>& bpmAt) {
    std::vector<float> e(static_cast<std::size_t>(seconds * fps), 0.0f);
    // The step to the next beat uses the tempo at the current one. At 108 BPM beats are 111.11
    // frames apart and land on frames 0, 111, 222 and 333, so rounding errors don't add up.
    for (double t = 0; t < seconds; t += 60 / bpmAt(t)) {
        auto i = static_cast<std::size_t>(std::llround(t * fps));
        // A beat just before the end can round to one frame past it.
        if (i < e.size()) e[i] = 1.0f;
    }
    return e;
}

}  // namespace

TEST(TempoCurve, FollowsATempoChangeBetweenFlatEnds) {
    // 100 BPM for 30 s, then 108.
    auto e = pulses(60, [](double t) { return t < 30 ? 100.0 : 108.0; });
    auto curve = TempoCurve::make(e, fps, 104);
    ASSERT_EQ(curve.size(), e.size());
    EXPECT_NEAR(curve[10 * 200], 100, 0.5);
    EXPECT_NEAR(curve[50 * 200], 108, 0.5);
    // Before the first window's centre (4 s) and after the last, the curve is flat.
    EXPECT_EQ(curve[0], curve[799]);
    EXPECT_EQ(curve.back(), curve[curve.size() - 801]);
    // The tempo only rises here, so the curve must not dip; 1e-9 allows for rounding.
    for (std::size_t t = 1; t < curve.size(); ++t)
        ASSERT_GE(curve[t] + 1e-9, curve[t - 1]) << t;
}

TEST(TempoCurve, FollowsATempoThatRunsAwayOrJumpsFarFromTheGlobalTempo) {
    struct Case {
        const char* name;
        std::function<double(double)> bpmAt;
        double global;
    };
    // The first two globals are the mean of the run, 115 for 100 to 130. The last is the tempo
    // before the jump, and 132 lies 37.5 % above it.
    const std::vector<Case> cases{
        {"speeds up", [](double t) { return 100 + 30 * t / 60; }, 115},
        {"slows down", [](double t) { return 120 - 30 * t / 60; }, 105},
        {"jumps", [](double t) { return t < 30 ? 96.0 : 132.0; }, 96},
    };
    for (const auto& c : cases) {
        auto curve = TempoCurve::make(pulses(60, c.bpmAt), fps, c.global);
        // These times stay 10 s clear of the ends and of the jump at 30 s, where a window would
        // mix two tempos.
        for (double t : {10.0, 20.0, 40.0, 50.0})
            EXPECT_NEAR(curve[static_cast<std::size_t>(t * fps)], c.bpmAt(t), 0.02 * c.bpmAt(t))
                << c.name << " at " << t;
    }
}

TEST(TempoCurve, ShortEnvelopesAndBadTemposGiveFlatOrEmptyCurves) {
    EXPECT_TRUE(TempoCurve::make({}, fps, 120).empty());
    EXPECT_TRUE(TempoCurve::make(std::vector<float>(100, 1.0f), fps, 0).empty());
    EXPECT_TRUE(TempoCurve::make(std::vector<float>(100, 1.0f), fps, -5).empty());
    // Not longer than one window of 8 s: flat at the given tempo.
    EXPECT_EQ(TempoCurve::make(std::vector<float>(1600, 1.0f), fps, 97),
              std::vector<double>(1600, 97));
}

TEST(TempoCurve, OneOrTwoWindowsGiveAFlatCurve) {
    // A silent window scores 0 everywhere and takes the first candidate, 0.88 x bpm.
    auto one = TempoCurve::make(std::vector<float>(1700, 0.0f), fps, 100);
    EXPECT_EQ(one, std::vector<double>(1700, 88));
    // Two windows: the larger of their tempos throughout.
    auto e = pulses(10.5, [](double) { return 105.0; });
    // Blanking 2 s removes four beats from the first window only, so the two windows see different
    // evidence.
    std::fill(e.begin(), e.begin() + 400, 0.0f);
    auto two = TempoCurve::make(e, fps, 100);
    ASSERT_EQ(two.size(), e.size());
    for (double v : two)
        EXPECT_NEAR(v, two[0], 1e-9);
    EXPECT_NEAR(two[0], 105, 0.3);
}
