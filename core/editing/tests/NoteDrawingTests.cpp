/*
 * Checks the tools that draw notes into a part: the pencil, which places one note from a template,
 * the functions that add a note and drag its length, and the brush, which stamps a pattern of
 * hits. Positions, grids and part lengths are quarter notes measured from the part's start. The
 * functions take a note list and return a new result, so a test can feed one result into the next
 * call, as the brush test does to paint the same place twice.
 */
#include <gtest/gtest.h>

#include "core/editing/BrushPattern.h"
#include "core/editing/NoteDrawing.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::NoteEditing;
using testsupport::makePartNote;
using testsupport::ticks;

TEST(NoteDrawing, PlacesThePencilNote) {
    struct Case {
        const char* what;
        double templateLength;
        bool noSnap;
        double position, grid, partLength;
        double start, length;
    };
    // In the first row 7.6 snaps down to 7.5, but a length of 1 would end at 8.5, so the start
    // moves back to 7. In the short part even a start of 0 leaves too little room, so the length
    // shrinks to 0.5. With both template and grid at 0, the length falls back to 1/64 of a
    // quarter.
    const Case cases[] = {
        {"moved earlier to end within the part", 1, false, 7.6, 0.5, 8, 7, 1},
        {"a hair below a grid line is on it", 0.25, false, 0.9999999999, 0.25, 8, 1, 0.25},
        {"snapped down", 0.25, false, 0.99, 0.25, 8, 0.75, 0.25},
        {"not snapped", 0.25, true, 0.99, 0.25, 8, 0.99, 0.25},
        {"a zero template takes the grid's length", 0, false, 1, 0.5, 8, 1, 0.5},
        {"at least 1/64", 0, false, 1, 0, 8, 1, 1.0 / 64},
        {"a short part", 1, false, 0.3, 0, 0.5, 0, 0.5},
        {"before the part", 1, false, -2, 0, 8, 0, 1},
    };
    for (const auto& c : cases) {
        // The template gives length and velocity. Its pitch of 0 is replaced by the pitch
        // argument, 64.
        PartNote noteTemplate = makePartNote(0, 0, c.templateLength, 88);
        auto r =
            pencilNote({makePartNote(50, 0, 1)}, 64, noteTemplate, c.noSnap,
                       QuarterNotes(c.position), QuarterNotes(c.grid), QuarterNotes(c.partLength));
        ASSERT_EQ(r.selection.size(), 1u) << c.what;
        // The new note is found through the selection, since its place in a list that already
        // holds a note isn't assumed.
        const auto& note = r.notes[static_cast<std::size_t>(*r.selection.begin())];
        EXPECT_EQ(ticks(note.start.value()), ticks(c.start)) << c.what;
        EXPECT_EQ(ticks(note.length.value()), ticks(c.length)) << c.what;
        EXPECT_EQ(note.pitch, 64) << c.what;
        EXPECT_EQ(note.velocity, 88) << c.what;
    }
    auto high = pencilNote({}, 130, makePartNote(0, 0, 1), false, QuarterNotes(0), QuarterNotes(0),
                           QuarterNotes(8));
    // A pitch above the MIDI range is clamped to 127, not refused.
    EXPECT_EQ(high.notes[0].pitch, 127);
}

TEST(NoteDrawing, AddsAndLengthensDrawnNotes) {
    // 7.6 snaps down to 7.5 on the half grid, and the length of 1 then pulls the start back to 7.
    // No velocity is passed in, so the note gets 100.
    auto added = addNote({makePartNote(60, 5, 1)}, 62, QuarterNotes(7.6), QuarterNotes(1),
                         QuarterNotes(0.5), QuarterNotes(8));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].start, QuarterNotes(7));
    EXPECT_EQ(added[1].velocity, 100);
    EXPECT_EQ(added[0].start, QuarterNotes(5)) << "appended, not sorted";

    // The third argument of setNoteLength is a position to end at, not a length. From a start of
    // 1, a drag to 2.3 ends on the grid at 2.25, giving 1.25. A drag to 12 stops at the part's
    // end, 8 - 1 = 7.
    const std::vector<PartNote> notes{makePartNote(60, 1, 1)};
    EXPECT_EQ(
        setNoteLength(notes, 0, QuarterNotes(2.3), QuarterNotes(0.25), QuarterNotes(8))[0].length,
        QuarterNotes(1.25));
    EXPECT_EQ(
        setNoteLength(notes, 0, QuarterNotes(0.5), QuarterNotes(0.25), QuarterNotes(8))[0].length,
        QuarterNotes(0.25))
        << "at least a grid step";
    EXPECT_EQ(setNoteLength(notes, 0, QuarterNotes(12), QuarterNotes(0), QuarterNotes(8))[0].length,
              QuarterNotes(7))
        << "not past the part's end";
    // Index 1 is one past the only note, so the list comes back as it was.
    EXPECT_EQ(setNoteLength(notes, 1, QuarterNotes(2), QuarterNotes(0), QuarterNotes(8)), notes);
}

