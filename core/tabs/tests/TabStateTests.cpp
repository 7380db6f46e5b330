/*
 * Checks the editing state of a tab: how it is put in order, how beats are numbered across
 * measures, what a selection covers and when two states are equal. Most states are read from tab
 * text by a helper that also normalizes them. The last test chains edits through an undo history,
 * where each record takes the whole state before and after.
 */
#include <gtest/gtest.h>

#include "core/editing/EditHistory.h"
#include "core/tabs/TabEditing.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::body;
using tabtest::state;
using tabtest::tab;

namespace {

// Three measures of 2, 3 and 1 beats.
const std::string threeMeasures = "| 1\n4 1:0\n4\n| 2\n4 2:1\n4 1:3 3:2\n4\n| 3\n2\n";

}  // namespace

TEST(TabState, NewAndNormalizedStates) {
    const TabState fresh(TabPart{});
    // A part without measures gets one measure holding one empty quarter beat, so the cursor has a
    // beat to stand on.
    EXPECT_EQ(body(fresh.part), "| 1\n4  \n");
    // Measure and beat count from zero, the string from one.
    EXPECT_EQ(fresh.cursor, (TabCursor{0, 0, 1}));
    EXPECT_FALSE(fresh.anchor);
    EXPECT_EQ(fresh.duration, TabDuration(4));
    EXPECT_FALSE(fresh.lastTyped);

    // The first measure has marks but no beats; it gains an empty beat and keeps its marks.
    TabState s(tab("| 1\nsection: Intro\nrepeat: start\nrepeat: end 3\n| 2\n4 1:0\n"));
    EXPECT_EQ(body(s.part),
              "| 1\nsection: Intro\nrepeat: start\nrepeat: end 3\n4  \n| 2\n4  1:0\n");

    // The measure is clamped before the beat: in {12, 5, 3} measure 12 becomes 1, whose single
    // beat then turns beat 5 into 0. Strings stay within 1 to 6.
    const std::pair<TabCursor, TabCursor> clamps[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 0, 9}, {0, 0, 6}},
        {{12, 5, 3}, {1, 0, 3}},
        {{-3, -1, -4}, {0, 0, 1}},
    };
    for (const auto& [given, clamped] : clamps) {
        s.cursor = given;
        s.anchor = given;
        const TabState n = s.normalized();
        EXPECT_EQ(n.cursor, clamped);
        EXPECT_EQ(n.anchor, clamped);
    }

    // Even without strings the cursor's string is 1, and the note on string 3 is kept.
    TabState noStrings(tab("| 1\n4 3:0\n"));
    noStrings.part.setTuning(Tuning{});
    noStrings.cursor.string = 4;
    EXPECT_EQ(noStrings.normalized().cursor.string, 1);
    EXPECT_EQ(noStrings.normalized().part.measures[0].beats[0].notes.size(), 1u);
}

TEST(TabState, FlatNumbering) {
    const TabState s = state(threeMeasures);
    EXPECT_EQ(TabEditing::beatCount(s), 6);
    // The two beats of the first measure plus beat 2 of the second give 4. A measure past the end
    // gives the beat count instead.
    EXPECT_EQ(TabEditing::flatIndex(s, 1, 2), 4);
    EXPECT_EQ(TabEditing::flatIndex(s, 5, 0), 6);
    const std::pair<std::int64_t, TabBeatRef> positions[] = {
        {-5, {0, 0}}, {0, {0, 0}}, {2, {1, 0}}, {5, {2, 0}}, {9, {2, 0}},
    };
    for (const auto& [flat, ref] : positions)
        EXPECT_EQ(TabEditing::position(s, flat), ref) << flat;

    // Cleared after the state was built, so it really has no measures here.
    TabState empty = s;
    empty.part.measures.clear();
    EXPECT_EQ(TabEditing::position(empty, 3), (TabBeatRef{0, 0}));
}

TEST(TabState, Selection) {
    // The anchor after the cursor: the beats run in reading order all the same.
    const TabState s = state(threeMeasures, {0, 0, 2}, TabCursor{1, 2, 5});
    EXPECT_EQ(TabEditing::selectedRange(s), (std::pair<std::int64_t, std::int64_t>{0, 4}));
    EXPECT_EQ(TabEditing::selectedBeats(s),
              (std::vector<TabBeatRef>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}));
    // The strings of cursor and anchor, 2 and 5, do not narrow the selection: notes on all strings
    // of the five beats count.
    EXPECT_EQ(TabEditing::selectedNotes(s),
              (std::vector<TabNoteRef>{{0, 0, 1}, {1, 0, 2}, {1, 1, 1}, {1, 1, 3}}));

    const TabState single = state(threeMeasures, {1, 1, 3});
    // Without an anchor there is no range; the beat under the cursor is selected, and of its notes
    // just the one on the cursor's string.
    EXPECT_FALSE(TabEditing::selectedRange(single));
    EXPECT_EQ(TabEditing::selectedBeats(single), (std::vector<TabBeatRef>{{1, 1}}));
    EXPECT_EQ(TabEditing::selectedNotes(single), (std::vector<TabNoteRef>{{1, 1, 3}}));
    EXPECT_TRUE(TabEditing::selectedNotes(state(threeMeasures, {1, 1, 2})).empty());
}

TEST(TabState, EqualityAndUndo) {
    TabState a = state(threeMeasures);
    TabState b = a;
    a.lastTyped = TabTyped{{0, 0, 1}, 5, Seconds(10.0)};
    b.lastTyped = TabTyped{{0, 0, 1}, 5, Seconds(10.5)};
    EXPECT_NE(a, b);
    b.lastTyped->time = Seconds(10.0);
    EXPECT_EQ(a, b);
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash of the raw bits would break
    // the rule that equal values hash alike.
    TabTyped zero{{0, 0, 1}, 1, Seconds(0.0)}, negativeZero{{0, 0, 1}, 1, Seconds(-0.0)};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<TabTyped>{}(zero), std::hash<TabTyped>{}(negativeZero));

    // The tab editor keeps whole states as undo steps under the table's names.
    EditHistory<TabState> history;
    const TabState typed = TabEditing::typeDigit(a, 7, Seconds(11.0));
    history.record(std::string(TabUndoNames::typeFret), a, typed);
    history.record("Move", typed, TabEditing::moveString(typed, 0));  // nothing changed
    const TabState rested = TabEditing::rest(typed);
    history.record(std::string(TabUndoNames::rest), typed, rested);
    // The unchanged move left no step, so two undos lead from rested through typed to a.
    EXPECT_EQ(history.undoName(), "Rest");
    EXPECT_EQ(history.undo(), typed);
    EXPECT_EQ(history.undo(), a);
    EXPECT_EQ(history.redoName(), "Type Fret");

    EXPECT_EQ(TabUndoNames::changeLength(TabLengthChange::longer), "Change Length");
    EXPECT_EQ(TabUndoNames::changeLength(TabLengthChange::shorter), "Change Length");
    EXPECT_EQ(TabUndoNames::changeLength(TabLengthChange::dot), "Dot");
    EXPECT_EQ(TabUndoNames::changeLength(TabLengthChange::triplet), "Triplet");
    EXPECT_EQ(TabUndoNames::technique(TabTechnique::harmonic), "Natural Harmonic");
    EXPECT_EQ(TabUndoNames::effect(TabBeatEffect::letRing), "Let Ring");
}
