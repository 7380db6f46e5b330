/*
 * Checks the edits that change when notes start and how long they last: the length and position
 * transforms, stretching, legato, overlap removal and the gate time of a whole part. The
 * NoteTiming functions act on selected notes, while the gate works on all notes passed to it and
 * records in each an offset from which the length before gating can be restored. Most results are
 * compared in whole ticks, 960 to the quarter, and notes are kept inside the part length given.
 */
#include <gtest/gtest.h>

#include "core/editing/NoteTiming.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using NoteTiming::Scope;
using NoteTiming::Transform;
using testsupport::lengthsOf;
using testsupport::makePartNote;
using testsupport::startsOf;
using testsupport::tick;
using testsupport::ticks;

namespace {

// Values such as 0.3 or 0.1 have no exact double, so expected and actual times are both rounded to
// ticks before they are compared.
std::vector<std::int64_t> inTicks(const std::vector<double>& quarters) {
    std::vector<std::int64_t> out;
    for (double q : quarters)
        out.push_back(ticks(q));
    return out;
}

}  // namespace

TEST(NoteTiming, Transforms) {
    struct Case {
        const char* what;
        std::vector<PartNote> notes;
        Transform transform;
        double partLength;
        std::vector<double> starts, lengths;
    };
    const std::vector<PartNote> threeLengths{makePartNote(60, 0, 0.3), makePartNote(61, 0, 0.375),
                                             makePartNote(62, 0, 0.1)};
    const std::vector<PartNote> threeStarts{makePartNote(60, 2, 1), makePartNote(61, 3, 1),
                                            makePartNote(62, 4, 1)};
    const std::vector<PartNote> reversed{makePartNote(60, 1, 0.5), makePartNote(61, 1.5, 0.5),
                                         makePartNote(62, 4, 0.5)};
    // Quantizing rounds to whole steps, halves up, and never to nothing: 0.375 is 1.5 steps of
    // 0.25 and gives 0.5, while 0.1 is raised to one step. Speed changes keep the earliest start
    // in place: at half speed 3 becomes 2 + 2 * 1 = 4 and 4 becomes 6, where a length of 2 would
    // pass the part's end at 7 and is cut to 1. Reversing mirrors within the span 1 to 4.5, so the
    // note at 1, ending at 1.5, moves to 5.5 - 1.5 = 4.
    const Case cases[] = {
        {"quantize length",
         threeLengths,
         Transform::quantizeLength(QuarterNotes(0.25)),
         8,
         {0, 0, 0},
         {0.25, 0.5, 0.25}},
        {"quantize length by 0 keeps it",
         threeLengths,
         Transform::quantizeLength(QuarterNotes(0)),
         8,
         {0, 0, 0},
         {0.3, 0.375, 0.1}},
        {"double speed", threeStarts, Transform::doubleSpeed(), 8, {2, 2.5, 3}, {0.5, 0.5, 0.5}},
        {"half speed, cut at the end",
         threeStarts,
         Transform::halfSpeed(),
         7,
         {2, 4, 6},
         {2, 2, 1}},
        {"reverse position",
         reversed,
         Transform::reversePosition(),
         8,
         {1, 3.5, 4},
         {0.5, 0.5, 0.5}},
        {"fixed length near the end",
         {makePartNote(60, 3.5, 1)},
         Transform::fixedLength(QuarterNotes(2)),
         4,
         {3.5},
         {0.5}},
        {"fixed length 0 is a tick",
         {makePartNote(60, 1, 1)},
         Transform::fixedLength(QuarterNotes(0)),
         4,
         {1},
         {tick}},
        {"maximum",
         threeLengths,
         Transform::maximumLength(QuarterNotes(0.2)),
         8,
         {0, 0, 0},
         {0.2, 0.2, 0.1}},
        {"minimum",
         threeLengths,
         Transform::minimumLength(QuarterNotes(0.35)),
         8,
         {0, 0, 0},
         {0.35, 0.375, 0.35}},
    };
    for (const auto& c : cases) {
        // Each case selects all its notes, and the same set must come back even where reversing
        // the positions reorders them.
        NoteSelection all;
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            all.insert(static_cast<std::int64_t>(i));
        auto r = NoteTiming::transform(c.notes, all, c.transform, QuarterNotes(c.partLength));
        EXPECT_EQ(inTicks(startsOf(r.notes)), inTicks(c.starts)) << c.what;
        EXPECT_EQ(inTicks(lengthsOf(r.notes)), inTicks(c.lengths)) << c.what;
        EXPECT_EQ(r.selection, all) << c.what;
    }
    // Index 4 names no note, so the notes and even the stray selection are returned as they were.
    const std::vector<PartNote> one{makePartNote(60, 1, 1)};
    EXPECT_EQ(NoteTiming::transform(one, {4}, Transform::halfSpeed(), QuarterNotes(8)),
              NoteEdit::unchanged(one, {4}));
    EXPECT_EQ(Transform::fixedLength(QuarterNotes(1)), Transform::fixedLength(QuarterNotes(1)));
    EXPECT_NE(Transform::fixedLength(QuarterNotes(1)), Transform::minimumLength(QuarterNotes(1)));
    EXPECT_EQ((Transform{Transform::Kind::halfSpeed, QuarterNotes(3)}), Transform::halfSpeed())
        << "the value counts only for the first four kinds";
}