TEST(BrushPattern, IsMadeFromOneLengthOrFromNotes) {
    EXPECT_EQ(BrushPattern::single(QuarterNotes(0.5), 90).span, QuarterNotes(0.5));
    // A zero or negative span is raised to one tick, so a pattern has a positive span even when it
    // has no hits.
    EXPECT_EQ(BrushPattern::single(QuarterNotes(0), 90).span, QuarterNotes(1.0 / 960));
    EXPECT_EQ(BrushPattern({}, QuarterNotes(-3)).span, QuarterNotes(1.0 / 960));

    // Offsets count from the earliest start, 1, and not from the first note in the list. Both
    // notes end at 1.5, so the span is 0.5, already a whole number of grid steps. The 0.6 below is
    // rounded up to 0.75.
    auto fromHalf = BrushPattern::fromNotes(
        {makePartNote(60, 1.25, 0.25, 70), makePartNote(60, 1, 0.5, 80)}, QuarterNotes(0.25));
    EXPECT_EQ(fromHalf.span, QuarterNotes(0.5));
    ASSERT_EQ(fromHalf.hits.size(), 2u);
    EXPECT_EQ(fromHalf.hits[0], (BrushPattern::Hit{QuarterNotes(0), QuarterNotes(0.5), 80}))
        << "ordered by offset";
    EXPECT_EQ(fromHalf.hits[1], (BrushPattern::Hit{QuarterNotes(0.25), QuarterNotes(0.25), 70}));
    EXPECT_EQ(BrushPattern::fromNotes({makePartNote(60, 1, 0.6)}, QuarterNotes(0.25)).span,
              QuarterNotes(0.75));
    auto empty = BrushPattern::fromNotes({}, QuarterNotes(0));
    EXPECT_EQ(empty.span, QuarterNotes(0.25));
    EXPECT_TRUE(empty.hits.empty());
}

TEST(NoteDrawing, BrushPaintsEachPlaceOnce) {
    const BrushPattern pattern({{QuarterNotes(0), QuarterNotes(0.25), 90},
                                {QuarterNotes(0.5), QuarterNotes(0.25), 60},
                                {QuarterNotes(1.0), QuarterNotes(1), 70}},
                               QuarterNotes(1.5));
    // The pattern starts at the given position itself: hits fall at 6.5, 7 and 7.5. The last is 1
    // long and would end at 8.5, so it is cut to 0.5.
    auto once = brush({makePartNote(40, 0, 1)}, pattern, 60, QuarterNotes(6.5), QuarterNotes(8));
    ASSERT_EQ(once.notes.size(), 4u);
    EXPECT_EQ(once.selection, (NoteSelection{1, 2, 3}));
    EXPECT_EQ(once.notes[3].length, QuarterNotes(0.5)) << "cut at the part's end";
    auto twice = brush(once.notes, pattern, 60, QuarterNotes(6.5), QuarterNotes(8));
    EXPECT_EQ(twice.notes.size(), 4u) << "painting the same place again adds nothing";
    EXPECT_TRUE(twice.selection.empty());

    // The hits fall at -0.5, 0 and 0.5. The part ends at 0.5, and a start there is already
    // outside, so just the middle one remains.
    auto outside = brush({}, pattern, 60, QuarterNotes(-0.5), QuarterNotes(0.5));
    ASSERT_EQ(outside.notes.size(), 1u) << "before the part and at its end skipped";
    EXPECT_EQ(outside.notes[0].start, QuarterNotes(0));
    // 0.0001 of a quarter is about 0.1 tick, so both hits round to tick 0 and the second counts as
    // a repeat of the first.
    auto overlapping = brush({},
                             BrushPattern({{QuarterNotes(0), QuarterNotes(1), 90},
                                           {QuarterNotes(0.0001), QuarterNotes(1), 90}},
                                          QuarterNotes(1)),
                             60, QuarterNotes(0), QuarterNotes(8));
    EXPECT_EQ(overlapping.notes.size(), 1u) << "a hit on the same tick as an earlier hit";
}
