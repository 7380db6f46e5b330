/*
 * Timed lyric lines and chord spans are turned into a sheet of rows, and those rows into a plain
 * text chord sheet. A row is either a lyric line whose words carry chord marks or an instrumental
 * passage with marks of its own, and a chord is placed by its start time. The first tests check
 * how rows are built, the next how a time finds its row or chord, and the rest how rows are
 * written above or between the lines of a lyric text. The last test runs the whole path from
 * timings to text.
 */
#include <gtest/gtest.h>

#include "core/follow/FollowChordSheet.h"
#include "core/follow/FollowSheet.h"

namespace cadrillo {
namespace {

using Mark = FollowSheet::ChordMark;

// The end is given by hand here instead of following from the last word, because the gap between
// two lines is measured from it.
LyricLineTiming line(const char* text, double start, double end, std::vector<double> words) {
    LyricLineTiming t;
    t.line = text;
    t.start = Seconds(start);
    t.end = Seconds(end);
    for (double w : words)
        t.words.emplace_back(w);
    t.heard.assign(t.words.size(), true);
    return t;
}

ChordSpan chord(const char* name, double start, double end) {
    return {Seconds(start), Seconds(end), name, std::nullopt, false};
}

// A row of the other kind or an index past the end throws, so a wrong sheet fails the test at this
// point. The reference points into the sheet, which therefore has to outlive it.
const FollowSheet::Line& lineRow(const FollowSheet& sheet, std::size_t row) {
    return std::get<FollowSheet::Line>(sheet.rows.at(row));
}

const FollowSheet::Instrumental& instrumentalRow(const FollowSheet& sheet, std::size_t row) {
    return std::get<FollowSheet::Instrumental>(sheet.rows.at(row));
}

// Two lines 5-8 and 13-16, with a 5 s gap between them.
std::vector<LyricLineTiming> twoLines() {
    return {line("one two three", 5, 8, {5, 6, 7}), line("four five six", 13, 16, {13, 14, 15})};
}

TEST(FollowSheet, InstrumentalRowsWithoutLines) {
    EXPECT_TRUE(FollowSheet({}, {}).rows.empty());
    std::vector<ChordSpan> spans;
    for (int i = 0; i < 10; ++i)
        spans.push_back(chord("C", 2.0 * i, 2.0 * i + 2));
    const FollowSheet sheet({}, spans);
    // Ten chords of 2 s fill 20 s. A row takes at most eight of them, so the first covers 0 to 16
    // and the second holds the remaining two, 16 to 20.
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(instrumentalRow(sheet, 0).start, Seconds(0));
    EXPECT_EQ(instrumentalRow(sheet, 0).end, Seconds(16));
    EXPECT_EQ(instrumentalRow(sheet, 0).chords.size(), 8u);
    EXPECT_EQ(instrumentalRow(sheet, 1).start, Seconds(16));
    EXPECT_EQ(instrumentalRow(sheet, 1).end, Seconds(20));
    EXPECT_EQ(instrumentalRow(sheet, 1).chords.size(), 2u);
}

TEST(FollowSheet, PlacesEachChordOnceByItsStart) {
    // Empty gaps make no rows.
    FollowSheet sheet(twoLines(), {});
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(lineRow(sheet, 0).index, 0u);
    EXPECT_EQ(lineRow(sheet, 1).words.size(), 3u);

    // The row count tells the two outcomes apart: two rows when the chord joined a lyric line,
    // three when it opened a passage in the gap.
    struct Case {
        const char* name;
        double at;
        std::size_t row, word;  // where the mark lands
        std::size_t rows;
    };
    const Case cases[] = {
        {"in the gap before line 1", 10, 1, 0, 3},
        {"inside line 0's half-second grace, on its word in progress", 8.4, 0, 2, 2},
        {"within a second of line 1, even with a gap before it", 12.2, 1, 0, 2},
        {"inside line 0, on the last word started", 6.5, 0, 1, 2},
        {"before every word of line 0 but inside it", 5, 0, 0, 2},
    };
    for (const auto& c : cases) {
        sheet = FollowSheet(twoLines(), {chord("G", c.at, c.at + 1)});
        ASSERT_EQ(sheet.rows.size(), c.rows) << c.name;
        // Here the expected row and word are not used. The passage covers the whole gap from 8 to
        // 13, not just the chord's own second.
        if (c.rows == 3) {
            // line 0, the gap before line 1 with the mark, line 1
            EXPECT_TRUE(std::holds_alternative<FollowSheet::Line>(sheet.rows[0])) << c.name;
            const auto& gap = instrumentalRow(sheet, 1);
            EXPECT_EQ(gap.start, Seconds(8)) << c.name;
            EXPECT_EQ(gap.end, Seconds(13)) << c.name;
            EXPECT_EQ(gap.chords, (std::vector<Mark>{Mark{"G", Seconds(c.at)}})) << c.name;
            continue;
        }
        const auto& words = lineRow(sheet, c.row).words;
        // Comparing the complete list of marks also catches a chord that was put on the word
        // twice.
        EXPECT_EQ(words[c.word].chords, (std::vector<Mark>{Mark{"G", Seconds(c.at)}})) << c.name;
    }
}

TEST(FollowSheet, ChordsWithoutAGapGoToTheNearestLine) {
    // Lines 2 s apart: no gap. A chord 1.3 s before line 1 goes to its first word.
    const std::vector<LyricLineTiming> lines{line("a b", 0, 4, {0, 2}), line("c d", 6, 9, {6, 8})};
    FollowSheet sheet(lines, {chord("G", 4.7, 5)});
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(lineRow(sheet, 1).words[0].chords.size(), 1u);
    // After the last line with a tail shorter than 4 s: the last word of the last line.
    sheet = FollowSheet(lines, {chord("F", 9.6, 11)});
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(lineRow(sheet, 1).words[1].chords.size(), 1u);
    // A long tail makes an instrumental row after the last line.
    sheet = FollowSheet(lines, {chord("F", 9.6, 14)});
    // The tail is measured from the end of the last line at 9 to the end of the last chord. Ending
    // at 11 gives 2 s and no row, ending at 14 gives 5 s and a row.
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(instrumentalRow(sheet, 2).start, Seconds(9));
    EXPECT_EQ(instrumentalRow(sheet, 2).end, Seconds(14));
    // A line with five words and three times shows three words.
    sheet = FollowSheet({line("a b c d e", 0, 3, {0, 1, 2})}, {});
    EXPECT_EQ(lineRow(sheet, 0).words.size(), 3u);
    EXPECT_EQ(lineRow(sheet, 0).words[2].text, "c");
}

TEST(FollowSheet, LookUps) {
    // The chord at 10 opens a passage, so the rows start at 5, 8 and 13.
    const FollowSheet sheet(twoLines(), {chord("G", 10, 11)});
    // The row found is the last one that has started. Before the first start there is none,
    // exactly on a start the new row already counts, and long after the end the last row stays
    // current.
    EXPECT_FALSE(FollowSheet::rowIndex(sheet.rows, Seconds(4.9)));
    EXPECT_EQ(FollowSheet::rowIndex(sheet.rows, Seconds(5)), 0u);
    EXPECT_EQ(FollowSheet::rowIndex(sheet.rows, Seconds(8)), 1u);
    EXPECT_EQ(FollowSheet::rowIndex(sheet.rows, Seconds(100)), 2u);
    EXPECT_FALSE(FollowSheet::rowIndex({}, Seconds(1)));

    // The first two spans overlap from 1 to 2 so that the look-up has to choose.
    const std::vector<ChordSpan> spans{chord("C", 0, 2), chord("G", 1, 3), chord("D", 4, 5)};
    // In the overlap the span that started later wins.
    EXPECT_EQ(FollowSheet::chordAt(spans, Seconds(1.5))->chord, "G");
    EXPECT_EQ(FollowSheet::chordAt(spans, Seconds(0.5))->chord, "C");
    // A span's end is not part of it: G stops at 3 and D has not begun.
    EXPECT_FALSE(FollowSheet::chordAt(spans, Seconds(3)));
    // The next chord has to start strictly later than the given time. G starts at exactly 1, so it
    // is skipped and D is the answer.
    EXPECT_EQ(FollowSheet::nextChord(spans, Seconds(1))->chord, "D");
    EXPECT_EQ(FollowSheet::nextChord(spans, Seconds(0.5))->chord, "G");
    EXPECT_FALSE(FollowSheet::nextChord(spans, Seconds(4)));

    // Lyric lines count as content even with the last argument true. Chord spans alone count just
    // when it is false.
    EXPECT_TRUE(FollowSheet::hasContent(twoLines(), {}, true));
    EXPECT_FALSE(FollowSheet::hasContent({}, spans, true));
    EXPECT_TRUE(FollowSheet::hasContent({}, spans, false));
    EXPECT_FALSE(FollowSheet::hasContent({}, {}, false));
}

// Times are left at 0 here because the text expected from these rows depends on words, marks and
// row order.
FollowSheet::Word word(const char* text, std::vector<const char*> chords) {
    FollowSheet::Word w{text, Seconds(0), {}};
    for (const char* c : chords)
        w.chords.push_back({c, Seconds(0)});
    return w;
}

// The index counts lyric lines of the text. Headings and blank lines are not numbered, so in the
// CR LF case below "three" has index 2 although a blank line precedes it.
FollowSheet::Row lyricRow(std::size_t index, std::vector<FollowSheet::Word> words) {
    return FollowSheet::Line{index, Seconds(0), Seconds(0), std::move(words)};
}

FollowSheet::Row passage(std::vector<const char*> chords) {
    FollowSheet::Instrumental row;
    for (const char* c : chords)
        row.chords.push_back({c, Seconds(0)});
    return row;
}

TEST(FollowChordSheet, ChordLines) {
    // "close" begins at column 8, so D is written there, with seven spaces after the G.
    EXPECT_EQ(FollowChordSheet::chordLine(
                  "Hold me close", {word("Hold", {"G"}), word("me", {}), word("close", {"D"})}),
              "G       D");
    EXPECT_EQ(FollowChordSheet::chordLine("Hold me close", {word("Hold", {"G", "D"})}), "G D");
    // Cmaj7 fills columns 0 to 4, but "b" sits at column 2. The second chord is pushed right to
    // column 6, one space after the first, instead of overwriting it.
    EXPECT_EQ(FollowChordSheet::chordLine("a b c", {word("a", {"Cmaj7"}), word("b", {"D"})}),
              "Cmaj7 D");
    // No marks gives no value rather than an empty string, which lets the caller leave the line
    // out.
    EXPECT_EQ(FollowChordSheet::chordLine("a b", {word("a", {}), word("b", {})}), std::nullopt);
    // Words past the text's words are ignored; columns count characters.
    EXPECT_EQ(FollowChordSheet::chordLine("\u00e9t\u00e9 ici",
                                          {word("", {}), word("", {"B\u266d"}), word("", {"C"})}),
              "    B\u266d");
    // The combining mark shares a column with its letter, so "x" is at column 6 although seven
    // code points come before it.
    EXPECT_EQ(FollowChordSheet::chordLine("na\u0308ive x", {word("", {"A", "B"}), word("", {"C"})}),
              "A B   C");
    EXPECT_EQ(FollowChordSheet::wordStarts("  a  bc d"), (std::vector<std::size_t>{2, 5, 8}));
}

TEST(FollowChordSheet, MergesChordsIntoTheLyrics) {
    struct Case {
        const char* name;
        const char* lyrics;
        std::vector<FollowSheet::Row> rows;
        const char* sheet;
    };
    // A passage is named by its place among the lyric rows: before the first is the intro, between
    // two an instrumental, after the last the outro. Passages next to each other become lines of
    // one block. Without a lyric row there is no such place, so the block goes after the text
    // without a label. Text output ends in one line break, and empty input stays empty.
    const Case cases[] = {
        {"the chord line over the words",
         "Hold me close\n",
         {lyricRow(0, {word("Hold", {"G"}), word("me", {}), word("close", {"D"})})},
         "G       D\nHold me close\n"},
        {"a line without marks has no chord line",
         "one\ntwo\n",
         {lyricRow(0, {word("one", {"C"})}), lyricRow(1, {word("two", {})})},
         "C\none\ntwo\n"},
        {"intro, instrumental and outro blocks",
         "first line\nsecond line",
         {passage({"C", "G"}), passage({"Am"}), lyricRow(0, {word("first", {"F"})}),
          passage({"D", "E"}), lyricRow(1, {}), passage({"C"})},
         "[Intro]\nC G\nAm\n\nF\nfirst line\n\n[Instrumental]\nD E\n\nsecond line\n\n[Outro]\nC\n"},
        {"passages only: one block without a label after the text",
         "la la\n",
         {passage({"C"}), passage({"G", "D"})},
         "la la\n\nC\nG D\n"},
        {"headings pass through and keep their place in the numbering",
         "[Chorus]\nHello there\n  (Bridge)  \nMore words",
         {lyricRow(0, {word("Hello", {"C"})}), lyricRow(1, {word("More", {"G"})})},
         "[Chorus]\nC\nHello there\n(Bridge)\nG\nMore words\n"},
        {"empty lines collapse, lead and tail go, lines are trimmed",
         "\n\n  one  \n\n\n\ttwo\n\n\n",
         {},
         "one\n\ntwo\n"},
        {"CR LF is one line break",
         "one\r\ntwo\r\n\r\nthree\r\n",
         {lyricRow(2, {word("three", {"Am"})})},
         "one\ntwo\n\nAm\nthree\n"},
        {"nothing at all", "\n \n", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FollowChordSheet::merge(c.lyrics, c.rows), c.sheet) << c.name;
}

TEST(FollowChordSheet, WritesAFollowedTake) {
    // The follow sheet of a take straight into a chord sheet.
    const std::vector<LyricLineTiming> lines{line("Hold me close", 10, 12, {10, 10.6, 11.2})};
    // C from 0 lies well before the line at 10 and becomes the intro. G at 10 and D at 11.2 fall
    // on "Hold" and "close". The last chord ends 12 s after the line, long enough for a row of its
    // own.
    const FollowSheet sheet(
        lines, {chord("C", 0, 10), chord("G", 10, 11.2), chord("D", 11.2, 14), chord("C", 20, 24)});
    // The intro goes directly before the first lyric line, so it ends up below the heading that
    // was already there.
    EXPECT_EQ(FollowChordSheet::merge("[Verse]\nHold me close\n", sheet.rows),
              "[Verse]\n\n[Intro]\nC\n\nG       D\nHold me close\n\n[Outro]\nC\n");
}

}  // namespace
}  // namespace cadrillo
