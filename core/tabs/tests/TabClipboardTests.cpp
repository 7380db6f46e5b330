/*
 * Checks copy, cut, paste and duplicate on tabs written as short texts. A selection runs between
 * anchor and cursor in either order; if it covers whole measures the clip holds measures with
 * their section, repeats and extra lines, otherwise loose beats. Paste and duplicate then place
 * the two kinds differently, and the tests compare the resulting text, cursor and anchor.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabEditing.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::body;
using tabtest::state;
using tabtest::tab;

namespace {

const TimeSignature fourFour{4, 4};

// Measure 3 has a section and a repeat start, measure 4 a repeat end and a line that is no beat,
// so a copy shows whether these travel with the measure.
const std::string fourMeasures =
    "| 1\n4 1:0\n4 1:1\n| 2\n4 1:2\n| 3\nsection: Chorus\nrepeat: start\n4 1:3\n4 1:4\n| 4\n"
    "repeat: end 3\n4 1:5\nkept\n";

}  // namespace

TEST(TabClipboard, Copy) {
    // The cursor is measure, beat and string, with the first two counted from 0 and the string
    // from 1. The third argument of state, where given, is the anchor.
    const TabClip one = TabEditing::copy(state(fourMeasures, {0, 1, 1}));
    EXPECT_EQ(one, TabClip::beats({tab("| 1\n4 1:1\n").measures[0].beats[0]}));

    const TabClip measures = TabEditing::copy(state(fourMeasures, {2, 0, 1}, TabCursor{3, 0, 1}));
    ASSERT_TRUE(measures.holdsMeasures());
    const auto& copied = std::get<TabClip::Measures>(measures.content);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].section, "Chorus");
    EXPECT_TRUE(copied[0].repeatStart);
    EXPECT_EQ(copied[1].repeatEnd, 3);
    EXPECT_EQ(copied[1].extraLines, std::vector<std::string>{"kept"});

    // Measure 2 is covered fully but measure 1 from its second beat on, so the clip falls back to
    // loose beats: 1:1 and 1:2.
    const TabClip loose = TabEditing::copy(state(fourMeasures, {1, 0, 1}, TabCursor{0, 1, 1}));
    ASSERT_FALSE(loose.holdsMeasures());
    EXPECT_EQ(std::get<TabClip::Beats>(loose.content).size(), 2u);

    // A selection of every beat of one measure copies it as a measure.
    EXPECT_TRUE(
        TabEditing::copy(state(fourMeasures, {0, 1, 1}, TabCursor{0, 0, 1})).holdsMeasures());
}

TEST(TabClipboard, CutAndPaste) {
    // With no anchor the clip is a loose beat, although that beat is the whole measure. The tab
    // may not end up empty, so a 4/4 bar of four quarter rests takes its place.
    auto [s, clip] = TabEditing::cut(state("| 1\n4 1:0\n"), fourFour);
    EXPECT_EQ(body(s.part), "| 1\n4  \n4  \n4  \n4  \n");
    EXPECT_EQ(clip, TabClip::beats({tab("| 1\n4 1:0\n").measures[0].beats[0]}));

    std::tie(s, clip) = TabEditing::cut(
        state("| 1\n4 1:0\n| 2\n4 1:1\n4 1:2\n| 3\n4 1:3\n", {2, 0, 4}, TabCursor{1, 0, 4}),
        fourFour);
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n");
    // Measures 2 and 3 are gone, so the cursor falls back to the measure that is left and keeps
    // its string.
    EXPECT_EQ(s.cursor, (TabCursor{0, 0, 4}));
    EXPECT_EQ(std::get<TabClip::Measures>(clip.content).size(), 2u);

    // Loose beats go in before the cursor's beat and end up selected.
    s = TabEditing::paste(state("| 1\n4 2:0\n4 2:1\n", {0, 1, 3}),
                          TabEditing::copy(state(fourMeasures, {0, 1, 1}, TabCursor{1, 0, 1})));
    EXPECT_EQ(body(s.part), "| 1\n4  2:0\n4  1:1\n4  1:2\n4  2:1\n");
    EXPECT_EQ(s.anchor, (TabCursor{0, 1, 3}));
    EXPECT_EQ(s.cursor, (TabCursor{0, 2, 3}));

    // Measures go in before the cursor's measure, whatever was selected there.
    s = TabEditing::paste(state("| 1\n4 2:0\n4 2:1\n", {0, 1, 3}, TabCursor{0, 0, 3}),
                          TabEditing::copy(state(fourMeasures, {2, 0, 1}, TabCursor{3, 0, 1})));
    // The cursor stood on the second beat, yet the measure is not split. Numbers follow position,
    // so the old measure 1 is now written as 3.
    EXPECT_EQ(
        body(s.part),
        "| 1\nsection: Chorus\nrepeat: start\n4  1:3\n4  1:4\n| 2\nrepeat: end 3\n4  1:5\nkept\n"
        "| 3\n4  2:0\n4  2:1\n");
    EXPECT_EQ(s.anchor, (TabCursor{0, 0, 3}));
    EXPECT_EQ(s.cursor, (TabCursor{1, 0, 3}));

    const TabState before = state(fourMeasures, {1, 0, 2});
    EXPECT_EQ(TabEditing::paste(before, TabClip::beats({})), before);
    EXPECT_EQ(TabEditing::paste(before, TabClip::measures({})), before);
}

TEST(TabClipboard, Duplicate) {
    TabPart six = tab("| 1\n4 1:0\n");
    six.measures.resize(6, six.measures[0]);
    six.measures[4].beats[0].notes[0].fret = 4;
    // Fret 4 marks the fifth measure. Without an anchor this one-beat measure is doubled as a
    // measure, and the cursor moves to the copy with nothing selected.
    TabState s = TabEditing::duplicate(state(tabtest::body(six), {4, 0, 2}));
    EXPECT_EQ(s.part.measures.size(), 7u);
    EXPECT_EQ(s.part.measures[5].beats[0].notes[0].fret, 4);
    EXPECT_EQ(s.cursor, (TabCursor{5, 0, 2}));
    EXPECT_FALSE(s.anchor);

    s = TabEditing::duplicate(
        state("| 1\n4 1:0\n4 1:1\n4 1:2\n| 2\n4\n", {0, 2, 2}, TabCursor{0, 1, 2}));
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n4  1:1\n4  1:2\n4  1:1\n4  1:2\n| 2\n4  \n");
    EXPECT_EQ(s.anchor, (TabCursor{0, 3, 2}));
    EXPECT_EQ(s.cursor, (TabCursor{0, 4, 2}));

    // Beats from two measures land together after the upper one.
    s = TabEditing::duplicate(
        state("| 1\n4 1:0\n4 1:1\n| 2\n4 1:2\n4 1:3\n", {1, 0, 2}, TabCursor{0, 1, 2}));
    // The copies of 1:1 and 1:2 go in after the selection's last beat, inside measure 2, so
    // measure 1 keeps its length.
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n4  1:1\n| 2\n4  1:2\n4  1:1\n4  1:2\n4  1:3\n");

    // Whole measures follow the last selected one.
    s = TabEditing::duplicate(state("| 1\n4 1:0\n| 2\n4 1:1\n", {1, 0, 2}, TabCursor{1, 0, 2}));
    EXPECT_EQ(body(s.part), "| 1\n4  1:0\n| 2\n4  1:1\n| 3\n4  1:1\n");
    EXPECT_EQ(s.anchor, (TabCursor{2, 0, 2}));
    EXPECT_EQ(s.cursor, (TabCursor{2, 0, 2}));
}
