/*
 * Pins the song search from single texts up to a whole library: finding a query in a text, cutting
 * a snippet around the match, searching an index, and building or updating that index from a
 * snapshot. matchRange gives a byte range in the original text, snippet turns the range into a
 * line to show, and search returns such snippets as hits, titles before texts. build reads song
 * texts from disk, while update reads songs that changed and reports how many. Two yardsticks keep
 * the index honest: a plain search through its texts, and an index built afresh, which an updated
 * one must equal.
 */
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/library/Library.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/PackageFolders.h"
#include "core/library/SearchIndex.h"
#include "core/library/SongParts.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/model/AlbumMeta.h"
#include "core/model/LibraryJSON.h"
#include "core/model/ProjectMeta.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using Field = SearchIndex::Field;

namespace {

// Cuts the matched bytes out of the text, so a case can state the words expected as the text
// spells them. No match stays distinct from a match by being nullopt.
std::optional<std::string> matched(std::string_view query, std::string_view text) {
    auto range = SearchIndex::matchRange(query, text);
    if (!range) return std::nullopt;
    return std::string(text.substr(range->begin, range->end - range->begin));
}

// The marker in place of a snippet makes a failed match show up as such in the comparison, instead
// of looking like an empty snippet.
std::string snippetFor(std::string_view query, std::string_view text) {
    auto range = SearchIndex::matchRange(query, text);
    if (!range) return "<no match>";
    return SearchIndex::snippet(*range, text);
}

// A line of `length` letters "a" with "WXYZ" starting at character `at`.
std::string lineWithMarkAt(std::size_t length, std::size_t at) {
    // Four letters are replaced by four, so the line keeps its length as long as at + 4 is at most
    // length. The case at 196 of 200 just fits.
    std::string line(length, 'a');
    line.replace(at, 4, "WXYZ");
    return line;
}

}  // namespace

// ---- Matching ----------------------------------------------------------------------------

struct MatchCase {
    // Becomes part of the test's name, so it must be unique in its table and made of letters and
    // digits; GoogleTest accepts no spaces or punctuation there.
    const char* name;
    std::string query;
    std::string text;
    // The matched part as the text spells it, not as the query does; none when nothing may match.
    std::optional<std::string> expected;
};

class MatchRangeTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchRangeTest, FindsTheFirstMatchIgnoringCaseAndDiacritics) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(matched(c.query, c.text), c.expected);
}

