/*
 * Checks the plain text drawing of a tab: a title line with tuning and capo, then blocks with one
 * line per string, the highest on top. The number passed to the drawing call is how many measures
 * share a block.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabText.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::tab;

TEST(TabText, OneMeasure) {
    TabPart part = tab("| 1\nsection: Intro\nrepeat: start\n4 chord=E pm 1:0 v\n4 2:1 1:12 h\n2\n");
    part.title = "Riff";
    // A beat takes its widest fret number plus four dashes per quarter note: 5 columns, 6 for the
    // two-digit 12, and 9 for the empty half note, 20 in all.
    EXPECT_EQ(TabText::text(part, 4),
              "Riff (E A D G B E, capo 0)\n"
              "e|0----12-------------|\n"
              "B|-----1--------------|\n"
              "G|--------------------|\n"
              "D|--------------------|\n"
              "A|--------------------|\n"
              "E|--------------------|\n"
              "\n");
}

TEST(TabText, TiesAndShortBeats) {
    const TabPart part =
        tab("| 1\n4 1:3\n4 1:3 tie\n16 1:1\n32 1:1\n64 1:1\n8t 1:1\n4t 1:1\n4. 1:1\n1\n");
    // The tied note shows as dashes. Fractions of a dash are dropped, but one dash stays: the
    // triplet quarter's 2.67 gives 2, the 64th's 0.25 gives 1.
    const auto lines = TabText::text(part, 4);
    EXPECT_NE(lines.find("e|3---------1-1-1-1-1--1-----------------------|\n"), std::string::npos)
        << lines;
}

TEST(TabText, SystemsAndLabels) {
    TabPart part = tab("| 1\n4 1:0\n");
    part.measures.resize(10, part.measures[0]);
    const std::string ten = TabText::text(part, 4);
    // Title, then three systems of 6 lines and an empty line each.
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 1 + 3 * 7);
    EXPECT_NE(ten.find("e|0----|0----|0----|0----|\n"), std::string::npos);
    EXPECT_NE(ten.find("\ne|0----|0----|\n"), std::string::npos);
    // Zero measures per system is taken as one.
    EXPECT_EQ(TabText::text(part, 0), TabText::text(part, 1));

    // The strings are given from low to high, and C# widens the label column for all lines.
    part.setTuning(Tuning{{37, 45, 50, 55, 59, 64}});
    part.setCapo(2);
    part.measures.resize(1);
    part.title = "T";
    EXPECT_EQ(TabText::text(part, 4),
              "T (C# A D G B E, capo 2)\ne |0----|\nB |-----|\nG |-----|\nD |-----|\nA |-----|\n"
              "C#|-----|\n\n");

    part.measures.clear();
    EXPECT_EQ(TabText::text(part, 4), "T (C# A D G B E, capo 2)\n");
}
