/*
 * Pins how lyric text is cut into sung lines, which lines count as section headings, and how a
 * line splits into words. Headings are left out of the sung lines, so a change to heading
 * recognition also changes which lines remain.
 */
#include <gtest/gtest.h>

#include "core/theory/LyricText.h"

namespace cadrillo {
namespace {

TEST(LyricText, LyricLinesDropHeadingsAndEmptyLines) {
    EXPECT_EQ(LyricText::lyricLines("[Verse 1]\nHello world\n\n[Chorus]\nLa la la"),
              (std::vector<std::string>{"Hello world", "La la la"}));
    // Unicode line and paragraph separators, U+0085 and the vertical tab end lines too. The
    // literal is closed after \x0B because the f of "five" is a hex digit and would join the
    // escape.
    EXPECT_EQ(LyricText::lyricLines("  one \t\r\ntwo\u2028three\u0085four\x0B"
                                    "five\u2029\u00A0six\u3000"),
              (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
    EXPECT_EQ(LyricText::lyricLines("Chorus x2\n(Bridge)\nOutro:"),
              (std::vector<std::string>{"Chorus x2"}));
    EXPECT_TRUE(LyricText::lyricLines("").empty());
    EXPECT_TRUE(LyricText::lyricLines("\n \n\t").empty());
    EXPECT_EQ(LyricText::lyricLines("Mixed CASE stays"),
              (std::vector<std::string>{"Mixed CASE stays"}));
}

TEST(LyricText, SectionHeadings) {
    // Letter case, brackets and inner padding do not matter, and the number may use non-ASCII
    // digits such as U+0662.
    for (const char* heading : {"[Chorus]", "Verse 2:", "(Bridge)", "Pre-Chorus 1", "INTRO",
                                "  [ middle 8 ] ", "Verse \u0662", "Tag:", "prechorus"})
        EXPECT_TRUE(LyricText::isSectionHeading(heading)) << heading;
    // Text after the name or number makes it a sung line; a number alone names no section.
    for (const char* line : {"Chorus x2", "Chorus of birds", "Verse 2b", "", "[]", "2"})
        EXPECT_FALSE(LyricText::isSectionHeading(line)) << line;
}

TEST(LyricText, WordsSplitAtAnyWhiteSpace) {
    // Apostrophes and hyphens do not split a word, but a no-break space does.
    EXPECT_EQ(LyricText::words("  don't\tstop\u00A0me-now\n "),
              (std::vector<std::string>{"don't", "stop", "me-now"}));
    EXPECT_TRUE(LyricText::words(" \u2028 ").empty());
}

}  // namespace
}  // namespace cadrillo