// A match covers whole characters of the text: "cafe" takes the combining accent with it,
// "strasse" covers "Straße" although ß is one letter, and "fi" covers the single ligature. Accents
// are dropped, but "ø" is a letter of its own and not an "o" with a mark, so "o" does not find it,
// and a full-width "A" is not found by "a". White space is trimmed around a query and kept inside
// it; a query that is blank after trimming matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchRangeTest,
    ::testing::Values(MatchCase{"upperCaseText", "love", "I LOVE you", "LOVE"},
                      MatchCase{"upperCaseQuery", "LoVe", "all you need is love", "love"},
                      MatchCase{"accentInText", "cafe", "un Café noir", "Café"},
                      MatchCase{"accentInQuery", "CAFÉ", "un cafe noir", "cafe"},
                      MatchCase{"decomposedAccentTakesItsMark", "cafe", "un Cafe\u0301 noir",
                                "Cafe\u0301"},
                      MatchCase{"severalMarks", "o", "\u1EDD", "\u1EDD"},
                      MatchCase{"insideAWord", "ove", "Gloves", "ove"},
                      MatchCase{"firstOfTwo", "la", "la La", "la"},
                      MatchCase{"fullCaseFolding", "strasse", "die Straße", "Straße"},
                      MatchCase{"sharpSInQuery", "STRAßE", "strasse", "strasse"},
                      MatchCase{"greekFinalSigma", "ΟΔΟΣ", "ο δρόμος, η οδός", "οδός"},
                      MatchCase{"ligatureIsWhole", "fi", "the \uFB01re", "\uFB01"},
                      MatchCase{"noTurkishLocale", "istanbul", "İSTANBUL", "İSTANBUL"},
                      MatchCase{"queryTrimmed", " \t love \r\n", "my love", "love"},
                      MatchCase{"queryWithInnerSpace", "my  love", "my  love", "my  love"},
                      MatchCase{"noOtherFolding", "o", "Søren", std::nullopt},
                      MatchCase{"widthIsKept", "a", "\uFF21", std::nullopt},
                      MatchCase{"noMatch", "hello", "goodbye", std::nullopt},
                      MatchCase{"blankQuery", " \n\t\u2028 ", "anything at all", std::nullopt},
                      MatchCase{"emptyQuery", "", "anything", std::nullopt},
                      MatchCase{"emptyText", "a", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchIndexMatch, RangeIsInBytesOfTheText) {
    const std::string text = "Zoë sings: ZOE";
    // The query fits both "Zoë" and "ZOE"; the first wins. The range's end is exclusive.
    auto range = SearchIndex::matchRange("zoe", text);
    ASSERT_TRUE(range);
    EXPECT_EQ(*range, (SearchIndex::TextRange{0, 4}));  // "ë" is two bytes
}

// Neither 0xFF nor 0xFE can occur in UTF-8. They must not stop the search, and must not shift the
// byte offsets of the match behind them, since the result is cut out by those offsets.
TEST(SearchIndexMatch, IllFormedTextDoesNotBreakMatching) {
    const std::string text = "bad \xFF\xFE bytes then love";
    EXPECT_EQ(matched("love", text), "love");
}

// ---- Snippets ----------------------------------------------------------------------------

struct SnippetCase {
    const char* name;
    std::string query;
    std::string text;
    std::string expected;
};

class SnippetTest : public ::testing::TestWithParam<SnippetCase> {};

// A line of up to 80 characters is shown whole after trimming. From a longer one 80 characters are
// taken, with an ellipsis on each side where something was cut; the ellipsis is not counted in the
// 80.
TEST_P(SnippetTest, IsTheTrimmedLineOrAWindowOfIt) {
    const SnippetCase& c = GetParam();
    EXPECT_EQ(snippetFor(c.query, c.text), c.expected);
}

// The window starts 40 characters before the middle of the match, held inside the line. For four
// letters at 100 the middle is 102, so it starts at 62 and ends before 142. At 10 the start would
// be negative and becomes 0; at 196 it would be 158 but is held to 200 - 80 = 120, so the end of
// the line is reached and no ellipsis follows. A match that spans a line break brings in both of
// its lines whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetTest,
    ::testing::Values(
        SnippetCase{"lineFeed", "love", "verse one\n  I love you so  \nend", "I love you so"},
        SnippetCase{"crlf", "love", "first\r\nsecond love line\r\nthird", "second love line"},
        SnippetCase{"crlfLastLine", "third", "first\r\nsecond\r\n third \r\n", "third"},
        SnippetCase{"carriageReturn", "love", "first\rlove here\rthird", "love here"},
        SnippetCase{"nextLine", "love", "first\u0085love here\u0085third", "love here"},
        SnippetCase{"lineSeparator", "love", "first\u2028love here\u2028third", "love here"},
        SnippetCase{"paragraphSeparator", "love", "first\u2029love here\u2029third", "love here"},
        SnippetCase{"tabsAndNoBreakSpaces", "love", "\t\u00A0love here\u3000\n", "love here"},
        SnippetCase{"matchOverTwoLines", "one\ntwo", "zero\n a one\ntwo b \nthree", "a one\ntwo b"},
        SnippetCase{"eightyCharacters", "WXYZ", lineWithMarkAt(80, 70), lineWithMarkAt(80, 70)},
        SnippetCase{"eightyOneCharacters", "WXYZ", lineWithMarkAt(81, 0),
                    lineWithMarkAt(81, 0).substr(0, 80) + "…"},
        SnippetCase{"middleOf200", "WXYZ", lineWithMarkAt(200, 100),
                    "…" + lineWithMarkAt(200, 100).substr(62, 80) + "…"},
        SnippetCase{"nearStartOf200", "WXYZ", lineWithMarkAt(200, 10),
                    lineWithMarkAt(200, 10).substr(0, 80) + "…"},
        SnippetCase{"endOf200", "WXYZ", lineWithMarkAt(200, 196),
                    "…" + lineWithMarkAt(200, 196).substr(120, 80)},
        // White space at the line's start is not counted in the match's distance.
        SnippetCase{"indentedMiddleOf200", "WXYZ", "x\n \t  " + lineWithMarkAt(200, 100) + "  \ny",
                    "…" + lineWithMarkAt(200, 100).substr(62, 80) + "…"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchIndexSnippet, CountsCharactersAsTheUserSeesThem) {
    // 150 characters of three bytes each ("e" + combining acute), a one-character match at
    // 100: the window is characters 60 to 139.
    std::string line;
    // Each accented letter is two code points and three bytes but one character to the reader.
    // Counting bytes or code points would give a much shorter window, and could part a letter from
    // its accent.
    for (int i = 0; i < 150; ++i)
        line += i == 100 ? "X" : "e\u0301";
    const std::string s = snippetFor("x", line);
    std::string window;
    for (int i = 60; i < 140; ++i)
        window += i == 100 ? "X" : "e\u0301";
    EXPECT_EQ(s, "…" + window + "…");
}

TEST(SearchIndexSnippet, VeryLongTextsAndLines) {
    // Many lines before the match and a very long line holding it.
    std::string text;
    // These lines put several hundred thousand bytes before the match, with two-byte line ends, so
    // an offset that drifted by a byte per line would miss the needle by far.
    for (int i = 0; i < 20000; ++i)
        text += "filler line number " + std::to_string(i) + "\r\n";
    std::string longLine(500000, 'b');
    // Six letters replace six, so the line stays 500000 long. The window of 80 then has 80 - 6 =
    // 74 letters to share out, 37 on each side.
    longLine.replace(250000, 6, "needle");
    text += longLine + "\r\nafter";
    auto range = SearchIndex::matchRange("NEEDLE", text);
    ASSERT_TRUE(range);
    // The query is in capitals and the text is not, so this compares what the range points at, not
    // what was asked for.
    EXPECT_EQ(text.substr(range->begin, 6), "needle");
    EXPECT_EQ(SearchIndex::snippet(*range, text),
              "…" + std::string(37, 'b') + "needle" + std::string(37, 'b') + "…");
}

// The text has ten bytes, so both ends of the range lie behind it. They are pulled back to the
// text's end, and the line there is returned.
TEST(SearchIndexSnippet, RangeOutsideTheTextIsHeldToIt) {
    EXPECT_EQ(SearchIndex::snippet({50, 90}, "short text"), "short text");
}

// ---- Searching the index -----------------------------------------------------------------

class SearchIndexSearch : public ::testing::Test {
  protected:
    const UUID first = *UUID::parse("00000000-0000-0000-0000-0000000000A1");
    const UUID second = *UUID::parse("00000000-0000-0000-0000-0000000000B2");
    const UUID third = *UUID::parse("00000000-0000-0000-0000-0000000000C3");

    // The word "rain" is in the first song's title, lyrics and Bridge text and in the third song's
    // lyrics, which makes four hits. The second song has accents in its title for the test of
    // plain letters.
    SearchIndex index{{
        {first,
         "Rain Song",
         "Project · Unsorted",
         {{Field::lyrics, "lyrics.md", "The rain falls\nrain again"},
          {Field::chords, "chords.md", "Am G F"},
          {Field::other, "Bridge.md", "a bridge in the RAIN"}}},
        {second, "Crème brûlée", "Project · Album", {{Field::notes, "notes.md", "sweet"}}},
        {third, "Dry Tune", "Other · Album", {{Field::lyrics, "lyrics.md", "no rain here"}}},
    }};
};

// Hits are grouped by kind before they are grouped by song: title hits for the whole index come
// first, then text hits by entry and by the order of texts within it. The lyrics of the first song
// hold the word twice and still give one hit.
TEST_F(SearchIndexSearch, TitleHitsComeFirstThenTextHitsInEntryAndTextOrder) {
    const auto hits = index.search("rain");
    std::vector<std::string> ids;
    for (const auto& hit : hits)
        ids.push_back(hit.id());
    // An id is made of song, field and file. A title has no file, so the field's name stands in
    // its place, which gives "-title-title".
    EXPECT_THAT(ids, ::testing::ElementsAre(
                         first.text() + "-title-title", first.text() + "-lyrics-lyrics.md",
                         first.text() + "-other-Bridge.md", third.text() + "-lyrics-lyrics.md"));
    EXPECT_EQ(hits[0], (SearchIndex::Hit{first, "Rain Song", "Project · Unsorted", Field::title,
                                         "Rain Song", std::nullopt}));
    // One hit per text, for its first occurrence.
    EXPECT_EQ(hits[1], (SearchIndex::Hit{first, "Rain Song", "Project · Unsorted", Field::lyrics,
                                         "The rain falls", "lyrics.md"}));
    EXPECT_EQ(hits[2].snippet, "a bridge in the RAIN");
    EXPECT_EQ(hits[3].context, "Other · Album");
}

TEST_F(SearchIndexSearch, AWindowOfHitsIsThatSliceOfAllHitsWithTheirTotal) {
    const auto all = index.search("rain");
    ASSERT_EQ(all.size(), 4u);
    // first and count are what is asked for; from and to are the slice of the four hits that must
    // come back.
    struct Window {
        std::size_t first, count, from, to;
    };
    for (const Window w :
         {Window{0, 4, 0, 4}, Window{0, 2, 0, 2}, Window{1, 2, 1, 3}, Window{3, 10, 3, 4},
          Window{4, 1, 4, 4}, Window{9, 1, 4, 4}, Window{2, 0, 2, 2}, Window{0, SIZE_MAX, 0, 4}}) {
        // The total stays 4 whatever the window, so a caller can page through the hits. A window
        // that begins at or behind the end is empty, one that runs over it is cut, and a count of
        // SIZE_MAX simply means the rest.
        const auto window = index.search("rain", w.first, w.count);
        EXPECT_EQ(window.total, 4u) << w.first << "+" << w.count;
        EXPECT_EQ(window.hits,
                  std::vector<SearchIndex::Hit>(all.begin() + w.from, all.begin() + w.to))
            << w.first << "+" << w.count;
    }
    EXPECT_EQ(index.search(" ", 0, 10).total, 0u);
}

TEST_F(SearchIndexSearch, PlainLettersFindATitleWithDiacritics) {
    const auto hits = index.search("creme BRULEE");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].field, Field::title);
    EXPECT_EQ(hits[0].snippet, "Crème brûlée");
    // A title hit names no file, and its snippet is the title with its accents, not the letters
    // typed.
    EXPECT_EQ(hits[0].file, std::nullopt);
}

