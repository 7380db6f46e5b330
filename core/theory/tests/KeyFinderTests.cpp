#include <gtest/gtest.h>

#include <sstream>

#include "core/theory/KeyFinder.h"

using namespace cadrillo;

namespace {

using Mode = MusicalKey::Mode;
using Confidence = KeyAnalysis::Confidence;

MusicalKey key(std::string_view text) {
    return *MusicalKey::parse(text);
}

// A sheet with one chord per word, in song order, on one line.
ChordSheet ordered(std::string_view chords) {
    return ChordSheet(chords);
}

ChordSheet unordered(std::string_view chords) {
    std::vector<ChordSymbol> symbols;
    std::istringstream words{std::string(chords)};
    for (std::string word; words >> word;)
        symbols.push_back(*ChordSymbol::parse(word));
    return ChordSheet::fromSymbols(symbols);
}

KeyAnalysis analyze(const ChordSheet& sheet) {
    auto result = KeyFinder::analyze(sheet);
    EXPECT_TRUE(result);
    return result ? *result : KeyAnalysis{};
}

}  // namespace

TEST(KeyFinder, ChordScoresAndWeights) {
    EXPECT_DOUBLE_EQ(KeyFinder::degreeWeight(Mode::major, 0), 2.0);
    EXPECT_DOUBLE_EQ(KeyFinder::degreeWeight(Mode::minor, 10), 1.25);
    EXPECT_DOUBLE_EQ(KeyFinder::degreeWeight(Mode::major, 11), 0.3);
    const auto c = *ChordSymbol::parse("C");
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(c, key("C")), 1.5);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(c, key("Cm")), 0);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("Cm7"), key("Cm")), 1.5);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("C5"), key("Cm")), 0.75);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("Csus4"), key("C")), 0.75);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("G"), key("C")), 0);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("C7#9"), key("Cm")), 0);
}

TEST(KeyFinder, NothingWithoutChords) {
    EXPECT_FALSE(KeyFinder::analyze(ChordSheet("just lyrics here\n")));
    EXPECT_FALSE(KeyFinder::analyze(ChordSheet::fromSymbols({})));
    EXPECT_FALSE(KeyFinder::analyzeTexts("", {"not a chord", ""}));
}

TEST(KeyFinder, RankingAndConfidence) {
    struct Case {
        ChordSheet sheet;
        const char* key;
        const char* runnerUp;
        Confidence confidence;
    };
    const Case cases[] = {
        {ordered("C F G C"), "C", "F", Confidence::clear},
        {unordered("C F G C"), "C", "Am", Confidence::clear},
        {ordered("Am F C G"), "Am", "C", Confidence::likely},
        {ordered("Em C G D"), "Em", "G", Confidence::likely},
        {unordered("C G Am F"), "C", "Am", Confidence::unsure},
        {ordered("G5 C5 D5 G5"), "G", "Gm", Confidence::unsure},
        {ordered("C"), "C", "F", Confidence::clear},
        {ordered("C Fm C"), "C", "Fm", Confidence::unsure},
        {ordered("C Am E Am F G C"), "C", "Am", Confidence::unsure},
        {ordered("Cm Ab C Fm G Cm"), "Cm", "Fm", Confidence::clear},
        {unordered("Cm Ab C Fm G Cm"), "Cm", "Fm", Confidence::likely},
        // I-V-vi-IV in several keys.
        {ordered("C G Am F C"), "C", "Am", Confidence::clear},
        {ordered("G D Em C G"), "G", "Em", Confidence::clear},
        {ordered("D A Bm G D"), "D", "Bm", Confidence::clear},
        {ordered("E B C#m A E"), "E", "C#m", Confidence::clear},
        {ordered("Bb F Gm Eb Bb"), "Bb", "Gm", Confidence::clear},
        {ordered("Db Ab Bbm Gb Db"), "Db", "Bbm", Confidence::clear},
        // A minor blues.
        {ordered("Am7 Am7 Am7 Am7 Dm7 Dm7 Am7 Am7 E7 Dm7 Am7 E7"), "Am", "Dm", Confidence::clear},
    };
    for (const auto& c : cases) {
        const auto result = analyze(c.sheet);
        std::string label;
        for (const auto& ch : c.sheet.chords)
            label += ch.symbol.description() + " ";
        EXPECT_EQ(result.key, key(c.key)) << label;
        EXPECT_EQ(result.runnerUp, key(c.runnerUp)) << label;
        EXPECT_EQ(result.confidence, c.confidence) << label;
        EXPECT_EQ(result.chordCount, static_cast<int>(c.sheet.chords.size())) << label;
        if (!c.sheet.isOrdered) {
            EXPECT_TRUE(result.spans.empty()) << label;
        }
    }
    EXPECT_EQ(analyze(ordered("C F G C")).summary(), "C major (could also be F major)");
    EXPECT_EQ(enumName(Confidence::likely), "likely");
    EXPECT_EQ(enumFromName<Confidence>("unsure"), Confidence::unsure);
    EXPECT_FALSE(enumFromName<Confidence>("Clear"));
}

