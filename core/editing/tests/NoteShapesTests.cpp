/*
 * Checks the edits that reshape notes: dragging either edge, splitting at a position, joining
 * notes of one pitch and toggling mute. Each edit takes the notes, a selection and its own
 * arguments, and returns a NoteEdit holding the new notes and the selection that belongs to them.
 * Results come out ordered by start, so indices may differ from those passed in and the selection
 * has to be carried along. An anchor or clicked index that names no note leaves everything
 * unchanged.
 */
#include <gtest/gtest.h>

#include "core/editing/NoteShapes.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::NoteEditing;
using testsupport::lengthsOf;
using testsupport::makePartNote;
using testsupport::startsOf;
using testsupport::tick;
using testsupport::ticks;

// The anchor, note 0, is not in the selection {1} passed in, yet it is resized too and comes out
// selected. The part is 4 quarters long.
TEST(NoteShapes, ResizesTheEndEdge) {
    struct Case {
        const char* what;
        ResizeMode mode;
        double change;
        double grid;
        std::vector<double> lengths;  // anchor (1..2), then the other note (2.5..3)
    };
    const std::vector<PartNote> notes{makePartNote(60, 1, 1), makePartNote(62, 2.5, 0.5)};
    // The change is worked out on the anchor and then applied according to the mode. With a grid
    // of 0.25 a drag of 0.3 becomes 0.25, so the lengths grow from 1 to 1.25 and from 0.5 to 0.75.
    // Each note is limited by its own room: a drag of 10 lets the anchor reach 4 - 1 = 3 and the
    // other 4 - 2.5 = 1.5. In the sameEnd case with no change the common end is 2, before the
    // other note starts at 2.5, so only the minimum length is left.
    const Case cases[] = {
        {"snapped to the grid", ResizeMode::relative, 0.3, 0.25, {1.25, 0.75}},
        {"never shorter than the grid", ResizeMode::relative, -5, 0.25, {0.25, 0.25}},
        {"never past the part's end", ResizeMode::relative, 10, 0, {3, 1.5}},
        {"same end, a note past it keeps 1/64 at least", ResizeMode::sameEnd, 0, 0, {1, 1.0 / 64}},
        {"same end", ResizeMode::sameEnd, 2, 0, {3, 1.5}},
        {"same length", ResizeMode::sameLength, 0.5, 0, {1.5, 1.5}},
    };
    for (const auto& c : cases) {
        auto r = resize(notes, {1}, 0, Edge::end, c.mode, QuarterNotes(c.change),
                        QuarterNotes(c.grid), QuarterNotes(4));
        // Asserted rather than expected, since the lines below index both notes.
        ASSERT_EQ(r.notes.size(), 2u);
        EXPECT_EQ(ticks(r.notes[0].length.value()), ticks(c.lengths[0])) << c.what;
        EXPECT_EQ(ticks(r.notes[1].length.value()), ticks(c.lengths[1])) << c.what;
        EXPECT_EQ(startsOf(r.notes), (std::vector<double>{1, 2.5})) << c.what;
        EXPECT_EQ(r.selection, (NoteSelection{0, 1})) << c.what;
    }
}