TEST_F(SearchIndexSearch, BlankQueriesFindNothingAndSpacesAroundAWordChangeNothing) {
    EXPECT_TRUE(index.search("").empty());
    EXPECT_TRUE(index.search("  \n\t\r\n ").empty());
    EXPECT_EQ(index.search("  sweet \n"), index.search("sweet"));
    // The comparison above would also hold if both searches found nothing, so the number of hits
    // is checked as well.
    EXPECT_EQ(index.search("sweet").size(), 1u);
    EXPECT_TRUE(index.search("nothing like this").empty());
    EXPECT_TRUE(SearchIndex{}.search("rain").empty());
}

// The first entry ends with "the end" and the next one begins with "Start". If the texts were
// joined for searching, "endstart" would match across a plain join and "end\0start" across a join
// with a zero byte. A zero byte inside a text must still be found, as the last query shows. The
// lengths are given because a string literal would otherwise be cut at the zero.
TEST(SearchIndexSearchTexts, AMatchNeverReachesFromOneTextIntoTheNext) {
    const UUID id = *UUID::parse("00000000-0000-0000-0000-0000000000D4");
    const SearchIndex index{{
        {id, "", "P · Unsorted", {{Field::lyrics, "lyrics.md", "the end"}}},
        {id,
         "Start",
         "P · Unsorted",
         {{Field::notes, "notes.md", std::string("nul\0in text", 11)}}},
    }};
    EXPECT_TRUE(index.search("endstart").empty());
    EXPECT_TRUE(index.search(std::string("end\0start", 9)).empty());
    EXPECT_TRUE(index.search(std::string("end\0", 4)).empty());
    const auto hits = index.search(std::string("NUL\0IN", 6));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].field, Field::notes);
    EXPECT_EQ(index.search("t").size(), 3u);  // "Start", "the end", "in text"
}

namespace {

// What a search through every title and text gives, by the matching rule alone.
std::vector<SearchIndex::Hit> everyTextSearched(const SearchIndex& index, std::string_view query) {
    // Titles and texts are collected apart and joined at the end, which gives the order the index
    // promises. Parts are not treated specially: their titles would land among the texts, so this
    // yardstick fits indexes without part entries.
    std::vector<SearchIndex::Hit> titles, texts;
    for (const auto& e : index.entries()) {
        if (SearchIndex::matchRange(query, e.songTitle))
            titles.push_back({e.songID, e.songTitle, e.context, Field::title, e.songTitle, {}});
        for (const auto& t : e.texts)
            if (auto range = SearchIndex::matchRange(query, t.text))
                texts.push_back({e.songID, e.songTitle, e.context, t.field,
                                 SearchIndex::snippet(*range, t.text), t.file});
    }
    titles.insert(titles.end(), texts.begin(), texts.end());
    return titles;
}

// The number is padded with zeros to the twelve digits of an id's last group, so different numbers
// give different songs. Without notes the entry has lyrics alone, not an empty second text.
SearchIndex::Entry textEntry(int n, std::string title, std::string lyrics, std::string notes = {}) {
    SearchIndex::Entry e{*UUID::parse(fmt::format("00000000-0000-0000-0000-{:012}", n)),
                         std::move(title),
                         "P · Unsorted",
                         {{Field::lyrics, "lyrics.md", std::move(lyrics)}}};
    if (!notes.empty()) e.texts.push_back({Field::notes, "notes.md", std::move(notes)});
    return e;
}

}  // namespace

