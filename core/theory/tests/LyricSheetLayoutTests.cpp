#include <gtest/gtest.h>

#include <string>

#include "core/theory/LyricSheetLayout.h"

using namespace cadrillo;
using namespace cadrillo::LyricSheetLayout;
using Tag = Kind::Tag;

namespace {

LyricSheetSong song(std::string title, std::vector<LyricSheetLine> lines, int shapes = 0) {
    LyricSheetSong s;
    s.title = std::move(title);
    s.lines = std::move(lines);
    for (int i = 0; i < shapes; ++i)
        s.shapes.push_back({"C", ChordShape{{std::nullopt, 3, 2, 0, 1, 0}}});
    return s;
}

// Checks what every page must hold whatever the song: a header only on the first page of a song,
// a continued marker only at the top of later ones, items going down the page, and each chords
// item that stands over words directly followed by its words.
void expectWellFormed(const std::vector<Page>& pages, const Metrics& m = {}) {
    int lastSong = -1;
    for (const auto& page : pages) {
        ASSERT_FALSE(page.items.empty());
        const bool first = page.song != lastSong;
        lastSong = page.song;
        EXPECT_EQ(page.items.front().kind.tag, first ? Tag::header : Tag::continued);
        double y = m.pageHeight;
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            const auto& item = page.items[i];
            if (i > 0) {
                EXPECT_NE(item.kind.tag, Tag::header);
                EXPECT_NE(item.kind.tag, Tag::continued);
            }
            EXPECT_LE(item.top, y + 1e-9);
            EXPECT_LT(item.bottom, item.top);
            y = item.bottom;
            if (item.kind.tag == Tag::chords && item.top - item.bottom == m.chordsOverWords) {
                ASSERT_LT(i + 1, page.items.size()) << "chords left without their words";
                EXPECT_EQ(page.items[i + 1].kind.tag, Tag::words);
                EXPECT_EQ(page.items[i + 1].top, item.bottom);
            }
        }
    }
}

}  // namespace

TEST(LyricSheetLayout, MetricsDefaults) {
    const Metrics m;
    EXPECT_EQ(m.pageWidth, 612);
    EXPECT_EQ(m.columns, 76);
    EXPECT_EQ(m.diagramsPerRow(), 7);
    Metrics narrow;
    narrow.pageWidth = 100;
    EXPECT_EQ(narrow.diagramsPerRow(), 1);
}

TEST(LyricSheetLayout, ChordTokensAndLineRoundTrip) {
    const std::vector<ChordToken> tokens{{"G", 0}, {"C", 6}};
    EXPECT_EQ(chordLine(tokens), "G     C");
    EXPECT_EQ(chordTokens("G     C"), tokens);
    EXPECT_EQ(chordTokens("  Am7  F/C "), (std::vector<ChordToken>{{"Am7", 2}, {"F/C", 7}}));
    EXPECT_EQ(chordLine({}), std::nullopt);
    // Tokens that would touch are kept one blank apart.
    EXPECT_EQ(chordLine({{"Am7", 0}, {"G", 2}}), "Am7 G");
    EXPECT_EQ(chordLine({{"D", 3}}), "   D");
    // Columns count characters, not bytes.
    EXPECT_EQ(chordTokens("é  C"), (std::vector<ChordToken>{{"é", 0}, {"C", 3}}));
}

TEST(LyricSheetLayout, WrapKeepsChordsOverTheirWords) {
    EXPECT_EQ(wrap("G     C", "Hello world", 76), (std::vector<Pair>{{"G     C", "Hello world"}}));
    EXPECT_EQ(wrap(std::nullopt, "", 76), (std::vector<Pair>{{std::nullopt, ""}}));

    // 100 characters: words of four letters and a blank, so the last blank at or before 76 is 74.
    std::string words;
    while (words.size() < 100)
        words += "abcd ";
    words.resize(100);
    std::string chords(80, ' ');
    chords += "Am";
    chords.append(8, ' ');
    chords += "F";
    const auto pairs = wrap(chords, words, 76);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].chords, std::nullopt);
    EXPECT_EQ(pairs[0].words, words.substr(0, 74));
    EXPECT_EQ(pairs[1].words, words.substr(75));
    EXPECT_EQ(pairs[1].chords, std::string(80 - 75, ' ') + "Am" + std::string(8, ' ') + "F");
}

