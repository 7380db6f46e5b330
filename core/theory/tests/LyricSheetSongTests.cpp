/*
 * Checks how a song's metadata and its text sources become the title, byline, details, chord
 * diagrams and typed lines of a sheet. Several tests call LyricSheetSong::make with metadata from
 * one shared helper and a Source in which just the fields under test are set, so the remaining
 * fields keep their defaults. The normalizing and line-building functions are also called
 * directly, since column positions and blank lines are easier to pin there. The last test hands a
 * made song on to LyricSheetLayout::paginate, so a change in either stage can move its expected
 * coordinates.
 */
#include <gtest/gtest.h>

#include "core/theory/LyricSheetLayout.h"
#include "core/theory/LyricSheetSong.h"

using namespace cadrillo;
using L = LyricSheetLine;

namespace {

// An absent bpm leaves the field as SongMeta constructs it, while the key is stored as given, so
// nullopt and an empty string reach make as two distinct inputs.
SongMeta meta(std::optional<std::int64_t> bpm, std::optional<std::string> key,
              TimeSignature meter = {4, 4}) {
    SongMeta song;
    song.title = "Harbour Lights";
    if (bpm) song.bpm = MeterBPM(*bpm);
    song.key = std::move(key);
    song.timeSignature = meter;
    return song;
}

}  // namespace

