/*
 * Checks the rules that clean up a list of transcribed notes, calling them one at a time on a few
 * hand-made notes and then several together through run. Notes are placed by frame on the clock of
 * NoteFinderWindows, while attacks sit in an envelope of 200 steps a second. The two grids do not
 * line up, so expected times depend on which grid a value was rounded to.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/analysis/NoteCleanup.h"
#include "core/analysis/NoteFinderWindows.h"

using namespace cadrillo;
namespace C = NoteCleanup;
namespace W = NoteFinderWindows;

namespace {

constexpr double fps = 200;

// The zero startOffset puts the start exactly on its frame; a test that needs a start between two
// frames sets the offset itself.
FoundNote note(std::int64_t start, std::int64_t end, std::int64_t pitch, float amplitude) {
    return {start, end, pitch, amplitude, std::nullopt, Seconds(0)};
}

// A quiet envelope of 10 s with attacks of 1.0 at the given times; its threshold is 0.3.
std::vector<float> envelopeWithAttacks(std::initializer_list<double> times) {
    std::vector<float> e(2000, 0.01f);
    // Each time goes to its nearest step, so 1.0 s is step 200. Times must lie from 0 to just
    // under 10 s, because the index is not checked.
    for (double t : times)
        e[static_cast<std::size_t>(std::llround(t * fps))] = 1.0f;
    return e;
}

}  // namespace

TEST(NoteCleanup, StepsAndRangesOfEachSource) {
    EXPECT_EQ(C::steps(NoteSource::ofStem(StemPart::guitar)),
              (NoteCleanupSteps{true, false, false, false, true}));
    EXPECT_EQ(C::steps(NoteSource::ofStem(StemPart::bass)),
              (NoteCleanupSteps{false, true, false, false, true}));
    EXPECT_EQ(C::pitchRange(NoteSource::ofStem(StemPart::guitar)), C::PitchRange(35, 88));
    EXPECT_EQ(C::pitchRange(NoteSource::ofStem(StemPart::bass)), C::PitchRange(23, 67));
    // These sources have no range at all, rather than a very wide one.
    for (auto s : {NoteSource::whole(), NoteSource::ofStem(StemPart::vocals),
                   NoteSource::ofStem(StemPart::piano)}) {
        EXPECT_EQ(C::steps(s), NoteCleanupSteps{});
        EXPECT_EQ(C::pitchRange(s), std::nullopt);
    }
    // Both ends belong to the range: 23 and 67 stay, 22 and 68 go.
    const auto kept =
        C::range({note(0, 20, 22, 1), note(0, 20, 23, 1), note(0, 20, 67, 1), note(0, 20, 68, 1)},
                 C::PitchRange(23, 67));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].pitch, 23);
    EXPECT_EQ(kept[1].pitch, 67);
}

TEST(NoteCleanup, AttackThresholdUsesTheGreatestTwoPercent) {
    struct Case {
        std::size_t count;
        double threshold;
    };
    // Values 1, 2, …, count: the k greatest have the mean count - (k - 1) / 2.
    for (auto c : {Case{250, 0.3 * 248}, Case{99, 0.3 * 99}, Case{100, 0.3 * 99.5}}) {
        // Two percent is rounded down to a whole k: 250 values give 5 with a mean of 248, 99 give
        // 1, and 100 give 2 with a mean of 99.5.
        std::vector<float> e(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            e[i] = static_cast<float>(i + 1);
        EXPECT_DOUBLE_EQ(C::attackThreshold(e), c.threshold) << c.count;
    }
    // Silence still gets a threshold above zero, so a step of 0 cannot pass for an attack. With no
    // steps at all the threshold is infinite and no value reaches it.
    EXPECT_EQ(C::attackThreshold(std::vector<float>(5, 0.0f)), 0.000001);
    EXPECT_TRUE(std::isinf(C::attackThreshold({})));
}

TEST(NoteCleanup, OvertonesOfALouderLowerNoteAreDropped) {
    struct Case {
        std::int64_t interval;
        float amplitude;
        bool dropped;
    };
    // An octave is dropped only below 0.8 of the lower note's amplitude; exactly 0.8 is kept. An
    // interval of 7 is kept even at 0.1.
    for (auto c : {Case{12, 0.79f, true}, Case{12, 0.8f, false}, Case{19, 0.5f, true},
                   Case{24, 0.5f, true}, Case{7, 0.1f, false}}) {
        // The upper note overlaps the lower for exactly half its own length.
        const auto kept =
            C::overtones({note(0, 20, 40, 1.0f), note(10, 30, 40 + c.interval, c.amplitude)});
        EXPECT_EQ(kept.size(), c.dropped ? 1u : 2u) << c.interval << " " << c.amplitude;
    }
    // Less than half overlapping: kept.
    EXPECT_EQ(C::overtones({note(0, 20, 40, 1.0f), note(11, 31, 52, 0.1f)}).size(), 2u);
    // The input list decides: a dropped note still drops its own overtones.
    const auto kept =
        C::overtones({note(0, 20, 40, 1.0f), note(0, 20, 52, 0.5f), note(0, 20, 64, 0.3f)});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].pitch, 40);
}

TEST(NoteCleanup, RestrikesWithoutAnAttackBecomeOneNote) {
    // The second note starts 0.11 s or 0.13 s after the first one ends.
    auto pair = [](double gap) {
        const auto firstEnd = W::frame(Seconds(1.0));
        const auto secondStart = W::frame(W::time(firstEnd) + Seconds(gap));
        auto second = note(secondStart, secondStart + 50, 40, 0.9f);
        // W::frame rounds down, which alone would shorten the gap by up to one frame, about 0.0116
        // s. The offset puts the lost part back, so the gap is exactly the one asked for.
        second.startOffset = W::time(firstEnd) + Seconds(gap) - W::time(secondStart);
        return std::vector{note(W::frame(Seconds(0.5)), firstEnd, 40, 0.6f), second};
    };
    const auto quiet = envelopeWithAttacks({0.2});
    auto joined = C::restrikes(pair(0.11), quiet, fps);
    ASSERT_EQ(joined.size(), 1u);
    // The joined note takes the first start, the second end and the greater of the two amplitudes.
    EXPECT_EQ(joined[0].startFrame, W::frame(Seconds(0.5)));
    EXPECT_EQ(joined[0].endFrame, pair(0.11)[1].endFrame);
    EXPECT_EQ(joined[0].amplitude, 0.9f);
    EXPECT_EQ(C::restrikes(pair(0.13), quiet, fps).size(), 2u);
    // An attack at the second start keeps them apart, 0.05 s or not.
    const auto second = pair(0.05)[1];
    // The first note ends at frame 86, 0.9985 s, so the second starts at 1.0485 s and its attack
    // lands on step 210, 1.05 s. An attack must therefore count even when rounding puts it
    // slightly off the start.
    EXPECT_EQ(C::restrikes(pair(0.05), envelopeWithAttacks({0.2, second.startTime().value()}), fps)
                  .size(),
              2u);
    // Other pitches are never joined.
    auto other = pair(0.05);
    other[1].pitch = 41;
    EXPECT_EQ(C::restrikes(other, quiet, fps).size(), 2u);
}

TEST(NoteCleanup, SplitsAtAttacksInsideANote) {
    const auto held = note(W::frame(Seconds(1.0)), W::frame(Seconds(3.0)), 45, 0.7f);
    // The attack at 1.0 s belongs to the note's own start, 0.9985 s, and makes no cut; only the
    // one at 2.0 s does.
    const auto pieces = C::splits({held}, envelopeWithAttacks({1.0, 2.0}), fps);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].startFrame, held.startFrame);
    // The first piece ends on a whole frame, 173, at 1.9982 s. The second starts on the same
    // frame, and its startOffset adds the missing 0.0018 s.
    EXPECT_EQ(pieces[0].endFrame, W::frame(Seconds(2.0)));
    EXPECT_DOUBLE_EQ(pieces[1].startTime().value(), 2.0);  // exactly at the attack
    EXPECT_EQ(pieces[1].endFrame, held.endFrame);
    EXPECT_EQ(pieces[1].amplitude, 0.7f);
    // Not within 0.06 s of the start or 0.05 s of the end.
    const auto start = held.startTime().value(), end = held.endTime().value();
    EXPECT_EQ(C::splits({held}, envelopeWithAttacks({1.0, start + 0.05}), fps).size(), 1u);
    EXPECT_EQ(C::splits({held}, envelopeWithAttacks({1.0, end - 0.04}), fps).size(), 1u);
}

TEST(NoteCleanup, SnapMovesStartsOntoTheStrongestNearbyAttack) {
    auto n = note(W::frame(Seconds(1.0)), W::frame(Seconds(2.0)), 45, 0.7f);
    auto e = envelopeWithAttacks({n.startTime().value() + 0.02});
    // This weaker attack is the nearer one: it lands at 0.99 s, the stronger at 1.02 s, and the
    // note starts at 0.9985 s. Strength decides, not distance.
    e[static_cast<std::size_t>(std::llround((n.startTime().value() - 0.01) * fps))] = 0.5f;
    const auto snapped = C::snap({n}, e, fps, Seconds(0.035));
    ASSERT_EQ(snapped.size(), 1u);
    // The new start is the time of the envelope step, 204 / 200 = 1.02 s, not the unrounded time
    // the attack was asked for.
    EXPECT_NEAR(snapped[0].startTime().value(),
                std::llround((n.startTime().value() + 0.02) * fps) / fps, 1e-12);
    EXPECT_EQ(snapped[0].endFrame, n.endFrame);
    // No attack within 0.035 s: unchanged.
    EXPECT_EQ(
        C::snap({n}, envelopeWithAttacks({n.startTime().value() + 0.05}), fps, Seconds(0.035))[0],
        n);
}

TEST(NoteCleanup, RunSkipsEnvelopeStepsWithoutAnEnvelopeAndSortsByStart) {
    const std::vector<FoundNote> notes{note(30, 60, 60, 0.5f), note(0, 20, 40, 1.0f),
                                       note(0, 20, 52, 0.5f), note(30, 60, 50, 0.5f)};
    const NoteCleanupSteps all{true, true, true, true, true};
    const auto out = C::run(notes, all, C::PitchRange(0, 127), std::nullopt, fps);
    ASSERT_EQ(out.size(), 3u);  // the overtone 52 is gone; nothing was joined
    EXPECT_EQ(out[0].pitch, 40);
    // Notes 50 and 60 both start at frame 30 and were given in the other order, so equal starts
    // are ordered by pitch.
    EXPECT_EQ(out[1].pitch, 50);
    EXPECT_EQ(out[2].pitch, 60);
    // An envelope that is present but empty gives the same result as none.
    EXPECT_EQ(C::run(notes, all, C::PitchRange(0, 127), std::span<const float>(), fps), out);
}

TEST(NoteCleanup, MergeJoinsNotesOfTwoTranscriptions) {
    const auto a = std::vector{note(100, 150, 60, 0.4f), note(300, 320, 62, 0.1f)};
    const auto b =
        std::vector{note(98, 140, 60, 0.7f), note(500, 520, 64, 0.6f), note(700, 720, 65, 0.1f)};
    const auto merged = C::merge(a, b, 0.3f, Seconds(0.05));
    ASSERT_EQ(merged.size(), 2u);
    // The starts are two frames, about 0.023 s, apart, within the 0.05 s allowed. The merged note
    // takes the earlier start, the later end and the greater amplitude.
    EXPECT_EQ(merged[0], note(98, 150, 60, 0.7f));
    // A note found in only one list needs the amplitude of 0.3: 64 at 0.6 stays, while 62 and 65
    // at 0.1 go.
    EXPECT_EQ(merged[1], note(500, 520, 64, 0.6f));
}