TEST(LyricSheetLayout, WrapMovesAChordCrossingTheEdge) {
    const std::string chord = std::string(74, ' ') + "Cmaj7";
    // Words reaching past the chord break at the last blank at or before its column.
    std::string longWords = std::string(60, 'a') + " " + std::string(20, 'b');
    auto pairs = wrap(chord, longWords, 76);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (Pair{std::nullopt, std::string(60, 'a')}));
    EXPECT_EQ(pairs[1], (Pair{std::string(74 - 61, ' ') + "Cmaj7", std::string(20, 'b')}));

    // Words ending before the chord stay whole; the chord goes alone to the next line.
    pairs = wrap(chord, std::string(50, 'a'), 76);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (Pair{std::nullopt, std::string(50, 'a')}));
    EXPECT_EQ(pairs[1], (Pair{"Cmaj7", ""}));

    // A word longer than the width is cut hard at it.
    pairs = wrap(std::nullopt, std::string(90, 'w'), 76);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].words, std::string(76, 'w'));
    EXPECT_EQ(pairs[1].words, std::string(14, 'w'));

    // A chord name wider than the whole line still ends the wrapping.
    pairs = wrap(std::string(80, 'X'), "la", 76);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (Pair{std::string(80, 'X'), "l"}));
    EXPECT_EQ(pairs[1], (Pair{std::nullopt, "a"}));
}

TEST(LyricSheetLayout, BlocksAndTheirHeights) {
    const Metrics m;
    using L = LyricSheetLine;
    const auto b = blocks({L::section("Verse"), L::blank(), L::blank(), L::chords("G   C"),
                           L::words("la la la"), L::chords("  D  "), L::words("alone"), L::blank()},
                          m);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0].lines, (std::vector<BlockLine>{{Kind::section("Verse"), 26}}));
    EXPECT_TRUE(b[1].isBlank);
    EXPECT_EQ(b[1].keep, 10);
    EXPECT_EQ(b[3].lines, (std::vector<BlockLine>{{Kind::chords("G   C"), 13},
                                                  {Kind::words("la la la"), 14.5}}));
    EXPECT_EQ(b[3].keep, 27.5);
    // The heading keeps with both blanks and the first chords-and-words block.
    EXPECT_EQ(b[0].keep, 26 + 10 + 10 + 27.5);
    // Chords followed by words pair even when the chords are indented.
    EXPECT_EQ(b[4].lines.front(), (BlockLine{Kind::chords("  D"), 13}));

    // Chords over nothing, and chords without a words line, stand alone at line height.
    const auto alone =
        blocks({L::chords("G C"), L::words(""), L::chords("  Am   F  "), L::section("Chorus")}, m);
    ASSERT_EQ(alone.size(), 3u);
    EXPECT_EQ(alone[0].lines, (std::vector<BlockLine>{{Kind::chords("G C"), 14.5}}));
    EXPECT_EQ(alone[1].lines, (std::vector<BlockLine>{{Kind::chords("Am   F"), 14.5}}));
    EXPECT_EQ(alone[2].keep, 26);  // a last heading has nothing to keep with
}

TEST(LyricSheetLayout, HeadingFollowedByHeadingKeepsWithBoth) {
    using L = LyricSheetLine;
    const auto b = blocks({L::section("A"), L::section("B"), L::blank(), L::words("w")});
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[1].keep, 26 + 10 + 14.5);
    EXPECT_EQ(b[0].keep, 26 + b[1].keep);
}

TEST(LyricSheetLayout, HeaderRuleAndDiagrams) {
    EXPECT_TRUE(paginate({}).empty());
    auto pages = paginate({song("Empty", {})});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].items,
              (std::vector<Item>{{Kind::header(0), 738, 640}, {Kind::rule(), 630, 628.5}}));

    pages = paginate({song("Nine", {LyricSheetLine::words("x")}, 9)});
    ASSERT_EQ(pages.size(), 1u);
    const auto& items = pages[0].items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[2], (Item{Kind::diagrams(0, 7), 610.5, 526.5}));
    EXPECT_EQ(items[3], (Item{Kind::diagrams(7, 9), 526.5, 442.5}));
    EXPECT_EQ(items[4], (Item{Kind::words("x"), 442.5, 428}));
}

