/*
 * Checks the draft of a tuning while it is being edited: moving, adding and dropping strings, and
 * the sizes its columns take. Notes are numbered in semitones from the lowest string up, and a
 * draft compares itself with the tuning it was made from. A step that would break a limit leaves
 * the notes as they were.
 */
#include <gtest/gtest.h>

#include "app/songtools/TuningDraft.h"

namespace cadrillo {
namespace {

TEST(TuningDraft, MovingAStringChangesItAndMovingItBackUndoesIt) {
    TuningDraft draft(Tuning::standard());
    EXPECT_FALSE(draft.isChanged());
    draft.shift(2, 1);
    EXPECT_TRUE(draft.isChanged());
    EXPECT_TRUE(draft.stringChanged(2));
    EXPECT_FALSE(draft.stringChanged(3));
    EXPECT_EQ(draft.noteName(2), "Eb3");
    draft.shift(2, -1);
    EXPECT_FALSE(draft.isChanged());
    draft.shift(0, -2);
    draft.reset();
    EXPECT_EQ(draft.draft(), Tuning::standard());
}

// The new string goes in front, five semitones under the lowest (40 - 5 = 35). The old strings
// move up one index, and each counts as changed although its note is still there.
TEST(TuningDraft, AnAddedStringIsB1AndChangesEveryString) {
    TuningDraft draft(Tuning::standard());
    draft.addString();
    ASSERT_EQ(draft.stringCount(), 7);
    EXPECT_EQ(draft.draft().notes.front(), 35);
    EXPECT_EQ(draft.noteName(0), "B1");
    for (int s = 0; s < 7; ++s)
        EXPECT_TRUE(draft.stringChanged(s)) << s;
    EXPECT_EQ(draft.countText(), "7 strings");
}

TEST(TuningDraft, StepsOutsideTheLimitsLeaveTheDraftAlone) {
    struct Case {
        std::vector<int> start;
        void (*step)(TuningDraft&);
        std::vector<int> after;
    };
    // An added string never goes below note 12: 15 - 5 = 10 becomes 12. Ten strings can't grow,
    // four can't shrink, and dropping takes the lowest. Shifts past 12 or 108, or of a string that
    // isn't there, do nothing.
    const Case cases[] = {
        {{15, 20, 25, 30}, [](TuningDraft& d) { d.addString(); }, {12, 15, 20, 25, 30}},
        {{12, 20, 25, 30}, [](TuningDraft& d) { d.addString(); }, {12, 12, 20, 25, 30}},
        {{30, 35, 40, 45, 50, 55, 60, 65, 70, 75},
         [](TuningDraft& d) { d.addString(); },
         {30, 35, 40, 45, 50, 55, 60, 65, 70, 75}},
        {{40, 45, 50, 55}, [](TuningDraft& d) { d.dropString(); }, {40, 45, 50, 55}},
        {{40, 45, 50, 55, 59}, [](TuningDraft& d) { d.dropString(); }, {45, 50, 55, 59}},
        {{40, 45, 50, 108}, [](TuningDraft& d) { d.shift(3, 1); }, {40, 45, 50, 108}},
        {{12, 45, 50, 55}, [](TuningDraft& d) { d.shift(0, -1); }, {12, 45, 50, 55}},
        {{40, 45, 50, 55}, [](TuningDraft& d) { d.shift(4, 1); }, {40, 45, 50, 55}},
    };
    for (const Case& c : cases) {
        TuningDraft draft(Tuning{c.start});
        c.step(draft);
        EXPECT_EQ(draft.draft().notes, c.after);
    }
}

TEST(TuningDraft, ColumnsTightenFromEightStrings) {
    TuningDraft draft(Tuning{{40, 45, 50, 55, 59, 64, 69}});
    EXPECT_EQ(draft.columnSpacing(), 8);
    EXPECT_EQ(draft.noteSize(), 15);
    // Strings are numbered from the highest, as count minus index, so adding one turns the lowest
    // from 7 into 8.
    EXPECT_EQ(draft.stringNumber(0), 7);
    EXPECT_EQ(draft.stringNumber(6), 1);
    draft.addString();
    EXPECT_EQ(draft.columnSpacing(), 4);
    EXPECT_EQ(draft.noteSize(), 13);
    EXPECT_EQ(draft.stringNumber(0), 8);
}

}  // namespace
}  // namespace cadrillo