TEST(KeyFinder, OutsideChords) {
    struct Case {
        ChordSheet sheet;
        int index;
        const char* numeral;
        const char* reason;
    };
    const Case cases[] = {
        {ordered("C A7 Dm G7 C"), 1, "VI", "secondary dominant (V of ii)"},
        {ordered("C Am F G C D7 G C"), 5, "II", "secondary dominant (V of V)"},
        {ordered("C Bb F C"), 1, "bVII", "borrowed from C minor"},
        {ordered("C Fm C"), 1, "iv", "borrowed from C minor"},
        {ordered("C Am E Am F G C"), 2, "III", "secondary dominant (V of vi)"},
        {ordered("C F# C"), 1, "bV", "outside the key"},
        {ordered("Cm Ab C Fm G Cm"), 2, "I", "secondary dominant (V of iv)"},
        {unordered("Cm Ab C Fm G Cm"), 2, "I", "borrowed from C major"},
        // A dominant resolving to the tonic is no secondary dominant.
        {ordered("C F C7 C G C"), 2, "I", "outside the key"},
    };
    for (const auto& c : cases) {
        const auto result = analyze(c.sheet);
        std::string label;
        for (const auto& ch : c.sheet.chords)
            label += ch.symbol.description() + " ";
        ASSERT_EQ(result.outsideChords.size(), 1u) << label;
        const auto& outside = result.outsideChords.front();
        EXPECT_EQ(outside.chordIndex, c.index) << label;
        EXPECT_EQ(outside.key, result.key) << label;
        EXPECT_EQ(outside.numeral, c.numeral) << label;
        EXPECT_EQ(outside.reason, c.reason) << label;
    }
    EXPECT_EQ(analyze(ordered("C A7 Dm G7 C")).outsideChords.front().text(),
              "VI in C major, secondary dominant (V of ii)");
}

TEST(KeyFinder, ExactTotalsDecideTies) {
    // C F G C: 15 against 28/3 ordered. A single chord: F major, F minor and G major tie at
    // 2.5 behind C major, and F major comes first in key order.
    EXPECT_EQ(analyze(ordered("C")).runnerUp, key("F"));
    // G5 C5 D5 G5: G major and G minor both total 13; major comes first.
    EXPECT_EQ(analyze(ordered("G5 C5 D5 G5")).key, key("G"));
}

class ModulatingSong : public ::testing::Test {
  protected:
    static constexpr const char* text =
        "Verse\n"
        "C F G C\n"
        "C F G C\n"
        "Bridge\n"
        "E A B E\n"
        "A B E\n"
        "Outro\n"
        "C F G C\n";
};