TEST(NoteTiming, Stretches) {
    const std::vector<PartNote> notes{makePartNote(60, 2, 1)};
    // A time t goes to 4 - (t - 4). The note's end at 3 lands on 5 and its start at 2 on 6, so
    // under a negative factor the old end becomes the new start.
    auto mirrored = NoteTiming::stretch(notes, {0}, QuarterNotes(4), -1, QuarterNotes(8));
    EXPECT_EQ(mirrored.notes[0].start, QuarterNotes(5));
    EXPECT_EQ(mirrored.notes[0].length, QuarterNotes(1));
    // The distance from the fixed point at 1 doubles, from 1 to 2, and so does the length: the
    // note moves from 2 to 3.
    auto doubled = NoteTiming::stretch(notes, {0}, QuarterNotes(1), 2, QuarterNotes(8));
    EXPECT_EQ(doubled.notes[0].start, QuarterNotes(3));
    EXPECT_EQ(doubled.notes[0].length, QuarterNotes(2));
    // A factor this close to zero would collapse the notes onto the fixed point, so the edit is
    // refused rather than reduced to minimum lengths.
    EXPECT_EQ(NoteTiming::stretch(notes, {0}, QuarterNotes(4), 5e-7, QuarterNotes(8)),
              NoteEdit::unchanged(notes, {0}));
}

TEST(NoteTiming, LegatoReachesTheNextNote) {
    const std::vector<PartNote> notes{makePartNote(60, 0, 0.25), makePartNote(62, 1, 0.5)};
    auto gap = NoteTiming::legato(notes, {0, 1}, Scope::following, false);
    // The next start is 960 ticks away. Without overlap the note stops 8 ticks short of it; with
    // overlap it runs 4 ticks beyond.
    EXPECT_EQ(ticks(gap.notes[0].length.value()), 960 - 8);
    EXPECT_EQ(gap.notes[1].length, QuarterNotes(0.5)) << "the last selected note keeps its length";
    auto overlap = NoteTiming::legato(notes, {0, 1}, Scope::following, true);
    EXPECT_EQ(ticks(overlap.notes[0].length.value()), 960 + 4);

    const std::vector<PartNote> repeated{makePartNote(60, 0, 0.25), makePartNote(64, 1, 0.25),
                                         makePartNote(60, 2, 0.25)};
    // The scope decides which note counts as the next one. Under repeated, the 64 at 1 is passed
    // over because only the same pitch at 2 counts; under selected it is passed over because it is
    // not in the selection. Both reach for 2, so both give 2 * 960 - 8.
    auto samePitch = NoteTiming::legato(repeated, {0}, Scope::repeated, false);
    EXPECT_EQ(ticks(samePitch.notes[0].length.value()), 2 * 960 - 8);
    auto selectedOnly = NoteTiming::legato(repeated, {0, 2}, Scope::selected, false);
    EXPECT_EQ(ticks(selectedOnly.notes[0].length.value()), 2 * 960 - 8);
}