// The index only narrows which songs are searched: on every query its hits are those of a
// search through every text, accents, capitals, foldings that change the length, short
// queries and pieces split over words included.
TEST(SearchIndexSearchTexts, FindsExactlyWhatASearchThroughEveryTextFinds) {
    // The texts bring together what makes folding hard: letters that become two when folded,
    // ligatures, accents written as one character or two, both forms of the small sigma, line
    // breaks and a zero byte. The last entry has an empty title and empty lyrics.
    const SearchIndex index{{
        textEntry(1, "Straße", "Die STRASSE entlang\nweiter", "ﬁne ﬂowers"),
        textEntry(2, "Café", "un café noir, cafe au lait", "e\u0301te\u0301 combining"),
        textEntry(3, "Crème Brûlée", "ΣΟΦΟΣ σοφος σοφοσ"),
        textEntry(4, "Naïve", "a naive line\r\nthe second\r\nmañana y manana"),
        textEntry(5, "Rain", "rain rain rain", std::string("nul\0here", 9)),
        textEntry(6, "", "", "ab"),
    }};
    // The queries run from single letters to phrases that cross a space or a line break. Some must
    // find nothing: "brulee br" begins like the end of a title that stops too early, and "\xff" is
    // not valid text at all. Comparing whole hits checks order, snippets and file names, not just
    // which songs were found.
    for (const std::string& query : std::vector<std::string>{"strasse",
                                                             "STRASSE",
                                                             "straße",
                                                             "Strasse entlang",
                                                             "fine",
                                                             "ﬁ",
                                                             "flow",
                                                             "cafe",
                                                             "CAFÉ",
                                                             "ete",
                                                             "été",
                                                             "e\u0301",
                                                             "σοφος",
                                                             "ΣΟΦΟΣ",
                                                             "creme",
                                                             "brulee br",
                                                             "naive",
                                                             "NAÏVE",
                                                             "manana",
                                                             "mañana",
                                                             "second",
                                                             "line\r\nthe",
                                                             "e\nw",
                                                             "rain",
                                                             "ain r",
                                                             "a",
                                                             "ab",
                                                             "é",
                                                             " rain ",
                                                             "x",
                                                             "no such words",
                                                             std::string("nul\0h", 5),
                                                             "\xff",
                                                             "e s",
                                                             "re"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(index.search(query), everyTextSearched(index, query));
    }
}

// A part is indexed as a text whose file is the part's id and whose content is its title. In the
// results it ranks with the titles: each song's own title, then its parts, then the next song, and
// the texts of the index after that.
TEST(SearchIndexSearchParts, APartsTitleIsATitleHitAfterItsSongsNamingThePart) {
    const UUID song = *UUID::parse("00000000-0000-0000-0000-0000000000E5");
    const UUID other = *UUID::parse("00000000-0000-0000-0000-0000000000F6");
    const UUID bass = *UUID::parse("00000000-0000-0000-0000-0000000000B1");
    const UUID keys = *UUID::parse("00000000-0000-0000-0000-0000000000B2");
    const UUID lead = *UUID::parse("00000000-0000-0000-0000-0000000000B3");
    const SearchIndex index{{
        {song,
         "Low Road",
         "P · Unsorted",
         {{Field::part, bass.text(), "Low Bass"},
          {Field::part, keys.text(), "Keys"},
          {Field::lyrics, "lyrics.md", "a low hum"}}},
        {other, "High Road", "P · Album", {{Field::part, lead.text(), "Lead, Low"}}},
    }};
    const auto hits = index.search("low");
    std::vector<std::string> ids;
    for (const auto& hit : hits)
        ids.push_back(hit.id());
    // A part's title is listed as a song's is, before the hits in texts.
    EXPECT_THAT(ids, ::testing::ElementsAre(
                         song.text() + "-title-title", song.text() + "-part-" + bass.text(),
                         other.text() + "-part-" + lead.text(), song.text() + "-lyrics-lyrics.md"));
    EXPECT_EQ(hits[1], (SearchIndex::Hit{song, "Low Road", "P · Unsorted", Field::part, "Low Bass",
                                         bass.text()}));
    // Only a part hit yields a part id, read back from the file field. A song title or a lyrics
    // hit gives none, so a caller can tell whether there is a part to open.
    EXPECT_EQ(hits[1].partID(), bass);
    EXPECT_EQ(hits[0].partID(), std::nullopt);
    EXPECT_EQ(hits[3].snippet, "a low hum");
    EXPECT_EQ(hits[3].partID(), std::nullopt);
    // The part is found though its song's title does not match, and the hit still carries that
    // title so it can be shown with it.
    const auto keysHits = index.search("KEYS");
    ASSERT_EQ(keysHits.size(), 1u);
    EXPECT_EQ(keysHits[0].partID(), keys);
    EXPECT_EQ(keysHits[0].songTitle, "Low Road");
    // This window starts at the first song's part and ends with the other song's part, so paging
    // has to count part hits in the same order as the full search.
    EXPECT_EQ(index.search("low", 1, 2).hits, std::vector(hits.begin() + 1, hits.begin() + 3));
}

// The id is parsed from small letters and written in capitals, so the identity does not depend on
// how the id was first spelled.
TEST(SearchIndexHit, IdentityNamesSongFieldAndFile) {
    const UUID id = *UUID::parse("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    SearchIndex::Hit lyrics{id, "T", "C", Field::lyrics, "s", "lyrics.md"};
    SearchIndex::Hit title{id, "T", "C", Field::title, "T", std::nullopt};
    EXPECT_EQ(lyrics.id(), "1B4E28BA-2FA1-11D2-883F-0016D3CCA427-lyrics-lyrics.md");
    EXPECT_EQ(title.id(), "1B4E28BA-2FA1-11D2-883F-0016D3CCA427-title-title");
    SearchIndex::Hit part{id, "T", "C", Field::part, "Bass", id.text()};
    EXPECT_EQ(part.id(), "1B4E28BA-2FA1-11D2-883F-0016D3CCA427-part-" + id.text());
    EXPECT_EQ(part.partID(), id);
    EXPECT_EQ(lyrics.partID(), std::nullopt);
}

// Names are matched exactly, capitals included, and a name that is no case gives nothing instead
// of falling back to "other".
TEST(SearchIndexField, NamesAreTheCaseNames) {
    EXPECT_EQ(enumName(Field::other), "other");
    EXPECT_EQ(enumName(Field::part), "part");
    EXPECT_EQ(enumFromName<Field>("chords"), Field::chords);
    EXPECT_EQ(enumFromName<Field>("Lyrics"), std::nullopt);
    EXPECT_EQ(enumFromName<Field>("checklist"), std::nullopt);
}

// ---- Building from a snapshot ------------------------------------------------------------

namespace {

// Makes a node by hand without touching the disk; the folder need not exist unless the test wants
// texts read from it.
SongNode songNode(const fs::path& folder, const char* id, std::string title) {
    SongNode node;
    node.url = folder;
    node.meta = SongMeta(*UUID::parse(id), std::move(title));
    return node;
}

std::vector<std::pair<std::string, std::string>> titlesAndContexts(const SearchIndex& index) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : index.entries())
        out.emplace_back(e.songTitle, e.context);
    return out;
}

}  // namespace

