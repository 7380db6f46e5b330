/*
 * Checks the edits that change notes, lengths and measures. Without an anchor they act on the
 * cursor's place, with one on the selected beats or measures. The tab keeps at least one measure:
 * when the last one goes, a bar of rests in the given meter replaces it, which is why removing
 * functions take a meter. Results are compared as written text, together with the cursor and
 * anchor they leave.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabEditing.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::body;
using tabtest::state;

namespace {

const TimeSignature fourFour{4, 4};

}  // namespace

TEST(TabEdits, Delete) {
    // Text before and after, each with its cursor. The text after has the writer's spacing, where
    // a length fills two characters before the space, so a rest quarter ends in two spaces.
    struct Case {
        const char* name;
        const char* measures;
        TabCursor cursor;
        std::optional<TabCursor> anchor;
        const char* after;
        TabCursor cursorAfter;
    };
    // With no anchor, Delete first takes the note on the cursor's string, and removes the beat
    // only when it has no notes left. A note on another string therefore protects the beat. In the
    // loose selection, beats 1:2 to 1:5 go from both measures and the cursor lands on 1:6, the
    // first beat after them. Where whole measures go, their section and repeats go too.
    const Case cases[] = {
        {"the note under the cursor",
         "| 1\n4 1:0 2:1\n4\n",
         {0, 0, 2},
         {},
         "| 1\n4  1:0\n4  \n",
         {0, 0, 2}},
        {"an emptied beat stays", "| 1\n4 2:1\n4\n", {0, 0, 2}, {}, "| 1\n4  \n4  \n", {0, 0, 2}},
        {"a rest beat",
         "| 1\n4 2:1\n4\n4 1:0\n",
         {0, 1, 2},
         {},
         "| 1\n4  2:1\n4  1:0\n",
         {0, 1, 2}},
        {"the only beat", "| 1\n4\n", {0, 0, 1}, {}, "| 1\n4  \n", {0, 0, 1}},
        {"notes on other strings",
         "| 1\n4 1:0\n4\n",
         {0, 0, 3},
         {},
         "| 1\n4  1:0\n4  \n",
         {0, 0, 3}},
        {"a measure's only beat",
         "| 1\n4 1:0\n| 2\nsection: A\n4\n| 3\n4 1:5\n",
         {1, 0, 4},
         {},
         "| 1\n4  1:0\n| 2\n4  1:5\n",
         {1, 0, 4}},
        {"the last beat", "| 1\n4 1:0\n4\n", {0, 1, 1}, {}, "| 1\n4  1:0\n", {0, 0, 1}},
        {"loose beats of a selection",
         "| 1\n4 1:0\n4 1:1\n4 1:2\n4 1:3\n| 2\n4 1:4\n4 1:5\n4 1:6\n",
         {1, 1, 2},
         TabCursor{0, 2, 2},
         "| 1\n4  1:0\n4  1:1\n| 2\n4  1:6\n",
         {1, 0, 2}},
        {"whole measures of a selection",
         "| 1\n4 1:0\n| 2\nsection: A\nrepeat: start\n4 1:1\n4\n| 3\nrepeat: end\n4 1:2\n| 4\n4 "
         "1:3\n",
         {1, 0, 1},
         TabCursor{2, 0, 1},
         "| 1\n4  1:0\n| 2\n4  1:3\n",
         {1, 0, 1}},
        {"every measure",
         "| 1\n4 1:0\n| 2\n4 1:1\n",
         {0, 0, 1},
         TabCursor{1, 0, 1},
         "| 1\n4  \n4  \n4  \n4  \n",
         {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const TabState s = TabEditing::remove(state(c.measures, c.cursor, c.anchor), fourFour);
        EXPECT_EQ(body(s.part), c.after) << c.name;
        EXPECT_EQ(s.cursor, c.cursorAfter) << c.name;
        EXPECT_FALSE(s.anchor) << c.name;
    }

    // A second Delete on the emptied beat removes it.
    TabState s = state("| 1\n4 2:1\n4 1:0\n", {0, 0, 2});
    // The first call takes the note 2:1 and leaves a rest; the second finds the beat empty and
    // takes it out.
    s = TabEditing::remove(TabEditing::remove(s, fourFour), fourFour);
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n");
    // Deleting everything leaves a bar of rests of the meter.
    s = TabEditing::remove(state("| 1\n4 1:0\n", {0, 0, 1}, TabCursor{0, 0, 1}), {6, 8});
    EXPECT_EQ(body(s.part), "| 1\n8  \n8  \n8  \n8  \n8  \n8  \n");
}

TEST(TabEdits, RestAndTie) {
    // Only the notes go: chord, palm mute and the unknown word stay on the beat although its note
    // is gone. The selection stays too, so another edit can follow on the same beats.
    TabState s = TabEditing::rest(
        state("| 1\n4 chord=A pm 1:0 foo\n4 2:2\n4 3:3\n", {0, 1, 1}, TabCursor{0, 0, 1}));
    EXPECT_EQ(body(s.part), "| 1\n4  chord=A pm foo\n4  \n4  3:3\n");
    EXPECT_EQ(s.anchor, (TabCursor{0, 0, 1}));

    // Tie takes the fret of the string's nearest earlier note, across measures.
    s = state("| 1\n4 3:7\n4 1:0\n| 2\n4 3:2 h\n", {1, 0, 3});
    s = TabEditing::tie(s);
    EXPECT_EQ(body(s.part), "| 1\n4  3:7\n4  1:0\n| 2\n4  3:7 tie\n");
    // A second call takes the tie off but does not bring back fret 2 or the technique.
    s = TabEditing::tie(s);
    EXPECT_EQ(body(s.part), "| 1\n4  3:7\n4  1:0\n| 2\n4  3:7\n");
    EXPECT_EQ(TabEditing::previousFret(s, 1, 0, 3), 7);
    // String 2 has no earlier note, so there is no fret to return.
    EXPECT_FALSE(TabEditing::previousFret(s, 1, 0, 2));

    // On the first beat there is nothing to tie to, but a tie there can be undone.
    const TabState first = state("| 1\n4 3:7\n", {0, 0, 3});
    EXPECT_EQ(TabEditing::tie(first), first);
    EXPECT_EQ(body(TabEditing::tie(state("| 1\n4 3:7 tie v\n", {0, 0, 3})).part),
              "| 1\n4  3:7 v\n");
}

TEST(TabEdits, ChangeLength) {
    struct Case {
        TabLengthChange change;
        const char* before;
        const char* after;
    };
    // Longer and shorter stop at 1 and 64 and keep dot and triplet, as in 8.t to 4.t. Dot and
    // triplet are switches that leave the rest of the length alone, so a dot on 4.t gives 4t.
    const Case cases[] = {
        {TabLengthChange::longer, "1", "1"},      {TabLengthChange::longer, "2", "1"},
        {TabLengthChange::longer, "8.t", "4.t"},  {TabLengthChange::shorter, "64", "64"},
        {TabLengthChange::shorter, "32.", "64."}, {TabLengthChange::dot, "4", "4."},
        {TabLengthChange::dot, "4.t", "4t"},      {TabLengthChange::triplet, "4.", "4.t"},
    };
    for (const auto& c : cases) {
        const TabState s =
            TabEditing::changeLength(state(std::string("| 1\n") + c.before + " 1:0\n"), c.change);
        EXPECT_EQ(s.part.measures[0].beats[0].duration.text(), c.after) << c.before;
        EXPECT_EQ(s.duration.text(), c.after);
    }

    // Each selected beat flips on its own; the state's length follows the cursor's beat.
    TabState s = TabEditing::changeLength(state("| 1\n4.\n8\n2\n", {0, 1, 1}, TabCursor{0, 0, 1}),
                                          TabLengthChange::dot);
    // The dotted quarter loses its dot while the eighth gains one, rather than both being set
    // alike. The half lies outside the selection.
    EXPECT_EQ(body(s.part), "| 1\n4  \n8. \n2  \n");
    EXPECT_EQ(s.duration, TabDuration(8, true));

    // After Shorter on an eighth, beats added by moving past the end are sixteenths.
    s = TabEditing::changeLength(state("| 1\n8\n", {0, 0, 1}), TabLengthChange::shorter);
    s = TabEditing::moveBeat(s, 1, fourFour);
    EXPECT_EQ(body(s.part), "| 1\n16 \n16 \n");
}

TEST(TabEdits, Measures) {
    // The new measure goes in before the cursor's measure, not before the start of the selection,
    // and the cursor moves to its first beat.
    TabState s = TabEditing::insertMeasure(
        state("| 1\n4 1:0\n| 2\n4 1:1\n4\n", {1, 1, 3}, TabCursor{0, 0, 3}), {6, 8});
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n| 2\n8  \n8  \n8  \n8  \n8  \n8  \n| 3\n4  1:1\n4  \n");
    EXPECT_EQ(s.cursor, (TabCursor{1, 0, 3}));
    EXPECT_FALSE(s.anchor);

    s = TabEditing::deleteMeasure(state("| 1\n4 1:0\n| 2\n4 1:1\n| 3\n4 1:2\n", {2, 0, 2}),
                                  fourFour);
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n| 2\n4  1:1\n");
    EXPECT_EQ(s.cursor, (TabCursor{1, 0, 2}));
    // The anchor is in measure 1 and the cursor in measure 2, so both go, though the second beat
    // of measure 2 is where the selection ends.
    s = TabEditing::deleteMeasure(
        state("| 1\n4 1:0\n| 2\n4 1:1\n4\n| 3\n4 1:2\n", {1, 1, 2}, TabCursor{0, 0, 2}), fourFour);
    EXPECT_EQ(body(s.part), "| 1\n4  1:2\n");
    EXPECT_EQ(s.cursor, (TabCursor{0, 0, 2}));
    // A 2/2 meter gives two half rests.
    s = TabEditing::deleteMeasure(state("| 1\n4 1:0\n"), {2, 2});
    EXPECT_EQ(body(s.part), "| 1\n2  \n2  \n");
}
