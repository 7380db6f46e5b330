/*
 * Checks how text turns into a ChordSheet: which words count as chords and where they stand, how
 * lines are split, and which headings open a section. Most tests flatten a sheet's chords through
 * chordsOf into Seen records, so one comparison covers symbol, line, column and length. Section
 * tests work with chord indices, which run on over the whole sheet and do not restart on a new
 * line.
 */
#include <gtest/gtest.h>

#include "core/theory/ChordSheet.h"

using namespace cadrillo;

namespace {

struct Seen {
    std::string chord;
    // Lines and columns count from zero, and columns count characters, not bytes: in "été Am G C"
    // the Am sits at 4, not at 6.
    int line;
    int column;
    // Measures the text taken up, not the printed symbol: "Am7(b5)" covers 6 characters, its
    // closing bracket left out, and prints as the five characters Am7b5.
    int length;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.chord << "@" << s.line << ":" << s.column << "+" << s.length;
}

std::vector<Seen> chordsOf(const ChordSheet& sheet) {
    std::vector<Seen> out;
    for (const auto& c : sheet.chords)
        out.push_back({c.symbol.description(), c.line, c.column, c.length});
    return out;
}

std::vector<Seen> chordsOf(std::string_view text) {
    return chordsOf(ChordSheet(text));
}

}  // namespace