class SearchIndexBuild : public ::testing::Test {
  protected:
    // The order of these members matters: the library and the song folder are made from dir, and
    // the node from the song folder, and members are initialised in the order they are declared.
    TempDir dir;
    Library library{dir.path(), nullptr, std::chrono::seconds(5)};
    fs::path songFolder = dir / "P.cwpr" / "Song.cwso";
    SongNode song = songNode(songFolder, "00000000-0000-0000-0000-000000000001", "Song");

    // The one song, directly in project "P".
    SearchIndex::Entry entry() {
        // Builds a new index from the fixture's song as it is at the time of the call, so a test
        // writes its files and changes song.meta first and calls this afterwards.
        LibrarySnapshot snapshot;
        ProjectNode project;
        project.meta.title = "P";
        project.unsorted = {song};
        snapshot.projects = {project};
        const SearchIndex index = SearchIndex::build(library, snapshot);
        EXPECT_EQ(index.entries().size(), 1u);
        // The expectation above does not stop the function, so at() is what guards against an
        // empty index, by throwing.
        return index.entries().at(0);
    }
};

// None of these folders exists, so the songs have no texts, but they must still be indexed by
// title. The albums are set before the loose songs and yet come after them, so the order is that
// of the walk. An empty snapshot gives an empty index.
TEST_F(SearchIndexBuild, WalksProjectsUnsortedSongsFirstThenAlbumsInOrder) {
    LibrarySnapshot snapshot;
    ProjectNode first;
    first.meta.title = "First";
    AlbumNode one, two;
    one.meta.title = "One";
    one.songs = {songNode(dir / "a", "00000000-0000-0000-0000-000000000001", "a1"),
                 songNode(dir / "b", "00000000-0000-0000-0000-000000000002", "a2")};
    two.meta.title = "Two";
    two.songs = {songNode(dir / "c", "00000000-0000-0000-0000-000000000003", "b1")};
    first.albums = {one, two};
    first.unsorted = {songNode(dir / "d", "00000000-0000-0000-0000-000000000004", "loose")};
    ProjectNode second;
    second.meta.title = "Second";
    second.unsorted = {songNode(dir / "e", "00000000-0000-0000-0000-000000000005", "other")};
    snapshot.projects = {first, second};

    using P = std::pair<std::string, std::string>;
    EXPECT_THAT(titlesAndContexts(SearchIndex::build(library, snapshot)),
                ::testing::ElementsAre(P{"loose", "First · Unsorted"}, P{"a1", "First · One"},
                                       P{"a2", "First · One"}, P{"b1", "First · Two"},
                                       P{"other", "Second · Unsorted"}));
    EXPECT_TRUE(SearchIndex::build(library, LibrarySnapshot::empty()).entries().empty());
}

// Lyrics and notes come in a fixed order, and the custom sections follow in the order of the
// song's record, here Outro before Intro, not by name or by time of writing. The checklist and the
// chord shapes lie in the same folder but are not indexed.
TEST_F(SearchIndexBuild, ReadsTheSongTextsInTheirOrder) {
    writeFile(songFolder / "notes.md", "some notes");
    writeFile(songFolder / "lyrics.md", "words");
    writeFile(songFolder / "checklist.md", "- [ ] not indexed");
    writeFile(songFolder / "chord-shapes.md", "Tuning: E A D G B E");
    writeFile(songFolder / "Outro.md", "outro text");
    writeFile(songFolder / "Intro.md", "intro text");
    song.meta.customSections = {{"s1", "Outro", "Outro.md"}, {"s2", "Intro", "Intro.md"}};

    const auto e = entry();
    EXPECT_EQ(e.songID, song.meta.id);
    EXPECT_EQ(e.songTitle, "Song");
    EXPECT_EQ(e.context, "P · Unsorted");
    EXPECT_THAT(e.texts,
                ::testing::ElementsAre(SearchIndex::Text{Field::lyrics, "lyrics.md", "words"},
                                       SearchIndex::Text{Field::notes, "notes.md", "some notes"},
                                       SearchIndex::Text{Field::other, "Outro.md", "outro text"},
                                       SearchIndex::Text{Field::other, "Intro.md", "intro text"}));
}

TEST_F(SearchIndexBuild, DecodesUTF16AndLeavesOutWhatCannotBeRead) {
    // "Ünï" in UTF-16 little-endian with its byte-order mark.
    writeFile(songFolder / "lyrics.md", std::string("\xFF\xFE\xDC\x00n\x00\xEF\x00", 8));
    // 0xC3 opens a sequence of two bytes, and 0x28 cannot be its second, so this is neither UTF-8
    // nor marked as UTF-16. It must be left out without taking the readable lyrics with it.
    writeFile(songFolder / "chords.md", "\xC3\x28 not UTF-8");
    writeFile(songFolder / "notes.md", "");
    // Only a cloud placeholder: the read is tried and fails here, so it is left out.
    writeFile(songFolder / ".Cloud.md.icloud", "placeholder");
    // Names that would leave the song folder are never read.
    writeFile(dir / "P.cwpr" / "secret.md", "outside the song");
    // Four sections that must each drop out quietly: a file still in the cloud, a path that leads
    // out of the song, a file that does not exist and an empty name. The file outside the song
    // exists, so reading it would show in the result.
    song.meta.customSections = {{"a", "Cloud", "Cloud.md"},
                                {"b", "Escape", "../secret.md"},
                                {"c", "Missing", "Missing.md"},
                                {"d", "Empty name", ""}};

    EXPECT_THAT(entry().texts,
                ::testing::ElementsAre(SearchIndex::Text{Field::lyrics, "lyrics.md", "Ünï"}));
}