TEST(NoteShapes, ResizesTheStartEdge) {
    const std::vector<PartNote> notes{makePartNote(60, 1, 1), makePartNote(62, 2.5, 0.5)};
    // Moving the start by -3 would put it at -2, so it stops at 0. The end remains at 2, which
    // makes the length 2.
    auto before0 = resize(notes, {}, 0, Edge::start, ResizeMode::relative, QuarterNotes(-3),
                          QuarterNotes(0), QuarterNotes(4));
    EXPECT_EQ(before0.notes[0].start, QuarterNotes(0));
    EXPECT_EQ(before0.notes[0].length, QuarterNotes(2)) << "the end stays";
    EXPECT_EQ(before0.selection, (NoteSelection{0})) << "the anchor comes out selected";

    const std::vector<PartNote> earlier{makePartNote(60, 1, 1), makePartNote(62, 0, 0.5)};
    auto together = resize(earlier, {1}, 0, Edge::start, ResizeMode::sameEnd, QuarterNotes(0.5),
                           QuarterNotes(0), QuarterNotes(4));
    // The anchor moves from 1 to 1.5, but the other note already ends at 0.5 and cannot start
    // there. It starts 1/64 before its own end instead. It was second in the input and is still
    // first here, being the earlier one.
    EXPECT_EQ(startsOf(together.notes), (std::vector<double>{0.5 - 1.0 / 64, 1.5}))
        << "a note ending before the new start keeps its end and 1/64 of length";
    auto sameLength = resize(notes, {1}, 0, Edge::start, ResizeMode::sameLength, QuarterNotes(-0.5),
                             QuarterNotes(0), QuarterNotes(4));
    // The anchor becomes 0.5 to 2, so its length is 1.5. The other note takes that length measured
    // back from its own end at 3, which puts its start at 1.5.
    EXPECT_EQ(startsOf(sameLength.notes), (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(lengthsOf(sameLength.notes), (std::vector<double>{1.5, 1.5}));

    // Anchor 2 is one past the last index, so there is no note to measure the drag from.
    EXPECT_EQ(resize(notes, {0}, 2, Edge::start, ResizeMode::relative, QuarterNotes(1),
                     QuarterNotes(0), QuarterNotes(4)),
              NoteEdit::unchanged(notes, {0}));
}

TEST(NoteShapes, Splits) {
    PartNote note = makePartNote(60, 1, 1, 77);
    note.quantizeOffset = QuarterNotes(0.125);
    note.gateOffset = QuarterNotes(0.25);
    note.velocityOffset = -3;
    const std::vector<PartNote> notes{note, makePartNote(64, 1, 1)};
    // A cut this close to the start would leave a first piece of 5e-10 quarters, too short to be a
    // note, so the split is declined.
    auto hair = split(notes, {0}, QuarterNotes(1.0000000005));
    EXPECT_EQ(hair.notes.size(), 2u) << "not crossed by more than the tolerance";

    auto r = split(notes, {0}, QuarterNotes(1.5));
    ASSERT_EQ(r.notes.size(), 3u);
    // The second half starts at 1.5 and is sorted behind the unselected note at 1, so the halves
    // end up at 0 and 2, and the selection has to name both.
    EXPECT_EQ(startsOf(r.notes), (std::vector<double>{1, 1, 1.5}));
    EXPECT_EQ(lengthsOf(r.notes), (std::vector<double>{0.5, 1, 0.5}));
    EXPECT_EQ(r.selection, (NoteSelection{0, 2}));
    // Both halves must carry over every other property of the note, not only pitch and times.
    for (auto i : {0, 2}) {
        EXPECT_EQ(r.notes[i].velocity, 77);
        EXPECT_EQ(r.notes[i].quantizeOffset, QuarterNotes(0.125));
        EXPECT_EQ(r.notes[i].gateOffset, QuarterNotes(0.25));
        EXPECT_EQ(r.notes[i].velocityOffset, -3);
    }
    EXPECT_EQ(split(notes, {}, QuarterNotes(1.5)).notes.size(), 2u)
        << "an empty selection splits nothing";
}

TEST(NoteShapes, JoinsSelectedNotesOfOnePitch) {
    // The earliest note of pitch 60 is at index 1, so the one whose velocity survives must be
    // found by its start, not its index. The last note has the same pitch but is not selected and
    // must stay out of the join.
    const std::vector<PartNote> notes{makePartNote(60, 3, 1, 50), makePartNote(60, 0, 1, 90),
                                      makePartNote(62, 0, 1), makePartNote(60, 8, 1)};
    auto r = join(notes, {0, 1, 2});
    ASSERT_EQ(r.notes.size(), 3u);
    EXPECT_EQ(r.notes[0].pitch, 60);
    EXPECT_EQ(r.notes[0].length, QuarterNotes(4)) << "the gap is spanned";
    EXPECT_EQ(r.notes[0].velocity, 90) << "the earliest note's velocity";
    EXPECT_EQ(r.notes[1].pitch, 62);
    EXPECT_EQ(r.selection, (NoteSelection{0, 1})) << "a group of one stays selected";

    // The joined note ends at the latest end of the group: 0.5 + 2.5 = 3. The velocity still comes
    // from the earlier, shorter note.
    auto longerLater = join({makePartNote(60, 0, 1, 40), makePartNote(60, 0.5, 2.5, 99)}, {0, 1});
    ASSERT_EQ(longerLater.notes.size(), 1u);
    EXPECT_EQ(longerLater.notes[0].length, QuarterNotes(3));
    EXPECT_EQ(longerLater.notes[0].velocity, 40);
}

TEST(NoteShapes, TogglesMuteFromTheClickedNote) {
    std::vector<PartNote> notes{makePartNote(60, 0, 1), makePartNote(62, 1, 1),
                                makePartNote(64, 2, 1)};
    notes[1].muted = true;
    // The clicked note decides the new state for itself and the whole selection. Note 0 is not
    // muted, so both become muted; flipping each note separately would have unmuted note 1.
    auto r = toggleMute(notes, {1}, 0);
    EXPECT_TRUE(r.notes[0].muted);
    EXPECT_TRUE(r.notes[1].muted) << "already muted, stays muted";
    EXPECT_FALSE(r.notes[2].muted);
    EXPECT_EQ(r.selection, (NoteSelection{0, 1}));
    // Clicking the muted note 1 chooses unmuting for the group, so note 0, never muted, must not
    // be switched on.
    EXPECT_FALSE(toggleMute(notes, {0}, 1).notes[0].muted);
    EXPECT_EQ(toggleMute(notes, {0}, 3), NoteEdit::unchanged(notes, {0}));
}
