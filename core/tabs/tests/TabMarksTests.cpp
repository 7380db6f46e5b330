/*
 * Checks the edits that mark up existing beats and measures: techniques, bends, effects, chords,
 * sections and repeats. A state is built from tab text, a cursor and an optional anchor, goes
 * through a TabEditing function that returns a new state, and is compared as written-out text or
 * as whole states. The cursor and anchor together span a selection; without an anchor the edit
 * falls on the cursor's place.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabEditing.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::body;
using tabtest::state;

TEST(TabMarks, Techniques) {
    struct Case {
        const char* beat;
        TabCursor cursor;
        std::optional<TabCursor> anchor;
        TabTechnique technique;
        const char* after;
    };
    // A selection covers whole beats, so strings 2 and 3 change although cursor and anchor are
    // both on string 1. If one selected note lacks the technique, all get it; only when all have
    // it is it removed. A new bend replaces the old one, and a cursor on a string without a note
    // changes nothing.
    const Case cases[] = {
        {"4 1:0 v 2:0 3:0",
         {0, 0, 1},
         TabCursor{0, 0, 1},
         TabTechnique::vibrato,
         "4  1:0 v 2:0 v 3:0 v"},
        {"4 1:0 v 2:0 v 3:0 v",
         {0, 0, 1},
         TabCursor{0, 0, 1},
         TabTechnique::vibrato,
         "4  1:0 2:0 3:0"},
        {"4 2:5 sl b\xC2\xBD", {0, 0, 2}, {}, TabTechnique::bendFull, "4  2:5 sl b1"},
        {"4 2:5 h tap", {0, 0, 2}, {}, TabTechnique::ghost, "4  2:5 h g tap"},
        {"4 2:5 h tap", {0, 0, 3}, {}, TabTechnique::ghost, "4  2:5 h tap"},
        {"4", {0, 0, 1}, {}, TabTechnique::dead, "4  "},
    };
    for (const auto& c : cases) {
        const TabState s = TabEditing::toggleTechnique(
            state(std::string("| 1\n") + c.beat, c.cursor, c.anchor), c.technique);
        EXPECT_EQ(body(s.part), std::string("| 1\n") + c.after + "\n") << c.beat;
        EXPECT_EQ(s.anchor, c.anchor);
    }
}

TEST(TabMarks, BendCycle) {
    TabState s = state("| 1\n4 3:7\n", {0, 0, 3});
    for (const char* expected : {"3:7 b\xC2\xBD", "3:7 b1", "3:7 br1", "3:7"}) {
        s = TabEditing::cycleBend(s);
        EXPECT_EQ(body(s.part), std::string("| 1\n4  ") + expected + "\n");
    }
    // The first note's b1 picks the next step, br1, and every selected note gets it whatever bend
    // it had. The vibrato stays.
    s = TabEditing::cycleBend(
        state("| 1\n4 3:7 b1 v\n4 2:5 b\xC2\xBD\n4 1:1\n", {0, 2, 1}, TabCursor{0, 0, 1}));
    EXPECT_EQ(body(s.part), "| 1\n4  3:7 br1 v\n4  2:5 br1\n4  1:1 br1\n");
    EXPECT_EQ(TabEditing::cycleBend(state("| 1\n4\n")), state("| 1\n4\n"));
    EXPECT_EQ(body(TabEditing::setBend(state("| 1\n4 3:7 b1\n", {0, 0, 3}), std::nullopt).part),
              "| 1\n4  3:7\n");
}

TEST(TabMarks, Effects) {
    // Only the second beat has lr, so the first toggle adds it to both and the second removes it
    // from both. Rests take effects too.
    TabState s = state("| 1\n4 pm 1:0\n4 lr\n", {0, 1, 1}, TabCursor{0, 0, 1});
    s = TabEditing::toggleEffect(s, TabBeatEffect::letRing);
    EXPECT_EQ(body(s.part), "| 1\n4  pm lr 1:0\n4  lr\n");
    s = TabEditing::toggleEffect(s, TabBeatEffect::letRing);
    EXPECT_EQ(body(s.part), "| 1\n4  pm 1:0\n4  \n");
    // Without a selection, the cursor's beat, rest or not.
    s = TabEditing::toggleEffect(state("| 1\n4\n"), TabBeatEffect::palmMute);
    EXPECT_EQ(body(s.part), "| 1\n4  pm\n");
}

TEST(TabMarks, ChordsAndSections) {
    TabState s = state("| 1\n4 1:0\n4\n", {0, 0, 1}, TabCursor{0, 1, 1});
    // Whitespace inside the chord name goes as well as that around it. Only the first beat, the
    // cursor's, gets the chord, although two are selected.
    s = TabEditing::setChord(s, "  C m 7\t/ G \n");
    EXPECT_EQ(body(s.part), "| 1\n4  chord=Cm7/G 1:0\n4  \n");
    EXPECT_EQ(body(TabEditing::setChord(s, "   ").part), "| 1\n4  1:0\n4  \n");
    EXPECT_EQ(body(TabEditing::setChord(s, std::nullopt).part), "| 1\n4  1:0\n4  \n");

    // A run of line breaks becomes one space and the ends are trimmed. The literals are split
    // before B and C because a hex escape would otherwise take those letters as further digits.
    const std::pair<const char*, std::optional<std::string>> sections[] = {
        {"Verse 1\n\n Chorus", "Verse 1  Chorus"},
        {"\tIntro  \r\n", "Intro"},
        {"A\xE2\x80\xA8"
         "B\xC2\x85"
         "C\vD",
         "A B C D"},
        {"", std::nullopt},
        {" \n \t", std::nullopt},
    };
    for (const auto& [text, section] : sections)
        EXPECT_EQ(TabEditing::setSection(s, text).part.measures[0].section, section) << text;
    EXPECT_FALSE(TabEditing::setSection(TabEditing::setSection(s, "A"), std::nullopt)
                     .part.measures[0]
                     .section);
}

TEST(TabMarks, Repeats) {
    const TabState s = state("| 1\n4\n| 2\n4\n", {1, 0, 1});
    EXPECT_TRUE(TabEditing::toggleRepeatStart(s).part.measures[1].repeatStart);
    EXPECT_EQ(TabEditing::toggleRepeatStart(TabEditing::toggleRepeatStart(s)), s);
    // Switching a repeat end on starts at 2 passes. setRepeatTimes holds its count within 2 to 8,
    // so 1 gives 2 and 12 gives 8.
    EXPECT_EQ(TabEditing::toggleRepeatEnd(s).part.measures[1].repeatEnd, 2);
    EXPECT_EQ(TabEditing::toggleRepeatEnd(TabEditing::toggleRepeatEnd(s)), s);
    EXPECT_EQ(TabEditing::setRepeatTimes(s, 1).part.measures[1].repeatEnd, 2);
    EXPECT_EQ(TabEditing::setRepeatTimes(s, 12).part.measures[1].repeatEnd, 8);
    EXPECT_EQ(TabEditing::setRepeatTimes(s, 5).part.measures[1].repeatEnd, 5);
    EXPECT_FALSE(TabEditing::setRepeatTimes(s, 5).part.measures[0].repeatEnd);
}
