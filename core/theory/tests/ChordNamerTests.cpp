#include <gtest/gtest.h>

#include <set>

#include "core/theory/ChordBuilder.h"
#include "core/theory/ChordNamer.h"
#include "core/theory/ChordShape.h"

using namespace cadrillo;

namespace {

struct Named {
    std::string name;
    double score;
};

std::vector<Named> named(const std::vector<int>& notes, int limit = 100) {
    std::vector<Named> out;
    for (const auto& c : ChordNamer::candidates(notes, limit))
        out.push_back({c.description(), c.score});
    return out;
}

// The first names for the notes (lowest first) are the expected ones with their scores; with
// `only`, there are no others.
void expectNames(const std::vector<int>& notes, const std::vector<Named>& expected, bool only) {
    const auto got = named(notes);
    const auto label = expected.front().name;
    ASSERT_GE(got.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << label;
        EXPECT_NEAR(got[i].score, expected[i].score, 1e-9) << expected[i].name;
    }
    if (only) {
        EXPECT_EQ(got.size(), expected.size()) << label;
    }
}

struct NamingCase {
    std::vector<int> notes;  // lowest first
    std::vector<Named> expected;
};

ChordBuilder builder(std::string_view shape, int capo = 0) {
    return ChordBuilder(Tuning::standard(), capo, ChordShape::parse(shape)->frets);
}

}  // namespace

TEST(ChordNamer, RanksMatchesByScore) {
    // C4 = 60; notes lowest first.
    const NamingCase cases[] = {
        {{60, 64, 67}, {{"C", 12.7}}},
        {{57, 60, 64, 67}, {{"Am7", 12.589}, {"C6/A", 9.593}}},
        {{60, 67}, {{"C5", 12.798}}},
        {{60, 64}, {{"C", 3 + 10.0 * 2 / 3 - 0.3}}},
        {{64, 72, 79}, {{"C/E", 9.7}}},
        {{64, 69, 72, 79}, {{"C6/E", 9.593}, {"Am7/E", 9.589}}},
        {{55, 59, 62, 65}, {{"G7", 12.591}}},
        {{59, 62, 65, 67}, {{"G7/B", 9.591}}},
        {{59, 62, 65}, {{"Bdim", 12.695}, {"Dm6/B", 7.092}}},
        {{56, 59, 63}, {{"G#m", 12.699}, {"B6/Ab", 7.093}}},
        {{56, 60, 63}, {{"Ab", 12.7}}},
    };
    for (const auto& c : cases)
        expectNames(c.notes, c.expected, c.expected.size() == 1);
}

TEST(ChordNamer, WholeInversionsBeatChordsMissingTheirFifth) {
    // Three notes that are a whole minor or diminished triad over its third, and also a sixth
    // chord without its fifth over its root: the inversion comes first, the sixth chord keeps
    // its score behind it. Chords without a third stay in score order.
    const NamingCase cases[] = {
        {{48, 52, 57}, {{"Am/C", 9.699}, {"C6", 10.093}}},     // C E A
        {{55, 59, 64}, {{"Em/G", 9.699}, {"G6", 10.093}}},     // G B E
        {{53, 57, 62}, {{"Dm/F", 9.699}, {"F6", 10.093}}},     // F A D
        {{50, 53, 59}, {{"Bdim/D", 9.695}, {"Dm6", 10.092}}},  // D F B
        {{51, 55, 60}, {{"Cm/Eb", 9.699}, {"Eb6", 10.093}}},   // Eb G C
        {{57, 60, 66}, {{"F#dim/A", 9.695}, {"Am6", 10.092}}},
        {{56, 60, 65}, {{"Fm/Ab", 9.699}, {"Ab6", 10.093}}},
        // Spread over two octaves, doubled: still the inversion.
        {{40, 52, 55, 59, 64, 67}, {{"Em", 12.699}}},
        {{43, 52, 59, 64, 71}, {{"Em/G", 9.699}, {"G6", 10.093}}},
        // Suspended and power chords are ambiguous among themselves: plain score order.
        {{50, 55, 60}, {{"D7sus4", 10.085}, {"Csus2/D", 9.697}, {"Gsus4/D", 9.696}}},
        {{48, 53, 58}, {{"C7sus4", 10.085}, {"Bbsus2/C", 9.697}}},
    };
    for (const auto& c : cases)
        expectNames(c.notes, c.expected, false);
    // The chord builder names a fingered inversion the same way, and spells its notes for it:
    // G# F B with G# lowest is F diminished over A flat, no longer a G sharp minor sixth.
    EXPECT_EQ(builder("x32210").candidates(false).front().description(), "Am/C");
    EXPECT_EQ(builder("4x34xx").candidates(false).front().description(), "Fdim/Ab");
    EXPECT_EQ(builder("4x34xx").noteNames(), (std::vector<std::string>{"Ab", "F", "B"}));
}

