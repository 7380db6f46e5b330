/*
 * Checks how the cursor moves, selects and types frets. Typing leaves a record of place, fret and
 * time in the state, and a second digit joins the first only if that record still fits. Moving
 * past the end adds beats of the state's current length, while extending a selection stops at the
 * tab's edges. Plain moves drop the anchor; selecting sets it once and then keeps it.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabEditing.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::body;
using tabtest::state;

namespace {

const TimeSignature fourFour{4, 4};

// One key press: the digit, its time in seconds and the fret the note must have afterwards.
struct Typed {
    int digit;
    double time;
    int fret;  // written
};

}  // namespace

TEST(TabCursor, FretTyping) {
    struct Case {
        const char* name;
        std::vector<Typed> keys;
    };
    // Digits join up to 0.6 seconds apart and up to fret 24: 2 then 4 gives 24, but 3 then 5
    // leaves 5. The pair 1.0 and 1.6 matters because their difference in doubles is slightly above
    // 0.6, so comparing it directly would miss the window's end.
    const Case cases[] = {
        {"within the window", {{1, 10.0, 1}, {2, 10.6, 12}}},
        {"the window's end counts", {{1, 1.0, 1}, {2, 1.6, 12}}},
        {"after the window", {{1, 10.0, 1}, {2, 10.61, 2}}},
        {"no third digit", {{1, 0, 1}, {2, 0.1, 12}, {3, 0.2, 3}}},
        {"35 is above 24", {{3, 0, 3}, {5, 0.1, 5}}},
        {"24", {{2, 0, 2}, {4, 0.1, 24}}},
        {"07", {{0, 0, 0}, {7, 0.1, 7}}},
        {"20", {{2, 0, 2}, {0, 0.3, 20}}},
    };
    for (const auto& c : cases) {
        TabState s = state("| 1\n4\n4\n", {0, 1, 3});
        for (const auto& k : c.keys) {
            s = TabEditing::typeDigit(s, k.digit, Seconds(k.time));
            EXPECT_EQ(s.part.measures[0].beats[1].note(3)->fret, k.fret) << c.name;
            // The record holds the joined fret, not the last digit. After 1 and 2 it is 12, so a
            // following 3 would make 123, which is above 24, and starts anew.
            EXPECT_EQ(s.lastTyped, (TabTyped{{0, 1, 3}, k.fret, Seconds(k.time)})) << c.name;
        }
    }

    // Moving away and back keeps the typed record: the second digit joins.
    TabState s = state("| 1\n4\n4\n", {0, 0, 2});
    // The record names beat 1 on string 2, and the cursor is there again after 0.5 seconds, so 1
    // and 2 become 12.
    s = TabEditing::typeDigit(s, 1, Seconds(5.0));
    s = TabEditing::moveBeat(s, 1, fourFour);
    s = TabEditing::moveBeat(s, -1, fourFour);
    s = TabEditing::typeDigit(s, 2, Seconds(5.5));
    EXPECT_EQ(body(s.part), "| 1\n4  2:12\n4  \n");
    // On another string it does not.
    s = TabEditing::typeDigit(TabEditing::moveString(s, 1), 3, Seconds(5.6));
    EXPECT_EQ(body(s.part), "| 1\n4  2:12 3:3\n4  \n");

    // Typing over a note with techniques or a tie writes a plain note.
    const TabState over = TabEditing::typeDigit(
        state("| 1\n4 1:5 tie h v\n", {0, 0, 1}, TabCursor{0, 0, 1}), 3, Seconds(0));
    EXPECT_EQ(body(over.part), "| 1\n4  1:3\n");
    EXPECT_FALSE(over.anchor);
}

TEST(TabCursor, MovingBeats) {
    // Past the last beat: into the last measure while it is not full, else a new one.
    TabState s = state("| 1\n4 1:0\n4\n4\n", {0, 2, 4});
    // The state's length decides what is added. Three quarters leave room for two eighths in 4/4,
    // so the third move opens measure 2.
    s.duration = TabDuration(8);
    s = TabEditing::moveBeat(s, 1, fourFour);
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n4  \n4  \n8  \n");
    EXPECT_EQ(s.cursor, (TabCursor{0, 3, 4}));
    s = TabEditing::moveBeat(s, 1, fourFour);
    s = TabEditing::moveBeat(s, 1, fourFour);
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n4  \n4  \n8  \n8  \n| 2\n8  \n");
    EXPECT_EQ(s.cursor, (TabCursor{1, 0, 4}));

    // A meter that cannot be divided by is taken as 4/4.
    s = TabEditing::moveBeat(state("| 1\n4\n4\n4\n4\n", {0, 3}), 1, {4, 0});
    EXPECT_EQ(s.part.measures.size(), 2u);

    // The move starts from the cursor, not from the edge of the selection, and drops the anchor.
    s = state("| 1\n4\n| 2\n4\n", {1, 0, 2}, TabCursor{0, 0, 2});
    s = TabEditing::moveBeat(s, -1, fourFour);
    EXPECT_EQ(s.cursor, (TabCursor{0, 0, 2}));
    EXPECT_FALSE(s.anchor);
    // At the first beat the cursor cannot move, but the selection is dropped all the same.
    s.anchor = s.cursor;
    s = TabEditing::moveBeat(s, -1, fourFour);
    EXPECT_EQ(s.cursor, (TabCursor{0, 0, 2}));
    EXPECT_FALSE(s.anchor);

    EXPECT_EQ(TabEditing::moveString(state("| 1\n4\n", {0, 0, 1}), -1).cursor.string, 1);
    EXPECT_EQ(TabEditing::moveString(state("| 1\n4\n", {0, 0, 6}), 1).cursor.string, 6);
    EXPECT_FALSE(
        TabEditing::moveString(state("| 1\n4\n4\n", {0, 0, 3}, TabCursor{0, 1, 3}), 1).anchor);
}

TEST(TabCursor, Selecting) {
    TabState s = TabEditing::extendSelection(state("| 1\n4\n4\n", {0, 0, 3}), 1);
    EXPECT_EQ(s.anchor, (TabCursor{0, 0, 3}));
    EXPECT_EQ(s.cursor, (TabCursor{0, 1, 3}));
    // Unlike moveBeat, extending past the last beat adds nothing. The anchor stays where the first
    // call put it.
    s = TabEditing::extendSelection(s, 1);
    EXPECT_EQ(s.cursor, (TabCursor{0, 1, 3}));
    EXPECT_EQ(s.anchor, (TabCursor{0, 0, 3}));
    s = TabEditing::extendSelection(s, -5);
    EXPECT_EQ(s.cursor, (TabCursor{0, 0, 3}));

    // Even with no beat to extend to, the anchor is set, which selects the cursor's own beat.
    const TabState last = TabEditing::extendSelection(state("| 1\n4\n4\n", {0, 1, 2}), 1);
    EXPECT_EQ(last.anchor, (TabCursor{0, 1, 2}));
    EXPECT_EQ(last.cursor, (TabCursor{0, 1, 2}));

    const TabState all = TabEditing::selectAll(state("| 1\n4\n| 2\n4\n4\n", {0, 0, 5}));
    EXPECT_EQ(all.anchor, (TabCursor{0, 0, 5}));
    EXPECT_EQ(all.cursor, (TabCursor{1, 1, 5}));
    const TabState one = TabEditing::selectAll(state("| 1\n4\n"));
    EXPECT_EQ(one.anchor, one.cursor);

    // A click outside the tab lands on the nearest valid place; Shift keeps the anchor.
    s = TabEditing::moveCursor(state("| 1\n4\n| 2\n4\n| 3\n4\n4\n| 4\n4\n", {0, 0, 2}), {9, 3, 8},
                               false);
    // The beat is limited by the measure actually reached: measure 9 becomes 3, which has one
    // beat, so beat 3 becomes 0. String 8 becomes 6.
    EXPECT_EQ(s.cursor, (TabCursor{3, 0, 6}));
    s = TabEditing::moveCursor(s, {2, 1, 1}, true);
    EXPECT_EQ(s.anchor, (TabCursor{3, 0, 6}));
    EXPECT_EQ(s.cursor, (TabCursor{2, 1, 1}));
    s = TabEditing::moveCursor(s, {0, 0, 1}, true);
    EXPECT_EQ(s.anchor, (TabCursor{3, 0, 6}));
    s = TabEditing::moveCursor(s, {0, 0, 1}, false);
    EXPECT_FALSE(s.anchor);
}