// Texts the build cannot read straight from the song folder are read the usual way, and
// looked at as the update looks at them, so an unchanged song is not read again.
TEST_F(SearchIndexBuild, TextsBehindALinkOrAWritersLockAreReadAndNotReadAgainUnchanged) {
    writeFile(dir / "P.cwpr" / "shared.md", "shared words");
    fs::create_directories(songFolder);
    // The target is relative to the song folder and leads one level up, out of the song. The
    // link's own name is a plain one, so the text is followed and read.
    fs::create_symlink("../shared.md", songFolder / "lyrics.md");
    writeFile(songFolder / "chords.md", "Am G");
    // Opening a pipe for reading normally waits until someone writes to it, and nobody does here.
    // The build must get past it without hanging, and notes.md is missing from the expected texts.
    ASSERT_EQ(::mkfifo((songFolder / "notes.md").c_str(), 0600), 0);
    writeFile(songFolder / "bridge-source.md", "bridge words");
    fs::create_symlink("bridge-source.md", songFolder / "Bridge.md");
    song.meta.customSections = {{"b", "Bridge", "Bridge.md"}};
    // Another process has to hold the lock, because record locks belong to a process and do not
    // get in the way of the one that took them.
    testsupport::OtherProcessLock lock(songFolder / "chords.md", F_WRLCK);
    // A short deadline: the locked text is then read as it stands.
    const Library quick(dir.path(), nullptr, std::chrono::milliseconds(30));
    LibrarySnapshot snapshot;
    ProjectNode project;
    project.meta.title = "P";
    project.unsorted = {song};
    snapshot.projects = {project};

    SearchIndex index = SearchIndex::build(quick, snapshot);
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_THAT(
        index.entries()[0].texts,
        ::testing::ElementsAre(SearchIndex::Text{Field::lyrics, "lyrics.md", "shared words"},
                               SearchIndex::Text{Field::chords, "chords.md", "Am G"},
                               SearchIndex::Text{Field::other, "Bridge.md", "bridge words"}));
    // Zero songs read means that what the build noted about the linked, the locked and the piped
    // file agrees with what the update sees. Otherwise this song would be read again at each
    // update.
    EXPECT_EQ(index.update(quick, snapshot), 0u);
    lock.releaseLock();
    // The new line differs from "Am G" in length as well as in content, so a look at the file's
    // size alone would already notice it.
    writeFile(songFolder / "chords.md", "a longer chord line");
    EXPECT_EQ(index.update(quick, snapshot), 1u);
    EXPECT_EQ(index.search("longer").size(), 1u);
}

// The file on disk is named with "e" and a combining accent, the record with the single letter
// "é". The file must be found all the same, and the indexed text keeps the record's spelling.
TEST_F(SearchIndexBuild, ASectionNameInAnotherNormalisationFindsItsFile) {
    writeFile(songFolder / "Cafe\u0301.md", "decomposed name");
    song.meta.customSections = {{"a", "Café", "Café.md"}};
    EXPECT_THAT(entry().texts, ::testing::ElementsAre(
                                   SearchIndex::Text{Field::other, "Café.md", "decomposed name"}));
}

// Goes the whole way from files to hits: records are written, loaded as a snapshot, built into an
// index and searched. The album's folder is called "Éte" and its title is "Été"; the context must
// show the title. The loose song comes first although it was written last, and the lyrics snippet
// loses its indentation and its carriage return.
TEST_F(SearchIndexBuild, FindsLoadedSongsByTitleAndTextWithCRLFLines) {
    using testsupport::writeRecord;
    const UUID projectID = *UUID::parse("10000000-0000-4000-8000-000000000001");
    const UUID albumID = *UUID::parse("20000000-0000-4000-8000-000000000002");
    const UUID withText = *UUID::parse("30000000-0000-4000-8000-000000000003");
    const UUID withoutText = *UUID::parse("40000000-0000-4000-8000-000000000004");
    const fs::path project = dir / "Road.cwpr";
    const fs::path album = project / "Éte.cwal";
    writeRecord(project, ProjectMeta(projectID, "Road"));
    writeRecord(album, AlbumMeta(albumID, "Été"));
    writeRecord(album / "Night.cwso", SongMeta(withText, "Night Drive"));
    writeFile(album / "Night.cwso" / "lyrics.md", "Verse\r\n  We DRIVE all night  \r\nEnd\r\n");
    writeRecord(project / "Drive.cwso", SongMeta(withoutText, "Drive Slow"));

    const SearchIndex index = SearchIndex::build(library, LibraryLoad(library).load());
    const auto hits = index.search("drive");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], (SearchIndex::Hit{withoutText, "Drive Slow", "Road · Unsorted", Field::title,
                                         "Drive Slow", std::nullopt}));
    EXPECT_EQ(hits[1], (SearchIndex::Hit{withText, "Night Drive", "Road · Été", Field::title,
                                         "Night Drive", std::nullopt}));
    EXPECT_EQ(hits[2], (SearchIndex::Hit{withText, "Night Drive", "Road · Été", Field::lyrics,
                                         "We DRIVE all night", "lyrics.md"}));
}