TEST_F(ModulatingSong, FindsThePassageInAnotherKey) {
    const ChordSheet sheet(text);
    ASSERT_EQ(sheet.chords.size(), 19u);
    ASSERT_EQ(sheet.sections.size(), 3u);
    const auto result = analyze(sheet);
    EXPECT_EQ(result.key, key("C"));
    EXPECT_EQ(result.runnerUp, key("Am"));
    EXPECT_EQ(result.confidence, Confidence::likely);
    ASSERT_EQ(result.spans.size(), 1u);
    EXPECT_EQ(result.spans[0], (KeySpan{key("E"), 8, 15, "Bridge"}));
    EXPECT_TRUE(result.outsideChords.empty());
    EXPECT_EQ(result.changesText(), "C major \u25B8 E major (Bridge) \u25B8 C major");
    const auto markers = result.lineMarkers(sheet.chords);
    EXPECT_EQ(markers, (std::map<int, std::string>{{4, "\u25B8 E major"}, {7, "\u25C2 C major"}}));
}

TEST_F(ModulatingSong, WithoutSectionsTheSameSpanHasNoName) {
    const ChordSheet sheet("C F G C C F G C E A B E A B E C F G C");
    const auto result = analyze(sheet);
    ASSERT_EQ(result.spans.size(), 1u);
    EXPECT_EQ(result.spans[0], (KeySpan{key("E"), 8, 15, std::nullopt}));
    EXPECT_EQ(result.changesText(), "C major \u25B8 E major \u25B8 C major");
    // Every marker lands on the one line, joined by a space.
    EXPECT_EQ(result.lineMarkers(sheet.chords),
              (std::map<int, std::string>{{0, "\u25B8 E major \u25C2 C major"}}));
}

TEST(KeyFinder, ShortOrMildRunsAreNoPassages) {
    // One chord of another key, or a run where only one chord leaves the home key.
    for (const char* chords : {"C F G C E C F G C", "C F G C Am Em Am C F G C"})
        EXPECT_TRUE(analyze(ordered(chords)).spans.empty()) << chords;
    EXPECT_EQ(analyze(ordered("C F G C")).changesText(), "C major");
    EXPECT_TRUE(analyze(ordered("C F G C")).lineMarkers(ChordSheet("C F G C").chords).empty());
}

TEST(KeyFinder, PassageMarkersAtTheEndOfTheSheet) {
    // A song that ends in its new key: the closing marker would point past the last chord.
    KeyAnalysis analysis;
    analysis.key = key("C");
    analysis.chordCount = 4;
    analysis.spans = {{key("E"), 2, 4, std::nullopt}};
    const ChordSheet sheet("C G\nE B\n");
    EXPECT_EQ(analysis.lineMarkers(sheet.chords),
              (std::map<int, std::string>{{1, "\u25B8 E major"}}));
    EXPECT_EQ(analysis.changesText(), "C major \u25B8 E major");
    // Back-to-back passages: no return marker between them.
    analysis.chordCount = 6;
    analysis.spans = {{key("E"), 0, 2, "Verse"}, {key("D"), 2, 4, std::nullopt}};
    const ChordSheet six("E B\nD A\nC G\n");
    EXPECT_EQ(analysis.lineMarkers(six.chords),
              (std::map<int, std::string>{
                  {0, "\u25B8 E major"}, {1, "\u25B8 D major"}, {2, "\u25C2 C major"}}));
    EXPECT_EQ(analysis.changesText(), "E major (Verse) \u25B8 D major \u25B8 C major");
}

TEST(KeyFinder, TextsFallBackToShapeNames) {
    const auto fromChart = KeyFinder::analyzeTexts("Am F C G\n", {"D", "A"});
    ASSERT_TRUE(fromChart);
    EXPECT_EQ(fromChart->key, key("Am"));
    const auto fromShapes =
        KeyFinder::analyzeTexts("no chords here\n", {"C", "F", "bogus", "G", "C"});
    ASSERT_TRUE(fromShapes);
    EXPECT_EQ(fromShapes->key, key("C"));
    EXPECT_EQ(fromShapes->runnerUp, key("Am"));
    EXPECT_EQ(fromShapes->chordCount, 4);
    EXPECT_TRUE(fromShapes->spans.empty());
}
