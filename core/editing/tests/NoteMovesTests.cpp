/*
 * Checks the operations that move, transpose, resize and shuffle selected notes. Each test builds
 * a short list with makePartNote as pitch, start and length, in quarter notes, passes it through
 * an operation and compares the returned notes, and often the selection, with results worked out
 * by hand. The two clamp helpers are also called directly, because a group has to shift by one
 * shared amount to keep its shape. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/editing/NoteMoves.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::NoteEditing;
using testsupport::makePartNote;
using testsupport::pitchesOf;
using testsupport::startsOf;
using testsupport::ticks;

namespace {

// The earliest start after a drag of the selected notes (all of them here).
struct DragCase {
    const char* what;
    std::vector<PartNote> notes;
    DragLimit limit;
    // True snaps the distance moved, false snaps the resulting start: 0.1 moved by 0.3 on a grid
    // of 0.25 gives 0.35 or 0.5.
    bool relative;
    double timeChange;
    double grid;
    double expectedEarliest;
};

}  // namespace

TEST(NoteMoves, DragsWithinThePart) {
    // The first note lies off the grid at 0.1, so the two kinds of snapping give different answers
    // and only 0.1 of room is left before 0.
    const std::vector<PartNote> near0{makePartNote(60, 0.1, 1), makePartNote(62, 1, 1)};
    // The second note ends at 3 + 1 = 4, the part length used below, so the group has no room to
    // the right.
    const std::vector<PartNote> atEnd{makePartNote(60, 2, 1), makePartNote(62, 3, 1)};
    const DragCase cases[] = {
        {"no grid, pulled back at 0", near0, DragLimit::none, false, -1, 0, 0},
        {"absolute snap lands on a grid line", near0, DragLimit::none, false, 0.3, 0.25, 0.5},
        {"relative snap moves by whole steps", near0, DragLimit::none, true, 0.3, 0.25, 0.35},
        {"stops at the part's end", atEnd, DragLimit::none, false, 1.5, 0, 2},
        {"vertical keeps the starts", near0, DragLimit::vertical, false, 1.7, 0.25, 0.1},
        {"horizontal moves in time", near0, DragLimit::horizontal, false, 1, 0, 1.1},
    };
    for (const auto& c : cases) {
        // Both notes are selected and asked to rise by 3. Pulled back by 1, the group can only go
        // 0.1, so its first note stops at 0.
        auto r = move(c.notes, {0, 1}, 3, 0, 127, c.limit, false, c.relative,
                      QuarterNotes(c.timeChange), QuarterNotes(c.grid), QuarterNotes(4));
        // Compared in whole ticks, because a sum such as 0.1 + 0.25 need not match the literal
        // 0.35 to the last bit.
        EXPECT_EQ(ticks(r.notes[0].start.value()), ticks(c.expectedEarliest)) << c.what;
        EXPECT_EQ(r.selection, (NoteSelection{0, 1})) << c.what;
        // A horizontal drag drops the pitch change; the other limits let it through, 60 + 3 = 63.
        EXPECT_EQ(r.notes[0].pitch, c.limit == DragLimit::horizontal ? 60 : 63) << c.what;
    }
}

TEST(NoteMoves, CopyDrags) {
    const std::vector<PartNote> notes{makePartNote(60, 1, 1), makePartNote(64, 2, 1)};
    // 5e-10 of a quarter note is far below one tick of 1/960, so the copy would lie on its
    // original. The input comes back instead of a doubled note.
    EXPECT_EQ(move(notes, {0}, 0, 0, 127, DragLimit::none, true, false, QuarterNotes(5e-10),
                   QuarterNotes(0), QuarterNotes(8)),
              NoteEdit::unchanged(notes, {0}))
        << "a copy that moves nowhere";
    // The copy becomes 62 at start 1, and ordering by start, then pitch, puts it between the
    // originals at index 1.
    auto up = move(notes, {0}, 2, 0, 127, DragLimit::none, true, false, QuarterNotes(0),
                   QuarterNotes(0), QuarterNotes(8));
    EXPECT_EQ(pitchesOf(up.notes), (std::vector<int>{60, 62, 64}));
    EXPECT_EQ(up.selection, (NoteSelection{1})) << "only the copy is selected";
    // Index 9 names no note, so nothing is copied and the selection keeps even that index.
    EXPECT_EQ(move(notes, {9}, 2, 0, 127, DragLimit::none, true, false, QuarterNotes(1),
                   QuarterNotes(0), QuarterNotes(8)),
              NoteEdit::unchanged(notes, {9}));
}

TEST(NoteMoves, ClampsTheGroupsPitch) {
    const std::vector<PartNote> notes{makePartNote(60, 0, 1), makePartNote(125, 0, 1)};
    // Only 2 semitones are left above 125, so both notes rise by 2 and stay 65 apart.
    EXPECT_EQ(pitchesOf(transpose(notes, {0, 1}, 5).notes), (std::vector<int>{62, 127}));
    // Downwards the lowest note decides: 60 can fall by 60, which takes 125 to 65.
    EXPECT_EQ(pitchesOf(transpose(notes, {0, 1}, -100).notes), (std::vector<int>{0, 65}));
    const std::vector<PartNote> top{makePartNote(127, 0, 1)};
    EXPECT_EQ(pitchesOf(transpose(top, {0}, 1).notes), (std::vector<int>{127}));
    EXPECT_EQ(pitchClamp(5, notes, {0, 1}, 0, 127), 2);
    EXPECT_EQ(pitchClamp(5, notes, {}, 0, 127), 0);
    // The lower bound, INT32_MIN - 60, does not fit in 32 bits, so it needs wider arithmetic. The
    // request lies above that bound and passes unchanged.
    EXPECT_EQ(pitchClamp(INT32_MIN, notes, {0, 1}, INT32_MIN, INT32_MAX), INT32_MIN)
        << "no overflow at the integer limits";
    // A drag held to a range: the highest note stops at 72.
    auto r = move(notes, {0}, 20, 48, 72, DragLimit::none, false, false, QuarterNotes(0),
                  QuarterNotes(0), QuarterNotes(4));
    EXPECT_EQ(r.notes[0].pitch, 72);
}

TEST(NoteMoves, TimeClampKeepsTheGroupsShape) {
    // The group runs from 1 to 3.5, so in a part of 4 it may move by -1 to 0.5.
    const std::vector<PartNote> notes{makePartNote(60, 1, 1), makePartNote(60, 2.5, 1)};
    EXPECT_EQ(timeClamp(QuarterNotes(10), notes, {0, 1}, QuarterNotes(4)), QuarterNotes(0.5));
    EXPECT_EQ(timeClamp(QuarterNotes(-10), notes, {0, 1}, QuarterNotes(4)), QuarterNotes(-1));
    // Even a change of 0 is corrected: the group ends at 3.5 in a part of 3.
    EXPECT_EQ(timeClamp(QuarterNotes(0), notes, {0, 1}, QuarterNotes(3)), QuarterNotes(-0.5))
        << "a hanging group is pulled back";
    // Ending at 1 would need a change of -2.5, but the first note can only go back by 1. The
    // bounds contradict each other and the one at 0 decides.
    EXPECT_EQ(timeClamp(QuarterNotes(0), notes, {0, 1}, QuarterNotes(1)), QuarterNotes(-1))
        << "the start at 0 wins";
    EXPECT_EQ(timeClamp(QuarterNotes(3), notes, {}, QuarterNotes(4)), QuarterNotes(0));
}

TEST(NoteMoves, Nudges) {
    const std::vector<PartNote> notes{makePartNote(60, 1, 0.5), makePartNote(62, 3, 0.5)};
    EXPECT_EQ(startsOf(nudge(notes, {0}, QuarterNotes(0.5), QuarterNotes(4)).notes),
              (std::vector<double>{1.5, 3}));
    // The note ends at 3.5, so only 0.5 of the requested 2 is possible.
    EXPECT_EQ(startsOf(nudge(notes, {1}, QuarterNotes(2), QuarterNotes(4)).notes),
              (std::vector<double>{1, 3.5}));
    EXPECT_EQ(nudge(notes, {}, QuarterNotes(1), QuarterNotes(4)), NoteEdit::unchanged(notes, {}));

    // 0.5 - 1 is negative, so the length stops at the minimum.
    auto shorter = nudgeLength(notes, {0}, QuarterNotes(-1), QuarterNotes(4));
    EXPECT_EQ(shorter.notes[0].length, QuarterNotes(1.0 / 64));
    auto longer = nudgeLength(notes, {1}, QuarterNotes(3), QuarterNotes(4));
    EXPECT_EQ(longer.notes[1].length, QuarterNotes(1)) << "stops at the part's end";
    // 3.99 lies past 4 - 1/64 = 3.984375, so the minimum length cannot fit. It wins over the
    // part's end: 960 / 64 = 15 ticks.
    auto pastEnd =
        nudgeLength({makePartNote(60, 3.99, 0.01)}, {0}, QuarterNotes(1), QuarterNotes(4));
    EXPECT_EQ(ticks(pastEnd.notes[0].length.value()), 15) << "starts within the last 1/64";
}

TEST(NoteMoves, MovesToAPosition) {
    const std::vector<PartNote> notes{makePartNote(60, 1, 1), makePartNote(62, 2, 1)};
    EXPECT_EQ(startsOf(moveTo(notes, {0, 1}, QuarterNotes(0.5), QuarterNotes(8)).notes),
              (std::vector<double>{0.5, 1.5}));
    // The group is 2 long, so in a part of 8 it starts at 6 at the latest.
    EXPECT_EQ(startsOf(moveTo(notes, {0, 1}, QuarterNotes(7), QuarterNotes(8)).notes),
              (std::vector<double>{6, 7}));
    EXPECT_EQ(moveTo(notes, {2}, QuarterNotes(0.5), QuarterNotes(8)),
              NoteEdit::unchanged(notes, {2}));
}

TEST(NoteMoves, SetsStartsAndEnds) {
    struct Case {
        double start, length;
        double newStart, newLength;
    };
    // With the position at 2, a note's end is held and its length makes up the difference: 1 to 3
    // shrinks and 2.5 to 3 grows, both to 2 to 3. A note ending right at 2 would have no length
    // left, so it stays.
    const Case starts[] = {{1, 2, 2, 1}, {2.5, 0.5, 2, 1}, {1, 1, 1, 1}};
    for (const auto& c : starts) {
        auto r = setStart({makePartNote(60, c.start, c.length)}, {0}, QuarterNotes(2));
        EXPECT_EQ(r.notes[0].start, QuarterNotes(c.newStart)) << c.start;
        EXPECT_EQ(r.notes[0].length, QuarterNotes(c.newLength)) << c.start;
    }
    EXPECT_EQ(setStart({makePartNote(60, 1, 2)}, {0}, QuarterNotes(-3)).notes[0].start,
              QuarterNotes(0));

    auto ended = setEnd({makePartNote(60, 1, 1), makePartNote(61, 3, 1)}, {0, 1}, QuarterNotes(6),
                        QuarterNotes(4));
    EXPECT_EQ(testsupport::lengthsOf(ended.notes), (std::vector<double>{3, 1}))
        << "to the part's end at most";
    // Start and position are both 2, which would give a length of 0.
    auto after = setEnd({makePartNote(60, 2, 1)}, {0}, QuarterNotes(2), QuarterNotes(4));
    EXPECT_EQ(after.notes[0].length, QuarterNotes(1)) << "a note starting at the position stays";
}

TEST(NoteMoves, ShufflesAgainstTheNeighbours) {
    const std::vector<PartNote> notes{makePartNote(60, 1, 1), makePartNote(62, 3, 1),
                                      makePartNote(64, 6, 1)};
    // To the left, the start meets the end of the note before, 1 + 1 = 2; with no note before, it
    // goes to 0.
    EXPECT_EQ(startsOf(shuffle(notes, {1}, true, QuarterNotes(8)).notes),
              (std::vector<double>{1, 2, 6}));
    EXPECT_EQ(startsOf(shuffle(notes, {0}, true, QuarterNotes(8)).notes),
              (std::vector<double>{0, 3, 6}));
    // To the right, the end meets the next start at 6, so the note starts at 6 - 1 = 5.
    EXPECT_EQ(startsOf(shuffle(notes, {1}, false, QuarterNotes(8)).notes),
              (std::vector<double>{1, 5, 6}));
    EXPECT_EQ(startsOf(shuffle(notes, {2}, false, QuarterNotes(8)).notes),
              (std::vector<double>{1, 3, 7}))
        << "the latest end meets the part's end";
    EXPECT_EQ(shuffle(notes, {}, true, QuarterNotes(8)), NoteEdit::unchanged(notes, {}));
}

TEST(NoteMoves, MovesOneNote) {
    const std::vector<PartNote> notes{makePartNote(60, 1, 1)};
    EXPECT_EQ(
        moveNote(notes, 0, 2, 0, 127, QuarterNotes(0.3), QuarterNotes(0.25), QuarterNotes(8))[0]
            .start,
        QuarterNotes(1.25));
    EXPECT_EQ(
        moveNote(notes, 0, 0, 0, 127, QuarterNotes(10), QuarterNotes(0), QuarterNotes(8))[0].start,
        QuarterNotes(7))
        << "ends within the part";
    EXPECT_EQ(
        moveNote(notes, 0, 0, 0, 127, QuarterNotes(-3), QuarterNotes(0), QuarterNotes(8))[0].start,
        QuarterNotes(0));
    EXPECT_EQ(
        moveNote(notes, 0, 10, 0, 64, QuarterNotes(0), QuarterNotes(0), QuarterNotes(8))[0].pitch,
        64);
    EXPECT_EQ(
        moveNote(notes, 0, 100, -500, 500, QuarterNotes(0), QuarterNotes(0), QuarterNotes(8))[0]
            .pitch,
        127)
        << "a range past 0...127 still ends there";
    EXPECT_EQ(
        moveNote(notes, 0, -100, -500, 500, QuarterNotes(0), QuarterNotes(0), QuarterNotes(8))[0]
            .pitch,
        0);
    // Indices just past either end of the list name no note, so the list comes back as it was.
    EXPECT_EQ(moveNote(notes, 1, 1, 0, 127, QuarterNotes(1), QuarterNotes(0), QuarterNotes(8)),
              notes);
    EXPECT_EQ(moveNote(notes, -1, 1, 0, 127, QuarterNotes(1), QuarterNotes(0), QuarterNotes(8)),
              notes);
}
