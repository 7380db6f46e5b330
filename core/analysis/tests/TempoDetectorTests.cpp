/*
 * Checks tempo detection on synthetic envelopes, then the estimate that comes out of it. The
 * detector tests go from a whole estimate down to its steps: autocorrelation, refinement, window
 * tempos and smoothing. The estimate tests set fields by hand, so rounding, summaries, folding
 * onto a hinted tempo and strict JSON reading are checked without detection. One test joins an
 * estimate with a take's stored beats and the song's meter to get the tempo that is shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/analysis/TempoDetector.h"
#include "core/model/JSONValue.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"
#include "core/model/UserError.h"
#include "core/testing/BeatTimes.h"

using namespace cadrillo;

namespace {

constexpr double fps = 200;

// An onset envelope with a pulse on every beat of a tempo that may change over time.
std::vector<float> pulses(double seconds, const std::function<double(double)>& bpmAt,
                          double phase = 0) {
    std::vector<float> e(static_cast<std::size_t>(seconds * fps), 0.0f);
    for (double t = phase; t < seconds; t += 60 / bpmAt(t)) {
        auto i = static_cast<std::size_t>(std::llround(t * fps));
        if (i < e.size()) e[i] = 1.0f;
        // The half-height second frame gives each pulse a short decay. A beat on the last frame
        // goes without it.
        if (i + 1 < e.size()) e[i + 1] = 0.5f;
    }
    return e;
}

std::vector<float> steadyPulses(double seconds, double bpm) {
    return pulses(seconds, [bpm](double) { return bpm; });
}

TempoEstimate estimateFromJSON(const char* text) {
    return TempoEstimate::fromJSON(JSONValue::parse(text));
}

}  // namespace

TEST(TempoDetector, FindsTheTempoOfAPulseTrain) {
    for (double bpm : {72.0, 96.0, 120.0, 150.0}) {
        auto estimate = TempoDetector::estimate(steadyPulses(30, bpm), fps);
        ASSERT_TRUE(estimate.bpm) << bpm;
        // The allowed error grows with the tempo: 0.72 BPM at 72 and 1.5 BPM at 150.
        EXPECT_NEAR(estimate.bpm->value(), bpm, bpm * 0.01) << bpm;
        EXPECT_GE(estimate.confidence, TempoEstimate::steadyConfidence) << bpm;
        EXPECT_FALSE(estimate.drift);
        EXPECT_FALSE(estimate.varies);
        // The alternatives come from the tempo that was found, which may differ slightly from the
        // one put in.
        EXPECT_EQ(estimate.alternatives, tempoAlternatives(*estimate.bpm));
    }
}

TEST(TempoDetector, ShortSilentOrPeriodlessEnvelopesHaveNoTempo) {
    // Six seconds hold 12 clear beats, so it is the length that rules this take out. The next two
    // envelopes last 20 s and fail for their content: silence, and a constant level without a
    // period.
    EXPECT_EQ(TempoDetector::estimate(steadyPulses(6, 120), fps), TempoEstimate::none());
    EXPECT_EQ(TempoDetector::estimate(std::vector<float>(4000, 0.0f), fps), TempoEstimate::none());
    EXPECT_EQ(TempoDetector::estimate(std::vector<float>(4000, 1.0f), fps), TempoEstimate::none());
    EXPECT_EQ(TempoDetector::estimate({}, fps), TempoEstimate::none());
    // A ramp's autocorrelation falls steadily: no peak between the lags.
    std::vector<float> ramp(4000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    // At 200 frames a second a beat at 240 BPM lasts 50 frames and one at 40 BPM lasts 300. The
    // result must be empty when no lag stands out, rather than the best of the falling values.
    EXPECT_FALSE(TempoDetector::autocorrelate(ramp, true, fps, 40, 240));
}

TEST(TempoDetector, RefineKeepsTheTempoWhenTooFewBeatsFit) {
    // Fewer than 8 beats at 0.96 x 100 BPM fit in 4 s.
    EXPECT_EQ(TempoDetector::refine(steadyPulses(4, 100), fps, 100), 100);
    EXPECT_EQ(TempoDetector::refine(std::vector<float>(50, 1.0f), fps, 100), 100);
    // 30 s at 96 BPM is 48 beats, enough for the search to move off 100 and reach the true tempo.
    EXPECT_NEAR(TempoDetector::refine(steadyPulses(30, 101.5), fps, 100), 101.5, 0.15);
}

TEST(TempoDetector, ATakeThatSpeedsUpSteadilyDrifts) {
    // 100 to 104 BPM over 80 s.
    auto e = pulses(80, [](double t) { return 100 + 4 * t / 80; });
    auto estimate = TempoDetector::estimate(e, fps);
    ASSERT_TRUE(estimate.drift);
    // The drift's ends are measured over stretches of the take, so they lie a little inside the
    // true 100 and 104.
    EXPECT_NEAR(static_cast<double>(estimate.drift->from.value()), 100.5, 1.5);
    EXPECT_NEAR(static_cast<double>(estimate.drift->to.value()), 103.5, 1.5);
    // A steady run in one direction counts as drift and must not also be flagged as varying.
    EXPECT_FALSE(estimate.varies);
    EXPECT_TRUE(estimate.summary().find("speeds up") != std::string::npos) << estimate.summary();
    // Under a minute nothing drifts or varies.
    auto shortTake = pulses(50, [](double t) { return 100 + 8 * t / 50; });
    EXPECT_FALSE(TempoDetector::drift(shortTake, fps, 102));
    EXPECT_FALSE(TempoDetector::localTempos(shortTake, fps, 102));
}

TEST(TempoDetector, ATempoThatRunsOnByHalfAgainDriftsFromWhereItStartsToWhereItEnds) {
    // 90 to 140 BPM over 70 s: no one period fits the whole take.
    auto e = pulses(70, [](double t) { return 90 + 50 * t / 70; });
    auto estimate = TempoDetector::estimate(e, fps);
    ASSERT_TRUE(estimate.bpm);
    // The tempo halfway through is 115, and the tolerance accepts 105 to 121. With such a wide
    // run, one number can only describe the middle of the take.
    EXPECT_NEAR(estimate.bpm->value(), 113, 8);
    ASSERT_TRUE(estimate.drift);
    // The tempo rises 0.71 BPM a second, so it is 93 at 4.2 s and 137 at 65.8 s: values near the
    // ends, not at them.
    EXPECT_NEAR(static_cast<double>(estimate.drift->from.value()), 93, 5);
    EXPECT_NEAR(static_cast<double>(estimate.drift->to.value()), 137, 5);
    // Windows that wander without running one way have no tempo between them.
    auto wandering = pulses(70, [](double t) { return std::fmod(t, 20) < 10 ? 90.0 : 140.0; });
    const auto moving = TempoDetector::windowTempos(wandering, fps);
    ASSERT_TRUE(moving);
    EXPECT_TRUE(moving->moves());
    EXPECT_FALSE(moving->steadily());
}

TEST(TempoDetector, ATempoThatWandersVaries) {
    // 120 BPM, then 20 s at 110, then back: windows spread by more than 5 %.
    auto e = pulses(100, [](double t) { return t > 40 && t < 60 ? 110.0 : 120.0; });
    // 118 is the mean over time: 80 s at 120 and 20 s at 110. The 10 BPM gap is about 8 % of it,
    // which clears the 5 % limit.
    auto local = TempoDetector::localTempos(e, fps, 118);
    ASSERT_TRUE(local);
    EXPECT_GE(local->spread, 0.05);
    auto steady = TempoDetector::localTempos(steadyPulses(100, 120), fps, 120);
    ASSERT_TRUE(steady);
    // The steady take guards the other side: the window measurement itself must add almost no
    // spread.
    EXPECT_LT(steady->spread, 0.01);
    EXPECT_NEAR(steady->mean, 120, 0.3);
}

TEST(TempoDetector, SmoothingSpreadsPositiveFramesOnly) {
    std::vector<float> e(100, 0.0f);
    e[50] = 2.0f;
    e[10] = -1.0f;
    auto s = TempoDetector::smooth(e, fps);
    ASSERT_EQ(s.size(), e.size());
    EXPECT_EQ(s[50], 2.0f);  // the kernel's centre weight is 1
    // Five frames away is one sigma, so the weight is exp(-0.5) and the value about 1.213. The
    // weights are not divided by their sum, which is why the peak above keeps its full height of
    // 2.
    EXPECT_NEAR(s[55], 2 * std::exp(-25.0 / (2 * 25)), 1e-6);
    EXPECT_GT(s[35], 0.0f);  // trunc(3 sigma) = 15 frames away
    EXPECT_EQ(s[34], 0.0f);
    // A negative frame is left out, so it neither keeps its value nor pulls its neighbours below
    // zero.
    EXPECT_EQ(s[10], 0.0f);
}

TEST(TempoEstimate, AlternativesRoundingAndSummaries) {
    // Half and double are offered only while they stay in range. 40 is still accepted, but 480 as
    // the double of 240 and 22.5 as the half of 45 are dropped.
    EXPECT_EQ(tempoAlternatives(MeterTempo(80)),
              (std::vector<MeterBPM>{MeterBPM(40), MeterBPM(160)}));
    EXPECT_EQ(tempoAlternatives(MeterTempo(240)), (std::vector<MeterBPM>{MeterBPM(120)}));
    EXPECT_EQ(tempoAlternatives(MeterTempo(45)), (std::vector<MeterBPM>{MeterBPM(90)}));

    TempoEstimate e;
    EXPECT_EQ(e.roundedBPM(), std::nullopt);
    EXPECT_EQ(e.summary(), "No steady tempo");
    e.bpm = MeterTempo(119.5);
    EXPECT_EQ(e.roundedBPM(), MeterBPM(120));
    // NaN and huge values have no defined conversion to an integer, so rounding must handle them
    // first: NaN gives 0 and 1e12 is cut to a million.
    e.bpm = MeterTempo(NAN);
    EXPECT_EQ(e.roundedBPM(), MeterBPM(0));
    e.bpm = MeterTempo(1e12);
    EXPECT_EQ(e.roundedBPM(), MeterBPM(1000000));

    e.bpm = MeterTempo(120.2);
    // The limit belongs to the steady side: 0.1 is steady and 0.09 is loose.
    e.confidence = 0.1;
    EXPECT_EQ(e.summary(), "≈ 120 BPM (steady)");
    e.confidence = 0.09;
    EXPECT_EQ(e.summary(), "≈ 120 BPM (loose)");
    // The wording has an order of precedence. Varying replaces the confidence word, and a drift
    // replaces both, even with varies still set.
    e.varies = true;
    EXPECT_EQ(e.summary(), "≈ 120 BPM (varies)");
    e.drift = TempoEstimate::Drift{MeterBPM(124), MeterBPM(118)};
    EXPECT_EQ(e.summary(), "≈ 120 BPM (slows down from 124 to 118)");
}

TEST(TempoEstimate, AlignsToAHintByHalvingOrDoubling) {
    TempoEstimate e;
    e.bpm = MeterTempo(60);
    e.confidence = 0.4;
    e.alternatives = {MeterBPM(120)};
    e.drift = TempoEstimate::Drift{MeterBPM(59), MeterBPM(63)};
    // The factor that brings 60 nearest to the hint is 2. It applies to the drift's ends too, 59
    // to 118 and 63 to 126, while the alternatives are worked out anew and the confidence stays.
    auto doubled = e.alignedToHint(MeterBPM(120));
    EXPECT_EQ(doubled.bpm, MeterTempo(120));
    EXPECT_EQ(doubled.alternatives, (std::vector<MeterBPM>{MeterBPM(60), MeterBPM(240)}));
    EXPECT_EQ(doubled.drift, (TempoEstimate::Drift{MeterBPM(118), MeterBPM(126)}));
    EXPECT_EQ(doubled.confidence, 0.4);
    // The percentages noted here match base-2 logarithms of the ratio: log2(120/100) is 0.263 and
    // log2(32/30) is 0.093. The second is already too far, while 31 against 30, at 0.047, is
    // accepted. When no factor comes close enough, the estimate returns unchanged.
    EXPECT_EQ(e.alignedToHint(MeterBPM(100)), e);  // 120 is 26 % from 100
    EXPECT_EQ(e.alignedToHint(MeterBPM(0)), e);
    EXPECT_EQ(e.alignedToHint(std::nullopt), e);
    EXPECT_EQ(e.alignedToHint(MeterBPM(61)), e);  // the factor 1 is closest
    EXPECT_EQ(e.alignedToHint(MeterBPM(31)).bpm, MeterTempo(30));
    EXPECT_EQ(e.alignedToHint(MeterBPM(32)), e);  // 30 is 9 % off
    EXPECT_EQ(TempoEstimate::none().alignedToHint(MeterBPM(120)), TempoEstimate::none());
}

// A 6/8 take is often found at its dotted quarters while the song counts eighths.
TEST(TempoEstimate, AlignsToAHintByThirdsAndTriplesInMetersOfThree) {
    TempoEstimate e;
    e.bpm = MeterTempo(80);
    e.confidence = 0.5;
    e.alternatives = {MeterBPM(40), MeterBPM(160)};
    struct Case {
        TimeSignature meter;
        std::int64_t hint;
        double bpm;
    };
    // Meters of three add the factors 3, 1/3 and 3/2 to halving and doubling: 80 becomes 240,
    // 26.67 or 120. Meters in four and 7/8 don't get them, so a hint of 240 leaves 80 alone there.
    // A hint of 100 in 6/8 fits nothing, because even the nearest level, 120, is too far off.
    for (const auto& c : std::vector<Case>{{{6, 8}, 240, 240},
                                           {{12, 8}, 241, 240},
                                           {{3, 4}, 27, 80.0 / 3},
                                           {{3, 4}, 118, 120},  // the dotted level
                                           {{4, 4}, 118, 80},
                                           {{4, 4}, 240, 80},  // no triples in four
                                           {{7, 8}, 240, 80},
                                           {{6, 8}, 160, 160},  // the double is nearer
                                           {{6, 8}, 100, 80}}) {
        const auto aligned = e.alignedToHint(MeterBPM(c.hint), c.meter);
        // 80/3 has no exact binary form, so the comparison allows a few units of rounding.
        EXPECT_DOUBLE_EQ(aligned.bpm->value(), c.bpm) << c.meter.description() << " " << c.hint;
        EXPECT_EQ(aligned.confidence, 0.5);
    }
    const auto tripled = e.alignedToHint(MeterBPM(240), {6, 8});
    // Alternatives are still half and double after tripling. 480 is out of range, and the original
    // 80 is not kept as a choice.
    EXPECT_EQ(tripled.alternatives, (std::vector<MeterBPM>{MeterBPM(120)}));
    e.drift = TempoEstimate::Drift{MeterBPM(78), MeterBPM(82)};
    // Both ends of the drift are tripled: 78 to 234 and 82 to 246.
    EXPECT_EQ(e.alignedToHint(MeterBPM(240), {6, 8}).drift,
              (TempoEstimate::Drift{MeterBPM(234), MeterBPM(246)}));
    EXPECT_EQ(e.alignedToHint(std::nullopt, {6, 8}), e);
}

// Once a take's beats are stored its row counts them: a found tempo is folded onto their level
// when a fold meets it, and shows their tempo when none does (syncopated funk at 84 found at 4/3
// of it, 112).
TEST(TempoEstimate, OnceAMapIsStoredTheRowShowsTheMapsLevel) {
    struct Case {
        const char* what;
        double found;
        double mapBPM;
        TimeSignature meter;
        double row;
    };
    // Where a fold reaches the map, the found tempo is kept in folded form, so 85.5 stays 85.5
    // beside a map at 84. In 4/4, 112 and 126 would need factors of 3/4 and 2/3, which are not
    // folds, so the map's 84 replaces them. In 6/8, 66 times 3 and 132 times 3/2 both give 198.
    const std::vector<Case> cases{
        {"found at 4/3 of the map", 112, 84, {4, 4}, 84},
        {"found at 3/2 of the map", 126, 84, {4, 4}, 84},
        {"found at its double", 168, 84, {4, 4}, 84},
        {"found a little off it", 85.5, 84, {4, 4}, 85.5},
        {"6/8 found at its dotted quarters", 66, 198, {6, 8}, 198},
        {"found at 2/3 of 6/8's eighths", 132, 198, {6, 8}, 198},
    };
    for (const auto& c : cases) {
        TempoEstimate estimate;
        estimate.bpm = MeterTempo(c.found);
        estimate.confidence = 0.4;
        estimate.alternatives = tempoAlternatives(MeterTempo(c.found));
        Take take(UUID::random(), "take.wav", "Take", Date());
        // The beats are spaced by the map's tempo, 60/84 = 0.714 s for the first case, so the row
        // must get its level from them.
        take.beats = testsupport::beatMap(testsupport::everyBeat(0.5, 60 / c.mapBPM, 64), 0);
        SongMeta song;
        song.timeSignature = c.meter;
        const auto row = shownTempo(estimate, take, song);
        ASSERT_TRUE(row.bpm) << c.what;
        EXPECT_NEAR(row.bpm->value(), c.row, 0.01) << c.what;
        // The alternatives must belong to the tempo shown, not to the one found.
        EXPECT_EQ(row.alternatives, tempoAlternatives(*row.bpm)) << c.what;
    }
}

TEST(TempoEstimate, JSONIsReadStrictly) {
    auto full = estimateFromJSON(
        R"({"bpm":121.5,"confidence":0.3,"alternatives":[61,243],"drift":{"from":120,"to":124},"varies":false})");
    EXPECT_EQ(full.bpm, MeterTempo(121.5));
    EXPECT_EQ(full.drift, (TempoEstimate::Drift{MeterBPM(120), MeterBPM(124)}));
    // Writing and reading back must lose nothing, the optional drift included.
    EXPECT_EQ(TempoEstimate::fromJSON(full.toJSON()), full);

    // The tempo and drift may be absent, while confidence, alternatives and varies are required.
    auto bare = estimateFromJSON(R"({"confidence":0,"alternatives":[],"varies":true})");
    EXPECT_FALSE(bare.bpm);
    EXPECT_FALSE(bare.drift);
    EXPECT_TRUE(bare.varies);
    auto written = TempoEstimate::none().toJSON();
    // Missing values are left out of the object instead of being written as null.
    EXPECT_FALSE(written.find("bpm"));
    EXPECT_FALSE(written.find("drift"));

    // The first three texts each lack one required key. The next ones have a wrong type, a
    // fractional alternative, half a drift, or 0 in place of false. The levels are optional as a
    // whole but strict inside: each of those texts gets further through the keys, and the last
    // lacks only the bass.
    for (
        const char* bad :
        {R"({"confidence":0,"alternatives":[]})", R"({"alternatives":[],"varies":false})",
         R"({"confidence":0,"varies":false})",
         R"({"confidence":"high","alternatives":[],"varies":false})",
         R"({"confidence":0,"alternatives":[1.5],"varies":false})",
         R"({"bpm":"fast","confidence":0,"alternatives":[],"varies":false})",
         R"({"confidence":0,"alternatives":[],"varies":false,"drift":{"from":1}})",
         R"({"confidence":0,"alternatives":[],"varies":0})",
         R"({"confidence":0,"alternatives":[],"varies":false,"levels":{"pulses":[]}})",
         R"({"confidence":0,"alternatives":[],"varies":false,"levels":{"pulses":[{"bpm":60,"strength":1}],"holds":true}})",
         R"({"confidence":0,"alternatives":[],"varies":false,"levels":{"pulses":[{"bpm":60,"strength":1,"between":0.5}],"holds":true}})",
         R"({"confidence":0,"alternatives":[],"varies":false,"levels":{"pulses":[{"bpm":60,"strength":1,"between":0.5,"chords":2}],"holds":true}})",
         R"({"confidence":0,"alternatives":[],"varies":false,"levels":{"pulses":[{"bpm":60,"strength":1,"between":0.5,"chords":2,"backbeat":0.3}],"holds":true}})",
         R"([])"})
        EXPECT_THROW(estimateFromJSON(bad), DecodingError) << bad;
    auto levelled = estimateFromJSON(
        R"({"bpm":92,"confidence":0.3,"alternatives":[46,184],"varies":false,"levels":{"pulses":[{"bpm":92,"strength":2.5,"between":0.75,"chords":4.5,"backbeat":0.25,"bass":1.5}],"holds":true}})");
    ASSERT_TRUE(levelled.levels);
    // The values follow the order of the keys in the text, and each is exact in binary, so plain
    // equality works.
    EXPECT_EQ(levelled.levels->pulses,
              (std::vector<TempoLevel::Pulse>{{92, 2.5, 0.75, 4.5, 0.25, 1.5}}));
    EXPECT_EQ(TempoEstimate::fromJSON(levelled.toJSON()), levelled);
}