TEST_F(SearchIndexBuild, ASongThatChangedIsIndexedAgainInItsPlace) {
    writeFile(songFolder / "lyrics.md", "old words");
    const fs::path otherFolder = dir / "P.cwpr" / "Other.cwso";
    writeFile(otherFolder / "lyrics.md", "other words");
    LibrarySnapshot snapshot;
    ProjectNode project;
    project.meta.title = "P";
    project.unsorted = {song, songNode(otherFolder, "00000000-0000-0000-0000-000000000002", "B")};
    snapshot.projects = {project};
    SearchIndex index = SearchIndex::build(library, snapshot);
    ASSERT_EQ(index.search("old").size(), 1u);

    writeFile(songFolder / "lyrics.md", "new words");
    writeFile(songFolder / "notes.md", "fresh notes");
    song.meta.title = "Renamed";
    // This form of update takes one song's record and folder and rebuilds that entry where it
    // stands, so the song after it keeps its place.
    ASSERT_TRUE(index.update(library, song.meta, songFolder));
    // The project and the snapshot hold copies of the node, so the renamed song has to be put into
    // both again before the comparison build.
    project.unsorted[0] = song;
    snapshot.projects = {project};
    const SearchIndex rebuilt = SearchIndex::build(library, snapshot);
    EXPECT_EQ(index.entries(), rebuilt.entries());
    // The list mixes words that went ("old", and "song" from the former title), words that came
    // and words of the untouched song, so both stale and missing matches would show.
    for (const char* query : {"old", "new", "words", "fresh", "renamed", "song", "other"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(index.search(query), rebuilt.search(query));
    }
    EXPECT_TRUE(index.search("old").empty());

    // A song the index does not hold is left to a new build.
    const SongNode unknown = songNode(dir / "X.cwso", "00000000-0000-0000-0000-000000000009", "X");
    EXPECT_FALSE(index.update(library, unknown.meta, unknown.url));
    // The refused update must leave the index just as it was, without a half-added entry.
    EXPECT_EQ(index.entries(), rebuilt.entries());
}

// Parts come before the lyrics in an entry, each with its id in place of a file name. Removing the
// file leaves the part in the song's record, so the index has to look at the disk and drop a part
// whose file is gone.
TEST_F(SearchIndexBuild, LeadsASongsTextsWithItsPartsWhoseFilesAreThere) {
    Library& lib = library;
    PackageFolders folders(lib);
    const fs::path band = folders.createProject("Band");
    const fs::path folder = folders.createSong("Tune", band, std::nullopt);
    writeFile(folder / "lyrics.md", "words");
    SongParts parts(lib);
    const InstrumentPart cello = parts.createPart("Cello", InstrumentPreset::cello, folder);
    const InstrumentPart gone = parts.createPart("Gone", InstrumentPreset::flute, folder);
    fs::remove(folder / "parts" / gone.file);
    const SearchIndex index = SearchIndex::build(lib, LibraryLoad(lib).load());
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_THAT(index.entries()[0].texts,
                ::testing::ElementsAre(SearchIndex::Text{Field::part, cello.id.text(), "Cello"},
                                       SearchIndex::Text{Field::lyrics, "lyrics.md", "words"}));
}

// ---- Updating from a snapshot ----------------------------------------------------------

namespace {

// A real library of a project with two albums and loose songs, each song with lyrics.
// Public: the edits of the table below work on it.
class SearchIndexUpdate : public ::testing::Test {
  public:
    // Makes seven songs: three in the first album, two in the second and two loose. It goes
    // through the same calls an edit uses, so the folders and records are real ones and can be
    // loaded again.
    void SetUp() override {
        PackageFolders folders(library);
        band = folders.createProject("Band");
        first = folders.createAlbum("First", band);
        second = folders.createAlbum("Second", band);
        for (const char* title : {"Amber", "Basalt", "Cobalt"})
            addSong(title, first);
        for (const char* title : {"Dune", "Ember"})
            addSong(title, second);
        for (const char* title : {"Flint", "Garnet"})
            addSong(title, std::nullopt);
    }

    // Writes lyrics that contain the title and some words common to the songs. The title in the
    // lyrics stays when a song is renamed, so a search for the old name still has a rightful hit.
    fs::path addSong(const std::string& title, const std::optional<fs::path>& album) {
        const fs::path song = PackageFolders(library).createSong(title, band, album);
        writeFile(song / "lyrics.md", "the words of " + title + "\nsung slowly\n");
        return song;
    }
    // The reference points into the snapshot and is valid as long as that lives. An unknown title
    // throws, so an edit that relies on an earlier one fails at once instead of working on the
    // wrong song.
    const SongNode& song(const LibrarySnapshot& snapshot, std::string_view title) {
        for (const SongNode* node : snapshot.allSongs())
            if (node->title() == title) return *node;
        throw std::runtime_error("no song " + std::string(title));
    }

    TempDir dir;
    Library library{dir.path(), nullptr, std::chrono::seconds(5)};
    fs::path band, first, second;
};

}  // namespace

TEST_F(SearchIndexUpdate, SongBySongGivesTheHitsOfARebuild) {
    struct Edit {
        const char* what;
        // Changes the library on disk. The snapshot is the one loaded before the edit, and serves
        // to find a song's folder by its title.
        std::function<void(SearchIndexUpdate&, const LibrarySnapshot&)> make;
        // Songs read by the update; the others are kept as they were.
        std::size_t read;
    };
    // The rows build on each other: a later one uses the song renamed to "Quartz", the placeholder
    // left for "Ember" or the part made for it. A row cannot be moved or removed without checking
    // those after it. The number at the end is the real point of a row, since a full rebuild would
    // give the right hits too, but read too much.
    const std::vector<Edit> edits{
        {"a song added to an album",
         [](SearchIndexUpdate& t, const LibrarySnapshot&) { t.addSong("Beryl", t.first); }, 1},
        {"a loose song added",
         [](SearchIndexUpdate& t, const LibrarySnapshot&) { t.addSong("Agate", std::nullopt); }, 1},
        {"a song renamed",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             // The song's folder moves with the new name, so it is read once from there.
             PackageFolders(t.library).renamePackage<SongMeta>(t.song(s, "Basalt").url, "Quartz");
         },
         1},
        {"a song deleted",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             // A song that is gone needs no reading; its entry and its words just have to
             // disappear.
             fs::remove_all(t.song(s, "Dune").url);
         },
         0},
        {"a text changed",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             writeFile(t.song(s, "Ember").url / "lyrics.md", "a new verse entirely\n");
         },
         1},
        {"a section added with its text",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             const fs::path url = t.song(s, "Flint").url;
             // The file and the record both change, but they belong to one song, which is read
             // once.
             writeFile(url / "Bridge.md", "a bridge of stones\n");
             t.library.updateMeta<SongMeta>(url, [](SongMeta& meta) {
                 meta.customSections.push_back({"b1", "Bridge", "Bridge.md"});
             });
         },
         1},
        {"a text written where there was none",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             // The song's record stays as it was, so the update must notice that a file it had not
             // found before is there now.
             writeFile(t.song(s, "Garnet").url / "notes.md", "garnet notes\n");
         },
         1},
        {"a file that holds no text added",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             // The folder changes but none of the song's texts does, so a change of the folder
             // alone must not cause a reading.
             writeFile(t.song(s, "Garnet").url / "cover.jpg", "not a text");
         },
         0},
        {"a text left waiting in the cloud",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             const fs::path url = t.song(s, "Ember").url;
             // With only the placeholder left the lyrics cannot be read, so the old text must
             // leave the index. The next row brings the text back and expects another reading.
             fs::remove(url / "lyrics.md");
             writeFile(url / ".lyrics.md.icloud", "placeholder");
         },
         1},
        {"the text comes down from the cloud",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             const fs::path url = t.song(s, "Ember").url;
             fs::remove(url / ".lyrics.md.icloud");
             writeFile(url / "lyrics.md", "ember words back\n");
         },
         1},
        {"a section whose file is named in another normalisation",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             const fs::path url = t.song(s, "Garnet").url;
             writeFile(url / "Cafe\u0301.md", "a cafe verse\n");
             t.library.updateMeta<SongMeta>(url, [](SongMeta& meta) {
                 meta.customSections.push_back({"c1", "Café", "Café.md"});
             });
         },
         1},
        {"that file changed",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             // The record spells this file differently, so the change is seen only if the update
             // looks at the file under the name it has on disk.
             writeFile(t.song(s, "Garnet").url / "Cafe\u0301.md", "another verse entirely\n");
         },
         1},
        {"the track order changed",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             PackageFolders(t.library).setTrackOrder(
                 t.first,
                 {t.song(s, "Cobalt").id(), t.song(s, "Quartz").id(), t.song(s, "Amber").id()});
         },
         // Reversed: two of the three songs are read again in their new places.
         2},
        {"a song moved to another album",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             // The song goes to the front of the second album. It is read from its new folder,
             // while the songs that shift behind it are kept without reading.
             PackageFolders(t.library).moveSong(t.song(s, "Amber").url, t.band, t.second, 0);
         },
         1},
        {"a part made",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             SongParts(t.library).createPart("Cello Line", InstrumentPreset::cello,
                                             t.song(s, "Ember").url);
         },
         1},
        {"the part renamed",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             const SongNode& ember = t.song(s, "Ember");
             // Only the part's title in the record changes. The part itself comes from the row
             // before, as the song's first.
             SongParts(t.library).updatePart(ember.parts().at(0).id, ember.url,
                                             [](InstrumentPart& part) { part.title = "Viola"; });
         },
         1},
        {"the part's file gone",
         [](SearchIndexUpdate& t, const LibrarySnapshot& s) {
             const SongNode& ember = t.song(s, "Ember");
             // The record still names the part, so the missing file is the only sign that its
             // title must leave the index.
             fs::remove(ember.partsFolder() / ember.parts().at(0).file);
         },
         1},
        {"nothing changed", [](SearchIndexUpdate&, const LibrarySnapshot&) {}, 0},
    };
    // Each edit is made on the library the ones before it left.
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // The index is built from the state before the edit and then updated to the state after
        // it, so one row's update never carries over into the next.
        const LibrarySnapshot before = LibraryLoad(library).load();
        SearchIndex index = SearchIndex::build(library, before);
        edit.make(*this, before);
        const LibrarySnapshot after = LibraryLoad(library).load();
        EXPECT_EQ(index.update(library, after), edit.read);
        const SearchIndex rebuilt = SearchIndex::build(library, after);
        // Entries are compared first, then searches, because the entries could be right while the
        // words searched for still point to old places.
        EXPECT_EQ(index.entries(), rebuilt.entries());
        for (const char* query :
             {"words", "the", "slowly", "verse", "stones", "quartz", "basalt", "beryl", "agate",
              "dune", "amber", "ob", "e", "notes", "back", "cafe", "cello", "viola"}) {
            SCOPED_TRACE(query);
            EXPECT_EQ(index.search(query), rebuilt.search(query));
        }
        // The updated index is updated again like any other.
        EXPECT_EQ(index.update(library, after), 0u);
    }
}