TEST(ChordNamer, TriadOverAForeignBassIsASlashChord) {
    const NamingCase cases[] = {
        {{44, 60, 64, 67}, {{"C/Ab", 9.7}}},  // Ab under C E G
        {{42, 60, 64, 67}, {{"C/F#", 9.7}}},
        {{51, 60, 64, 67}, {{"C/Eb", 9.7}}},
        {{47, 53, 57, 60}, {{"F/B", 9.7}}},
        {{47, 56, 60, 63}, {{"Ab/B", 9.7}}},
        {{50, 60, 64, 68}, {{"Caug/D", 9.694}, {"Eaug/D", 9.694}, {"Abaug/D", 9.694}}},
        // A chord that explains every note keeps its name first; the slash chord follows.
        {{48, 49, 52, 58}, {{"C7b9", 10.478}, {"Bbdim/C", 9.695}}},
        {{49, 60, 63, 67}, {{"Eb13/C#", 10.0 * 4 / 6 - 0.6 - 0.026}, {"Cm/C#", 9.699}}},
    };
    for (const auto& c : cases)
        expectNames(c.notes, c.expected, true);
    // A bass the whole chord takes in is no foreign bass: C E G over Bb is C7/Bb, never C/Bb;
    // C E G over A is Am7 in root position.
    for (const auto& notes : {std::vector<int>{46, 60, 64, 67}, std::vector<int>{45, 60, 64, 67}})
        for (const auto& c : named(notes))
            EXPECT_NE(c.name.substr(0, 2), "C/") << c.name;
    EXPECT_EQ(named({46, 60, 64, 67}).front().name, "C7/Bb");
    // Only a whole triad goes over a foreign bass, never a power chord.
    for (const auto& c : named({44, 60, 67}))
        EXPECT_NE(c.name, "C5/Ab");
    EXPECT_TRUE(named({49, 60, 67}).empty());
}

TEST(ChordNamer, NothingToName) {
    EXPECT_TRUE(ChordNamer::candidates({}, 6).empty());
    EXPECT_TRUE(ChordNamer::candidates({60}, 6).empty());
    EXPECT_TRUE(ChordNamer::candidates({60, 72, 48}, 6).empty());
    EXPECT_TRUE(ChordNamer::candidates({60, 64, 67}, 0).empty());
    EXPECT_EQ(ChordNamer::candidates({57, 60, 64, 67}, 1).size(), 1u);
    // Notes no quality explains.
    EXPECT_TRUE(ChordNamer::candidates({60, 61, 62}, 6).empty());
}

TEST(ChordNamer, SameNameIsListedOnce) {
    const auto all = ChordNamer::candidates({48, 52, 55, 57, 62, 64, 67, 70}, 100);
    std::set<std::string> names;
    for (const auto& c : all)
        EXPECT_TRUE(names.insert(c.description()).second) << c.description();
}

TEST(ChordBuilder, StartsFromFretsOnlyWhenEveryStringHasOne) {
    const ChordBuilder short_(Tuning::standard(), 0,
                              std::vector<std::optional<int>>{0, 2, 2, 1, 0});
    EXPECT_EQ(short_.frets, std::vector<std::optional<int>>(6));
    const ChordBuilder high(Tuning::standard(), 0,
                            std::vector<std::optional<int>>{20, std::nullopt, -1, 0, 3, 15});
    EXPECT_EQ(high.frets, (std::vector<std::optional<int>>{15, std::nullopt, -1, 0, 3, 15}));
    EXPECT_EQ(ChordBuilder(Tuning::standard(), 2).frets.size(), 6u);
}

TEST(ChordBuilder, TapsAndOpenStrings) {
    ChordBuilder b(Tuning::standard(), 0);
    b.tapFret(1, 3);
    EXPECT_EQ(b.frets[1], 3);
    b.tapFret(1, 5);
    EXPECT_EQ(b.frets[1], 5);
    b.tapFret(1, 5);
    EXPECT_EQ(b.frets[1], std::nullopt);
    for (auto [string, fret] : {std::pair{-1, 3}, {6, 3}, {0, 0}, {0, 16}})
        b.tapFret(string, fret);
    EXPECT_EQ(b.frets, std::vector<std::optional<int>>(6));

    b.toggleOpen(2);
    EXPECT_EQ(b.frets[2], 0);
    b.toggleOpen(2);
    EXPECT_EQ(b.frets[2], std::nullopt);
    b.tapFret(2, 4);
    b.toggleOpen(2);
    EXPECT_EQ(b.frets[2], 0);
    b.toggleOpen(7);
    b.toggleOpen(-1);
    EXPECT_EQ(b.frets, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, 0, std::nullopt,
                                                        std::nullopt, std::nullopt}));
}

TEST(ChordBuilder, NoteAndIntervalNames) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(builder("022100").noteNames(), (Names{"E", "B", "E", "G#", "B", "E"}));
    EXPECT_EQ(builder("x32010").noteNames(), (Names{"C", "E", "G", "C", "E"}));
    EXPECT_EQ(builder("133211").noteNames(), (Names{"F", "C", "F", "A", "C", "F"}));
    EXPECT_EQ(builder("466444").noteNames(), (Names{"G#", "D#", "G#", "B", "D#", "G#"}));
    EXPECT_EQ(builder("x32010").intervalNames(), (Names{"R", "3", "5", "R", "3"}));
    EXPECT_EQ(builder("332010").intervalNames(), (Names{"R", "4", "6", "R", "4", "6"}));
    EXPECT_TRUE(builder("xxxxxx").intervalNames().empty());
    EXPECT_TRUE(builder("xxxxxx").noteNames().empty());
    EXPECT_EQ(ChordBuilder::intervalName(-1), "7");
    EXPECT_EQ(ChordBuilder::intervalName(14), "2");
}

TEST(ChordBuilder, CandidatesWithAndWithoutTheCapo) {
    const auto b = builder("x32010", 2);
    EXPECT_EQ(b.pitches(), (std::vector<int>{50, 54, 57, 62, 66}));
    EXPECT_EQ(b.candidates(true).front().description(), "C");
    EXPECT_EQ(b.candidates(false).front().description(), "D");
    EXPECT_LE(builder("x02010").candidates(false).size(), 6u);
}