TEST(NoteTiming, RemovesOverlaps) {
    const std::vector<PartNote> notes{makePartNote(60, 0, 1), makePartNote(62, 1, 2),
                                      makePartNote(64, 2, 1)};
    // Only a real overlap is shortened. The second note, from 1 to 3, runs past the start at 2 and
    // is cut to 8 ticks before it, while the first merely touches its neighbour and gets no gap.
    auto r = NoteTiming::removeOverlaps(notes, {0, 1, 2}, Scope::following);
    EXPECT_EQ(r.notes[0].length, QuarterNotes(1)) << "ending exactly at the next start";
    EXPECT_EQ(ticks(r.notes[1].length.value()), 960 - 8);
    EXPECT_EQ(r.notes[2].length, QuarterNotes(1));
}

TEST(GateTime, AppliesFromTheLengthBeforeGating) {
    const std::vector<PartNote> notes{makePartNote(60, 0, 1)};
    auto half = apply(GateTime::percent(50), notes, QuarterNotes(8));
    EXPECT_EQ(half.notes[0].length, QuarterNotes(0.5));
    // The offset is the length before gating minus the played length, 1 - 0.5. A later gate adds
    // it back first, so going from 50 to 100 percent gives (0.5 + 0.5) * 1 = 1 instead of staying
    // at 0.5.
    EXPECT_EQ(half.notes[0].gateOffset, QuarterNotes(0.5));
    EXPECT_TRUE(half.selection.empty());
    auto full = apply(GateTime::percent(100), half.notes, QuarterNotes(8));
    EXPECT_EQ(full.notes[0].length, QuarterNotes(1));
    // When the gate leaves the length as it was, no offset is stored, so the note looks as if it
    // had never been gated.
    EXPECT_EQ(full.notes[0].gateOffset, std::nullopt);
    auto off = apply(std::nullopt, half.notes, QuarterNotes(8));
    EXPECT_EQ(off.notes, notes) << "no gate restores the played length";

    // A fixed gate is given in ticks, and 0 is raised to 1 so that no note loses its whole length.
    // 480 ticks are half a quarter.
    auto oneTick = apply(GateTime{GateTime::Kind::fixed, 0}, notes, QuarterNotes(8));
    EXPECT_EQ(oneTick.notes[0].length, QuarterNotes(tick));
    EXPECT_EQ(apply(GateTime::fixed(480), notes, QuarterNotes(8)).notes[0].length,
              QuarterNotes(0.5));
}

TEST(GateTime, LegatoReachesTheNextLaterStart) {
    const std::vector<PartNote> notes{makePartNote(60, 0, 0.25), makePartNote(64, 0, 0.5),
                                      makePartNote(67, 2, 0.5)};
    auto r = apply(GateTime::legato(), notes, QuarterNotes(8));
    // Unlike NoteTiming::legato, the gate leaves no gap: the chord at 0 lasts exactly until 2.
    // Notes starting together must not count as each other's next start, or the chord would get no
    // length at all.
    EXPECT_EQ(lengthsOf(r.notes), (std::vector<double>{2, 2, 6}))
        << "a chord reaches the next later start; the last note the part's end";
    // This gate made notes longer, and removing it must still give back 0.25, 0.5 and 0.5.
    EXPECT_EQ(apply(std::nullopt, r.notes, QuarterNotes(8)).notes, notes);
}