TEST(LyricSheetLayout, LongSongBreaksAcrossPagesWithoutSplittingBlocks) {
    using L = LyricSheetLine;
    std::vector<L> lines;
    for (int verse = 1; verse <= 12; ++verse) {
        lines.push_back(L::section("Verse " + std::to_string(verse)));
        lines.push_back(L::blank());
        for (int i = 0; i < 4; ++i) {
            lines.push_back(L::chords("G       C         D"));
            lines.push_back(L::words("Walking down the road again tonight"));
        }
        lines.push_back(L::blank());
    }
    const auto pages = paginate({song("Long", lines), song("Second", {L::words("Next song")})});
    ASSERT_GT(pages.size(), 3u);
    expectWellFormed(pages);
    int headings = 0, words = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& page = pages[p];
        if (p > 0 && page.song == 0) {
            EXPECT_EQ(page.items.front(), (Item{Kind::continued("Long"), 738, 716}));
            // The block after the marker starts right under it: no blank space first.
            EXPECT_EQ(page.items[1].top, 716);
        }
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            const auto& item = page.items[i];
            if (item.kind.tag == Tag::section) {
                ++headings;
                // A heading never ends a page: its first chords-and-words block follows it.
                ASSERT_LT(i + 2, page.items.size());
                EXPECT_EQ(page.items[i + 1].kind.tag, Tag::chords);
            }
            if (item.kind.tag == Tag::words) ++words;
            if (page.song == 0) {
                EXPECT_GE(item.bottom, 54);
            }
        }
    }
    EXPECT_EQ(headings, 12);
    EXPECT_EQ(words, 48 + 1);
    EXPECT_EQ(pages.back().song, 1);
    EXPECT_EQ(pages.back().items.front().kind, Kind::header(1));
}

TEST(LyricSheetLayout, HeadingNearTheBottomMovesWithWhatFollows) {
    using L = LyricSheetLine;
    // Fill the first page to 74, 20 points above the margin.
    std::vector<L> lines;
    for (int i = 0; i < 37; ++i)
        lines.push_back(L::words("filler"));
    lines.push_back(L::section("Chorus"));
    lines.push_back(L::blank());
    lines.push_back(L::chords("Am"));
    lines.push_back(L::words("sing"));
    const auto pages = paginate({song("S", lines)});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].items.back(), (Item{Kind::words("filler"), 88.5, 74}));
    EXPECT_EQ(pages[1].items, (std::vector<Item>{{Kind::continued("S"), 738, 716},
                                                 {Kind::section("Chorus"), 716, 690},
                                                 {Kind::chords("Am"), 680, 667},
                                                 {Kind::words("sing"), 667, 652.5}}));
}

TEST(LyricSheetLayout, BlanksAtTheTopOfAContinuationTakeNoSpace) {
    using L = LyricSheetLine;
    std::vector<L> lines;
    for (int i = 0; i < 38; ++i)
        lines.push_back(L::words("filler"));
    lines.push_back(L::blank());
    lines.push_back(L::blank());
    lines.push_back(L::words("after"));
    const auto pages = paginate({song("S", lines)});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].items, (std::vector<Item>{{Kind::continued("S"), 738, 716},
                                                 {Kind::words("after"), 716, 701.5}}));
}

TEST(LyricSheetLayout, BlockTallerThanAPageRunsBelowTheMargin) {
    using L = LyricSheetLine;
    Metrics m;
    m.section = 800;
    const auto pages = paginate({song("S", {L::words("a"), L::section("huge"), L::words("b")})}, m);
    ASSERT_EQ(pages.size(), 3u);
    // Placed whole on a continuation page of its own; what follows goes on the next one.
    ASSERT_EQ(pages[1].items.size(), 2u);
    EXPECT_EQ(pages[1].items[1], (Item{Kind::section("huge"), 716, -84}));
    EXPECT_EQ(pages[2].items, (std::vector<Item>{{Kind::continued("S"), 738, 716},
                                                 {Kind::words("b"), 716, 701.5}}));
}

namespace {
// Every character is 6 points wide except "W", which is 10.
class FixedMeasurer : public TextMeasurer {
  public:
    double width(std::string_view text, const TextFace&) const override {
        double w = 0;
        for (char c : text)
            w += c == 'W' ? 10 : 6;
        return w;
    }
};
}  // namespace

TEST(LyricSheetLayout, PlacedChordsStandOverTheirColumn) {
    const FixedMeasurer measurer;
    const TextFace face{"Courier Prime", 10.5};
    EXPECT_EQ(placeChords("G     C", "Hello world", measurer, face),
              (std::vector<PlacedChord>{{"G", 0}, {"C", 36}}));
    EXPECT_EQ(placeChords("  Am", "WWx", measurer, face), (std::vector<PlacedChord>{{"Am", 20}}));
    // Past the end of the words the blanks carry the column on.
    EXPECT_EQ(placeChords("    D", "ab", measurer, face), (std::vector<PlacedChord>{{"D", 24}}));
}