TEST(ChordSheet, ChordLinesAndLyricLines) {
    struct Case {
        const char* line;
        std::vector<Seen> chords;
    };
    // "Am G the end" passes as a chord line with two chords in four words, while "A man" fails
    // with one in two. N.C. and x2 do not count against a line, so one Am is enough beside them.
    // "Am7 (b5)" splits at the space and fails.
    const Case cases[] = {
        {"Am   F   C   G", {{"Am", 0, 0, 2}, {"F", 0, 5, 1}, {"C", 0, 9, 1}, {"G", 0, 13, 1}}},
        {"| Am | G | C / F |", {{"Am", 0, 2, 2}, {"G", 0, 7, 1}, {"C", 0, 11, 1}, {"F", 0, 15, 1}}},
        {"[Am] (G) C,", {{"Am", 0, 1, 2}, {"G", 0, 6, 1}, {"C", 0, 9, 1}}},
        {"Am G the end", {{"Am", 0, 0, 2}, {"G", 0, 3, 1}}},
        {"A day in the life", {}},
        {"A man", {}},
        {"N.C.   Am   x2", {{"Am", 0, 7, 2}}},
        {"Cmaj7.", {{"Cmaj7", 0, 0, 5}}},
        {"(Am)", {{"Am", 0, 1, 2}}},
        {"Am7 (b5)", {}},
        {"Am7(b5)", {{"Am7b5", 0, 0, 6}}},
        {"Am:", {}},
        {"[C]", {{"C", 0, 1, 1}}},
        {"[]", {}},
        {"||: G  D :||  Em\u2013C", {{"G", 0, 4, 1}, {"D", 0, 7, 1}}},
        {"G\tD\u00A0Em", {{"G", 0, 0, 1}, {"D", 0, 2, 1}, {"Em", 0, 4, 2}}},
        {"\u00E9t\u00E9 Am G C", {{"Am", 0, 4, 2}, {"G", 0, 7, 1}, {"C", 0, 9, 1}}},
        {"Bb\u266D", {{"Bb\u266D", 0, 0, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chordsOf(c.line), c.chords) << c.line;
}

TEST(ChordSheet, MalformedBytesAreWordsLikeAnyOther) {
    // Each stray byte takes one column, which puts Am at 3. The cut-off byte glued to the C on the
    // second line keeps it from being a chord.
    const ChordSheet sheet("\xff\xfe Am G\nC\xc3\n\xe2\x99");
    EXPECT_EQ(chordsOf(sheet), (std::vector<Seen>{{"Am", 0, 3, 2}, {"G", 0, 6, 1}}));
    EXPECT_EQ(sheet.lines.size(), 3u);
    EXPECT_FALSE(ChordSymbol::parse("C\xff"));
    EXPECT_FALSE(PitchClass::parse("\xe2\x99"));
}

TEST(ChordSheet, LinesKeepTheirPlaces) {
    const ChordSheet sheet("Am F\r\n\r\n  \t\nC\rG\nlast\n");
    // A carriage return is dropped only before a line feed, so "C\rG" stays one line. The closing
    // line feed adds an empty last line.
    EXPECT_EQ(sheet.lines, (std::vector<std::string>{"Am F", "", "  \t", "C\rG", "last", ""}));
    EXPECT_TRUE(sheet.isOrdered);
    EXPECT_EQ(ChordSheet("").lines, std::vector<std::string>{""});
    EXPECT_TRUE(ChordSheet("").chords.empty());
    EXPECT_EQ(ChordSheet("Am F\r\nC\r\n").lines, ChordSheet("Am F\nC\n").lines);
    EXPECT_EQ(chordsOf("\n\nAm\n"), (std::vector<Seen>{{"Am", 2, 0, 2}}));
}

TEST(ChordSheet, Sections) {
    const char* text =
        "[Intro]\n"            // 0
        "Verse 1 (soft):\n"    // 1
        "Am F C G\n"           // 2
        "Chorus: Am F C G\n"   // 3
        "[Chorus 2]\n"         // 4
        "[Guitar solo]\n"      // 5
        "Intro: | Am | G |\n"  // 6
        "Bridge 2 \u00D73\n"   // 7
        "[x]\n"                // 8
        "Outro\n";             // 9
    const ChordSheet sheet(text);
    // Each entry holds a name, the heading's line and the number of chords before it. "Chorus: Am
    // F C G" opens a section and carries chords too, so it starts at 4. Bridge, x and Outro start
    // at 10, the chord count, as no chord follows them.
    const std::vector<ChordSheet::Section> expected{{"Intro", 0, 0},
                                                    {"Verse 1 (soft)", 1, 0},
                                                    {"Chorus", 3, 4},
                                                    {"Chorus 2", 4, 8},
                                                    {"Guitar solo", 5, 8},
                                                    {"Intro", 6, 8},
                                                    {"Bridge 2 \u00D73", 7, 10},
                                                    {"x", 8, 10},
                                                    {"Outro", 9, 10}};
    EXPECT_EQ(sheet.sections, expected);
    EXPECT_EQ(chordsOf(sheet), (std::vector<Seen>{{"Am", 2, 0, 2},
                                                  {"F", 2, 3, 1},
                                                  {"C", 2, 5, 1},
                                                  {"G", 2, 7, 1},
                                                  {"Am", 3, 8, 2},
                                                  {"F", 3, 11, 1},
                                                  {"C", 3, 13, 1},
                                                  {"G", 3, 15, 1},
                                                  {"Am", 6, 9, 2},
                                                  {"G", 6, 14, 1}}));
    EXPECT_EQ(ChordSheet("[ Pre-Chorus ]\nC").sections.front().name, "Pre-Chorus");
    EXPECT_EQ(ChordSheet("  chorus x2  ").sections.front().name, "chorus x2");
}

TEST(ChordSheet, SectionOfAChord) {
    // The chords are C 0, G 1, Am 2, F 3 and D 4. Chorus is empty, so it shares first chord 4 with
    // Bridge, and the later heading wins.
    const ChordSheet sheet("C G\n[Verse]\nAm F\nChorus:\n[Bridge]\nD\n");
    EXPECT_EQ(sheet.sections.size(), 3u);
    EXPECT_FALSE(sheet.section(0));
    EXPECT_FALSE(sheet.section(1));
    EXPECT_EQ(sheet.section(2)->name, "Verse");
    EXPECT_EQ(sheet.section(3)->name, "Verse");
    EXPECT_EQ(sheet.sections[1].firstChord, sheet.sections[2].firstChord);
    EXPECT_EQ(sheet.section(4)->name, "Bridge");
    EXPECT_EQ(ChordSheet("C\n[End]").sections.front().firstChord, 1);
}

TEST(ChordSheet, HeadingTest) {
    for (const char* yes :
         {"Verse", "VERSE 2", "Chorus x2", "Pre-Chorus", "Middle 8", "Bridge 2 \u00D73",
          "  intro  ", "prechorus", "Instrumental X4", "tag 12", "Middle"})
        EXPECT_TRUE(ChordSheet::isSectionHeading(yes)) << yes;
    // The colon is not part of the bare heading tested here, although "Chorus:" opens a section in
    // a sheet. "Versed" shows that whole words are compared.
    for (const char* no :
         {"Verse 1:", "Guitar solo", "Chorus (soft)", "2", "", "x2", "Versed", "Chorus x"})
        EXPECT_FALSE(ChordSheet::isSectionHeading(no)) << no;
    EXPECT_EQ(ChordSheet::sectionWords().size(), 18u);
}

TEST(ChordSheet, FromSymbols) {
    const auto sheet =
        ChordSheet::fromSymbols({*ChordSymbol::parse("C"), *ChordSymbol::parse("B\u266Dmaj7"),
                                 *ChordSymbol::parse("D/F#")});
    EXPECT_FALSE(sheet.isOrdered);
    EXPECT_TRUE(sheet.lines.empty());
    EXPECT_TRUE(sheet.sections.empty());
    // Each symbol gets its own line number although lines is empty, so these numbers must not be
    // used to index lines. The length is that of the printed name.
    EXPECT_EQ(chordsOf(sheet),
              (std::vector<Seen>{{"C", 0, 0, 1}, {"B\u266Dmaj7", 1, 0, 6}, {"D/F#", 2, 0, 4}}));
}