TEST(LyricSheetSong, BylineAndDetails) {
    struct Case {
        std::optional<std::int64_t> bpm;
        std::optional<std::string> key;
        TimeSignature meter;
        const char* details;
    };
    // A 4/4 meter is dropped when it would stand alone, but is written once a key or tempo
    // precedes it: no key gives "", F#m gives "F#m · 4/4". A 3/4 meter is shown even by itself. An
    // empty key counts as no key, so it leaves no stray separator.
    const Case cases[] = {
        {96, "Am", {4, 4}, "96 BPM \u00B7 Am \u00B7 4/4"},
        {std::nullopt, std::nullopt, {3, 4}, "3/4"},
        {std::nullopt, std::nullopt, {4, 4}, ""},
        {std::nullopt, "", {4, 4}, ""},
        {120, std::nullopt, {6, 8}, "120 BPM \u00B7 6/8"},
        {std::nullopt, "F#m", {4, 4}, "F#m \u00B7 4/4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LyricSheetSong::make(meta(c.bpm, c.key, c.meter), {}).details, c.details)
            << c.details;

    struct Titles {
        std::string project;
        std::optional<std::string> album;
        const char* byline;
    };
    // The separator appears when both parts have text; a missing or empty album and an empty
    // project leave none behind. Upper-casing works on whole text rather than letter by letter:
    // the six characters of "Straße" become the seven of "STRASSE".
    const Titles titles[] = {
        {"Summer Demos", "Live", "SUMMER DEMOS \u00B7 LIVE"},
        {"Summer Demos", std::nullopt, "SUMMER DEMOS"},
        {"", std::nullopt, ""},
        {"", "Live", "LIVE"},
        {"Straße", "", "STRASSE"},
    };
    for (const auto& t : titles) {
        LyricSheetSong::Source source;
        source.projectTitle = t.project;
        source.albumTitle = t.album;
        const auto song = LyricSheetSong::make(meta(std::nullopt, std::nullopt), source);
        EXPECT_EQ(song.byline, t.byline);
        EXPECT_EQ(song.title, "Harbour Lights");
    }
}

TEST(LyricSheetSong, DiagramsOnlyForPlayedShapesNamedOnce) {
    LyricSheetSong::Source source;
    source.lyrics = "la";
    // A name is taken by its first usable shape. The second G is dropped as a duplicate, but the
    // all-muted Am does not claim its name, so the later x02210 still gets in. D has no shape at
    // all, which leaves two diagrams from five entries.
    source.chordShapes = {{"G", ChordShape::parse("320003")},
                          {"Am", ChordShape::parse("xxxxxx")},
                          {"D", std::nullopt},
                          {"G", ChordShape::parse("355433")},
                          {"Am", ChordShape::parse("x02210")}};
    auto song = LyricSheetSong::make(meta(std::nullopt, std::nullopt), source);
    EXPECT_EQ(song.shapes,
              (std::vector<LyricSheetSong::Shape>{{"G", *ChordShape::parse("320003")},
                                                  {"Am", *ChordShape::parse("x02210")}}));
    // Turning chords off removes the diagrams and also passes over the chord sheet, although it
    // has text, in favour of the plain lyrics.
    source.withChords = false;
    source.chordSheet = "G\nwords";
    song = LyricSheetSong::make(meta(std::nullopt, std::nullopt), source);
    EXPECT_TRUE(song.shapes.empty());
    EXPECT_EQ(song.lines, (std::vector<L>{L::words("la")}));
}

TEST(LyricSheetSong, Normalizing) {
    // Tabs advance to the next multiple of four columns: four blanks from column 0, two from
    // column 2, and a full four from column 4.
    EXPECT_EQ(LyricSheetSong::normalizedLine("\tx"), "    x");
    EXPECT_EQ(LyricSheetSong::normalizedLine("ab\tx"), "ab  x");
    EXPECT_EQ(LyricSheetSong::normalizedLine("abcd\tx"), "abcd    x");
    // The é takes two bytes but one column, so three blanks follow; counting bytes would give two
    // and shift chords off their words.
    EXPECT_EQ(LyricSheetSong::normalizedLine("é\tx"), "é   x");  // columns count characters
    EXPECT_EQ(LyricSheetSong::normalizedLine("a\u00A0b \t\r"), "a b");
    // Trailing blanks and carriage returns go, but leading blanks stay, because a chord's column
    // says which word it stands over.
    EXPECT_EQ(LyricSheetSong::normalizedLine("  G   C  \r"), "  G   C");
    EXPECT_EQ(LyricSheetSong::normalizedLine("a\r\r"), "a");
    // Each piece comes out normalized, as the expanded tab shows, and a final newline yields an
    // empty last line.
    EXPECT_EQ(LyricSheetSong::splitLines("a\r\n\tb\n"),
              (std::vector<std::string>{"a", "    b", ""}));
}

TEST(LyricSheetSong, LinesFromLyrics) {
    // Blank lines at both ends vanish, and the three in the middle, two of them holding white
    // space, collapse into one. Indentation of sung lines is kept.
    EXPECT_EQ(
        LyricSheetSong::linesFromLyrics("\n\nFirst verse\n  indented\n\n \n\t\nSecond verse\n\n"),
        (std::vector<L>{L::words("First verse"), L::words("  indented"), L::blank(),
                        L::words("Second verse")}));
    EXPECT_TRUE(LyricSheetSong::linesFromLyrics("").empty());
    EXPECT_TRUE(LyricSheetSong::linesFromLyrics(" \n\u00A0\n").empty());
}

TEST(LyricSheetSong, LinesFromChordSheet) {
    // Covers bracketed and colon headings, and a heading with chords on the same line, which is
    // split in two. "A day in the life" opens with a chord letter yet must stay words.
    const std::string sheet =
        "[Verse 1]\n"
        "G       C\n"
        "Walking down\n"
        "\n"
        "\n"
        "Intro: G C D\n"
        "Chorus:\n"
        "Am   F\n"
        "A day in the life\n";
    // The two empty lines become one blank, and a blank also parts the Intro chords from the
    // Chorus heading although the text has no empty line there.
    EXPECT_EQ(
        LyricSheetSong::linesFromChordSheet(sheet),
        (std::vector<L>{L::section("Verse 1"), L::chords("G       C"), L::words("Walking down"),
                        L::blank(), L::section("Intro"), L::chords("G C D"), L::blank(),
                        L::section("Chorus"), L::chords("Am   F"), L::words("A day in the life")}));
    EXPECT_EQ(LyricSheetSong::linesFromChordSheet("Intro:\nla"),
              (std::vector<L>{L::section("Intro"), L::words("la")}));
}

TEST(LyricSheetSong, ChordSheetOrLyrics) {
    LyricSheetSong::Source source;
    source.lyrics = "just words";
    // A chord sheet of nothing but white space counts as absent, so the lyrics are used; once it
    // has content it wins over them.
    source.chordSheet = " \n\t\n";
    EXPECT_EQ(LyricSheetSong::make(meta(std::nullopt, std::nullopt), source).lines,
              (std::vector<L>{L::words("just words")}));
    source.chordSheet = "C\nsung words";
    EXPECT_EQ(LyricSheetSong::make(meta(std::nullopt, std::nullopt), source).lines,
              (std::vector<L>{L::chords("C"), L::words("sung words")}));
    source.withChords = false;
    EXPECT_EQ(LyricSheetSong::make(meta(std::nullopt, std::nullopt), source).lines,
              (std::vector<L>{L::words("just words")}));
}

TEST(LyricSheetSong, SongTextsLaidOut) {
    LyricSheetSong::Source source;
    source.chordSheet = "Chorus: Am F\nG   C\nsing it\n";
    source.chordShapes = {{"Am", ChordShape::parse("x02210")}};
    const auto song = LyricSheetSong::make(meta(90, "C"), source);
    const auto pages = LyricSheetLayout::paginate({song});
    ASSERT_EQ(pages.size(), 1u);
    using LyricSheetLayout::Item;
    using LyricSheetLayout::Kind;
    // Heights tell the two chord lines apart: "Am F" has no words under it and takes 14.5 points,
    // while "G   C" takes 13 and touches its words at 463. The 10 points between 486 and 476 equal
    // one blank line.
    EXPECT_EQ(pages[0].items, (std::vector<Item>{{Kind::header(0), 738, 640},
                                                 {Kind::rule(), 630, 628.5},
                                                 {Kind::diagrams(0, 1), 610.5, 526.5},
                                                 {Kind::section("Chorus"), 526.5, 500.5},
                                                 {Kind::chords("Am F"), 500.5, 486},
                                                 {Kind::chords("G   C"), 476, 463},
                                                 {Kind::words("sing it"), 463, 448.5}}));
}
