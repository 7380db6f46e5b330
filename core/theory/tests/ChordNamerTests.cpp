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

ChordBuilder builder(std::string_view shape, int capo = 0) {
    return ChordBuilder(Tuning::standard(), capo, ChordShape::parse(shape)->frets);
}

}  // namespace

TEST(ChordNamer, RanksMatchesByScore) {
    // C4 = 60; notes lowest first.
    struct Case {
        std::vector<int> notes;
        std::vector<Named> expected;
    };
    const Case cases[] = {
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
    for (const auto& c : cases) {
        const auto got = named(c.notes);
        ASSERT_GE(got.size(), c.expected.size()) << c.expected.front().name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].name);
            EXPECT_NEAR(got[i].score, c.expected[i].score, 1e-9) << c.expected[i].name;
        }
        if (c.expected.size() == 1) {
            EXPECT_EQ(got.size(), 1u) << c.expected.front().name;
        }
    }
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
