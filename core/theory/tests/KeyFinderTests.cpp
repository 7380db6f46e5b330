/*
 * Checks how a key is found for a sheet's chords, with its runner-up and confidence, and how
 * chords and passages outside that key are reported. The helpers turn a string of names into a
 * sheet with or without song order, since order adds evidence and is needed for passages and
 * secondary dominants. Tables cover the ranking and the outside chords. The modulation tests then
 * follow spans of chord indices, whose end is exclusive, into the text and line markers shown for
 * them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/theory/KeyFinder.h"

using namespace cadrillo;

namespace {

using Mode = MusicalKey::Mode;
using Confidence = KeyAnalysis::Confidence;

// The parsed result is dereferenced unchecked, so the text has to be a valid key name.
MusicalKey key(std::string_view text) {
    return *MusicalKey::parse(text);
}

// A sheet with one chord per word, in song order, on one line.
ChordSheet ordered(std::string_view chords) {
    // As long as each word reads as a chord, a word's position is also its chord index, which the
    // index checks below count on.
    return ChordSheet(chords);
}

// Builds a sheet that knows its chords but not their order. The names are split at white space and
// dereferenced unchecked, so each word must be a valid chord name with no space inside.
ChordSheet unordered(std::string_view chords) {
    std::vector<ChordSymbol> symbols;
    std::istringstream words{std::string(chords)};
    for (std::string word; words >> word;)
        symbols.push_back(*ChordSymbol::parse(word));
    return ChordSheet::fromSymbols(symbols);
}

// Unwraps the result for the tests that expect one. An empty result records a failure and gives a
// default analysis, so the caller can go on without dereferencing nothing.
KeyAnalysis analyze(const ChordSheet& sheet) {
    auto result = KeyFinder::analyze(sheet);
    EXPECT_TRUE(result);
    return result ? *result : KeyAnalysis{};
}

}  // namespace

TEST(KeyFinder, ChordScoresAndWeights) {
    // The second argument is the distance from the tonic in semitones, not a scale step: 10 in
    // minor is the flat seventh and 11 in major the leading note.
    EXPECT_DOUBLE_EQ(KeyFinder::degreeWeight(Mode::major, 0), 2.0);
    EXPECT_DOUBLE_EQ(KeyFinder::degreeWeight(Mode::minor, 10), 1.25);
    EXPECT_DOUBLE_EQ(KeyFinder::degreeWeight(Mode::major, 11), 0.3);
    const auto c = *ChordSymbol::parse("C");
    // A chord on the tonic earns 1.5 if its third fits the mode and half of that, 0.75, if it has
    // no third, as with C5 and Csus4. A third of the other mode or another root earns 0.
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(c, key("C")), 1.5);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(c, key("Cm")), 0);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("Cm7"), key("Cm")), 1.5);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("C5"), key("Cm")), 0.75);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("Csus4"), key("C")), 0.75);
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("G"), key("C")), 0);
    // C7#9 also contains the pitch of the minor third, but its major third decides, so it earns
    // nothing in C minor.
    EXPECT_DOUBLE_EQ(KeyFinder::tonicWeight(*ChordSymbol::parse("C7#9"), key("Cm")), 0);
}

TEST(KeyFinder, NothingWithoutChords) {
    EXPECT_FALSE(KeyFinder::analyze(ChordSheet("just lyrics here\n")));
    EXPECT_FALSE(KeyFinder::analyze(ChordSheet::fromSymbols({})));
    // Neither source yields a chord: the chart text is empty, and the shape names that do not
    // parse are passed over.
    EXPECT_FALSE(KeyFinder::analyzeTexts("", {"not a chord", ""}));
}

TEST(KeyFinder, RankingAndConfidence) {
    struct Case {
        ChordSheet sheet;
        const char* key;
        const char* runnerUp;
        Confidence confidence;
    };
    // Order can change the winner: Am F C G in song order is A minor, while the same four chords
    // without order are C major and unsure. It can also change only the runner-up, as for C F G C,
    // or only the confidence, as for Cm Ab C Fm G Cm.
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
        // Twelve-bar blues on dominant sevenths: in the key of the tonic seventh, not of the
        // key a fourth up where it would be the dominant.
        {ordered("C7 F7 C7 C7 F7 F7 C7 C7 G7 F7 C7 G7"), "C", "F", Confidence::clear},
        {ordered("A7 D7 A7 A7 D7 D7 A7 A7 E7 D7 A7 E7"), "A", "D", Confidence::clear},
        {ordered("D7 G7 D7 D7 G7 G7 D7 D7 A7 G7 D7 A7"), "D", "G", Confidence::clear},
        {ordered("E7 A7 E7 E7 A7 A7 E7 E7 B7 A7 E7 B7"), "E", "A", Confidence::clear},
        {ordered("G7 C7 G7 G7 C7 C7 G7 G7 D7 C7 G7 D7"), "G", "C", Confidence::clear},
        {ordered("Bb7 Eb7 Bb7 Bb7 Eb7 Eb7 Bb7 Bb7 F7 Eb7 Bb7 F7"), "Bb", "Eb", Confidence::clear},
        {ordered("A7 A7 A7 A7 D7 D7 A7 A7 E7 D7 A7 E7"), "A", "D", Confidence::clear},
        {ordered("E9 A9 E9 E9 A9 A9 E9 E9 B9 A9 E9 B9"), "E", "A", Confidence::clear},
        {ordered("F7 Bb7 F7 Cm7 F7 Bb7 Bdim7 F7 D7 Gm7 C7 F7 C7"), "F", "Gm", Confidence::clear},
        {ordered("C7 G7 F7 C7"), "C", "F", Confidence::clear},
        {ordered("E7 A7 B7"), "E", "A", Confidence::clear},
        {unordered("C7 F7 C7 C7 F7 F7 C7 C7 G7 F7 C7 G7"), "C", "F", Confidence::clear},
        {unordered("G7 C7 D7"), "G", "C", Confidence::clear},
        // Dominant sevenths that are no blues keep the key they lead to.
        {ordered("C E7 A7 D7 G7 C"), "C", "Am", Confidence::clear},
        {ordered("G E7 A7 D7 G"), "G", "D", Confidence::clear},
        {ordered("F D7 G7 C7 F"), "F", "C", Confidence::clear},
        {ordered("F F7 Bb C7 F"), "F", "Bb", Confidence::clear},
        {ordered("Bb Bb7 Eb F7 Bb"), "Bb", "Eb", Confidence::clear},
        {ordered("D D7 G E7 A7 D"), "D", "G", Confidence::clear},
        {ordered("A E7 A A7 D E7 A"), "A", "D", Confidence::clear},
        {ordered("F7 C7 F7 C7"), "F", "Fm", Confidence::clear},
    };
    for (const auto& c : cases) {
        const auto result = analyze(c.sheet);
        // Spells out the chords of the case, since a failure inside the loop would not otherwise
        // tell which sheet it came from.
        std::string label;
        for (const auto& ch : c.sheet.chords)
            label += ch.symbol.description() + " ";
        EXPECT_EQ(result.key, key(c.key)) << label;
        EXPECT_EQ(result.runnerUp, key(c.runnerUp)) << label;
        EXPECT_EQ(result.confidence, c.confidence) << label;
        // Repeated chords count each time, so C F G C makes 4.
        EXPECT_EQ(result.chordCount, static_cast<int>(c.sheet.chords.size())) << label;
        // A passage is a run of neighbouring chords, which has no meaning when the order is
        // unknown.
        if (!c.sheet.isOrdered) {
            EXPECT_TRUE(result.spans.empty()) << label;
        }
    }
    // The runner-up is named even though this case is rated clear in the table above.
    EXPECT_EQ(analyze(ordered("C F G C")).summary(), "C major (could also be F major)");
    EXPECT_EQ(enumName(Confidence::likely), "likely");
    EXPECT_EQ(enumFromName<Confidence>("unsure"), Confidence::unsure);
    // Names are matched with their case, so the capital letter makes this one unknown.
    EXPECT_FALSE(enumFromName<Confidence>("Clear"));
}

TEST(KeyFinder, OutsideChords) {
    struct Case {
        ChordSheet sheet;
        int index;
        const char* numeral;
        const char* reason;
    };
    // The numeral gives the root's distance from the tonic and is lower case for a minor chord;
    // the seventh is left out, so A7 in C is VI. A secondary dominant is judged by the chord that
    // follows: C before Fm is V of iv in C minor, but without order the same C is only borrowed
    // from C major.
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
        // Stops the test unless there is exactly one entry, because front() on an empty list would
        // be undefined.
        ASSERT_EQ(result.outsideChords.size(), 1u) << label;
        const auto& outside = result.outsideChords.front();
        EXPECT_EQ(outside.chordIndex, c.index) << label;
        // No case here has a passage in another key, so the chord is measured against the home
        // key.
        EXPECT_EQ(outside.key, result.key) << label;
        EXPECT_EQ(outside.numeral, c.numeral) << label;
        EXPECT_EQ(outside.reason, c.reason) << label;
    }
    EXPECT_EQ(analyze(ordered("C A7 Dm G7 C")).outsideChords.front().text(),
              "VI in C major, secondary dominant (V of ii)");
}

TEST(KeyFinder, TheSeventhsOfABluesBelongToIt) {
    // The tonic and subdominant sevenths of a blues are no outside chords and make no passage
    // in another key; what really leaves the key still does.
    for (const char* blues :
         {"C7 F7 C7 C7 F7 F7 C7 C7 G7 F7 C7 G7", "Bb7 Eb7 Bb7 Bb7 Eb7 Eb7 Bb7 Bb7 F7 Eb7 Bb7 F7",
          "E9 A9 E9 E9 A9 A9 E9 E9 B9 A9 E9 B9", "C7 G7 F7 C7"}) {
        const auto result = analyze(ordered(blues));
        EXPECT_TRUE(result.outsideChords.empty()) << blues;
        EXPECT_TRUE(result.spans.empty()) << blues;
        // Without passages the text of the changes is just the name of the home key.
        EXPECT_EQ(result.changesText(), result.key.name()) << blues;
    }
    const auto jazz = analyze(ordered("F7 Bb7 F7 Cm7 F7 Bb7 Bdim7 F7 D7 Gm7 C7 F7 C7"));
    // Each text starts with its chord index, so one comparison checks which chords are reported,
    // in what order and why.
    std::vector<std::string> texts;
    for (const auto& outside : jazz.outsideChords)
        texts.push_back(std::to_string(outside.chordIndex) + " " + outside.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"3 v in F major, borrowed from F minor",
                                               "6 bv\u00B0 in F major, outside the key",
                                               "8 VI in F major, secondary dominant (V of ii)"}));
    // A seventh the blues does not make its own is still outside: the D7 of a blues in C.
    const auto turnaround = analyze(ordered("C7 F7 C7 C7 F7 F7 C7 A7 D7 G7 C7 G7"));
    EXPECT_EQ(turnaround.key, key("C"));
    ASSERT_EQ(turnaround.outsideChords.size(), 2u);
    // A7 moves to D7 and not to the minor chord on ii, so it is not called a dominant of ii. D7
    // moves to G7, the dominant of C, and so counts as V of V.
    EXPECT_EQ(turnaround.outsideChords[0].text(), "VI in C major, outside the key");
    EXPECT_EQ(turnaround.outsideChords[1].text(), "II in C major, secondary dominant (V of V)");
    // Without the blues its sevenths are outside the key as before: C7 leading back to C.
    EXPECT_EQ(analyze(ordered("C F C7 C G C")).outsideChords.size(), 1u);
    // A chain of secondary dominants holds I7 IV7 V of several keys but is no blues.
    const auto chain = analyze(ordered("C E7 A7 D7 G7 C"));
    // E7 and A7 each lead to another chord outside the key and get the plain reason, while D7
    // leads to G7 and is V of V.
    std::vector<std::string> chainTexts;
    for (const auto& outside : chain.outsideChords)
        chainTexts.push_back(outside.text());
    EXPECT_EQ(chainTexts, (std::vector<std::string>{"III in C major, outside the key",
                                                    "VI in C major, outside the key",
                                                    "II in C major, secondary dominant (V of V)"}));
    // Three outside chords in a row, E7 A7 D7, still do not make a passage.
    EXPECT_TRUE(chain.spans.empty());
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
    // The chord and section counts are settled first, so a misread sheet shows up here and not as
    // a puzzling span further down.
    ASSERT_EQ(sheet.chords.size(), 19u);
    ASSERT_EQ(sheet.sections.size(), 3u);
    const auto result = analyze(sheet);
    EXPECT_EQ(result.key, key("C"));
    EXPECT_EQ(result.runnerUp, key("Am"));
    EXPECT_EQ(result.confidence, Confidence::likely);
    ASSERT_EQ(result.spans.size(), 1u);
    // The end is exclusive: 15 is the first chord of the outro, one past the last E of the bridge.
    EXPECT_EQ(result.spans[0], (KeySpan{key("E"), 8, 15, "Bridge"}));
    // E, A and B would all lie outside C major. The list is empty because chords inside a passage
    // are judged by the passage's own key.
    EXPECT_TRUE(result.outsideChords.empty());
    EXPECT_EQ(result.changesText(), "C major \u25B8 E major (Bridge) \u25B8 C major");
    const auto markers = result.lineMarkers(sheet.chords);
    EXPECT_EQ(markers, (std::map<int, std::string>{{4, "\u25B8 E major"}, {7, "\u25C2 C major"}}));
}

TEST_F(ModulatingSong, WithoutSectionsTheSameSpanHasNoName) {
    // The same 19 chords in the same order, so the span keeps its indices and only the name is
    // lost.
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
    // The analysis holds chord indices, not lines, so lineMarkers needs the chords of the same
    // song to find where a marker goes.
    EXPECT_TRUE(analyze(ordered("C F G C")).lineMarkers(ChordSheet("C F G C").chords).empty());
}

TEST(KeyFinder, PassageMarkersAtTheEndOfTheSheet) {
    // A song that ends in its new key: the closing marker would point past the last chord.
    KeyAnalysis analysis;
    // The analysis is filled in by hand, so the markers and the text are tested apart from the
    // search for passages.
    analysis.key = key("C");
    analysis.chordCount = 4;
    analysis.spans = {{key("E"), 2, 4, std::nullopt}};
    const ChordSheet sheet("C G\nE B\n");
    EXPECT_EQ(analysis.lineMarkers(sheet.chords),
              (std::map<int, std::string>{{1, "\u25B8 E major"}}));
    // The text opens with the home key because the passage starts at chord 2. It does not return
    // to C, as the span's end, 4, equals the chord count.
    EXPECT_EQ(analysis.changesText(), "C major \u25B8 E major");
    // Back-to-back passages: no return marker between them.
    analysis.chordCount = 6;
    analysis.spans = {{key("E"), 0, 2, "Verse"}, {key("D"), 2, 4, std::nullopt}};
    const ChordSheet six("E B\nD A\nC G\n");
    EXPECT_EQ(analysis.lineMarkers(six.chords),
              (std::map<int, std::string>{
                  {0, "\u25B8 E major"}, {1, "\u25B8 D major"}, {2, "\u25C2 C major"}}));
    // The home key is not named first here, because the first passage already starts at chord 0.
    EXPECT_EQ(analysis.changesText(), "E major (Verse) \u25B8 D major \u25B8 C major");
}

TEST(KeyFinder, TextsFallBackToShapeNames) {
    // The chart has chords of its own, so the shape names D and A are left out; with them the key
    // would rest on other chords.
    const auto fromChart = KeyFinder::analyzeTexts("Am F C G\n", {"D", "A"});
    ASSERT_TRUE(fromChart);
    EXPECT_EQ(fromChart->key, key("Am"));
    const auto fromShapes =
        KeyFinder::analyzeTexts("no chords here\n", {"C", "F", "bogus", "G", "C"});
    // The name that does not parse is skipped, leaving C F G C and a count of 4. The runner-up is
    // A minor, as for the unordered C F G C in the ranking table, and not F major: shape names
    // carry no song order, so there are no spans either.
    ASSERT_TRUE(fromShapes);
    EXPECT_EQ(fromShapes->key, key("C"));
    EXPECT_EQ(fromShapes->runnerUp, key("Am"));
    EXPECT_EQ(fromShapes->chordCount, 4);
    EXPECT_TRUE(fromShapes->spans.empty());
}