TEST_F(SearchIndexUpdate, AnAlbumRenamedChangesItsSongsContextsAndALargeChangeIsABuild) {
    const LibrarySnapshot before = LibraryLoad(library).load();
    SearchIndex index = SearchIndex::build(library, before);
    // Renaming the album touches no song's record or text, but it changes the folder each of its
    // songs lies in and the context shown with them.
    PackageFolders(library).renamePackage<AlbumMeta>(second, "Later");
    const LibrarySnapshot renamed = LibraryLoad(library).load();
    // The album's folder moved, so its two songs are read from their new place.
    EXPECT_EQ(index.update(library, renamed), 2u);
    EXPECT_EQ(index.entries(), SearchIndex::build(library, renamed).entries());
    EXPECT_EQ(index.search("dune").at(0).context, "Band · Later");

    // Most songs new: read all at once, with the same outcome.
    for (const char* title : {"H1", "H2", "H3", "H4", "H5", "H6", "H7", "H8"})
        addSong(title, std::nullopt);
    const LibrarySnapshot grown = LibraryLoad(library).load();
    // Eight new songs join the seven that were there. With more than half of the fifteen new, the
    // update reads the lot, so the count is that of the whole library, not 8.
    EXPECT_EQ(index.update(library, grown), grown.allSongs().size());
    EXPECT_EQ(index.entries(), SearchIndex::build(library, grown).entries());

    // An index made from entries alone knows no folders: every song is read.
    SearchIndex bare(index.entries());
    EXPECT_EQ(bare.update(library, grown), grown.allSongs().size());
    EXPECT_EQ(bare.search("h4"), index.search("h4"));
}

// Pieces of other scripts and queries too short to have a piece follow each change: the
// old text's words are gone, the new ones found, folded as a build folds them.
TEST_F(SearchIndexUpdate, TextsInOtherScriptsAndShortQueriesFollowEachChange) {
    const LibrarySnapshot before = LibraryLoad(library).load();
    writeFile(song(before, "Amber").url / "lyrics.md", "Σοφός λόγος\nCAFÉ ĲSSEL\n");
    // The library is loaded again after the text was rewritten, so the index starts from the Greek
    // and accented words that the edits below take away.
    SearchIndex index = SearchIndex::build(library, LibraryLoad(library).load());
    ASSERT_EQ(index.search("σοφος").size(), 1u);

    writeFile(song(before, "Amber").url / "lyrics.md", "Ωδή\n");
    // The older snapshot still serves to find the folders, since none of these three songs has
    // moved yet.
    PackageFolders(library).renamePackage<SongMeta>(song(before, "Basalt").url, "Ἄρης");
    fs::remove_all(song(before, "Cobalt").url);
    const LibrarySnapshot after = LibraryLoad(library).load();
    // The rewritten song and the renamed one are read; the deleted one adds nothing to the count.
    EXPECT_EQ(index.update(library, after), 2u);
    const SearchIndex rebuilt = SearchIndex::build(library, after);

    EXPECT_TRUE(index.search("σοφος").empty());
    EXPECT_TRUE(index.search("cafe").empty());
    EXPECT_TRUE(index.search("cobalt").empty());
    // Capitals without accents find the accented text, and the snippet shows the text's own
    // spelling.
    const auto ode = index.search("ΩΔΗ");
    ASSERT_EQ(ode.size(), 1u);
    EXPECT_EQ(ode[0].snippet, "Ωδή");
    // The title is found without its accent and breathing mark. It is the one hit, as the song's
    // lyrics still speak of "Basalt".
    const auto ares = index.search("αρης");
    ASSERT_EQ(ares.size(), 1u);
    EXPECT_EQ(ares[0].field, Field::title);
    // One and two letters: one or two bytes, or a letter of two bytes.
    for (const char* query : {"ω", "ωδ", "ά", "e", "sl", "ĳ", "ob", "q"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(index.search(query), rebuilt.search(query));
    }
    // Fixed numbers back up the comparison, which would also pass if both indexes went wrong in
    // the same way.
    EXPECT_EQ(index.search("ω").size(), 1u);
    EXPECT_EQ(index.search("q").size(), 0u);
}
