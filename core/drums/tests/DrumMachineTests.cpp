/*
 * Builds small drum patterns and machines and reads them back to pin down the voice table, the
 * text form of steps, and how a machine clamps, looks up, measures and compares its contents. Rows
 * are mostly written as text and turned into steps by parseRow, then handed to a pattern and on to
 * a machine. The chain and the regions refer to patterns by name, so several tests feed in names
 * that no pattern has. The tests share no state, and none of them renders notes.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/drums/DrumMachine.h"

namespace cadrillo {
namespace {

using V = DrumVoice;
using Steps = std::vector<DrumStep>;

TEST(DrumVoice, TableOfVoices) {
    struct Row {
        V voice;
        const char* raw;
        const char* name;
        int note;
    };
    // Row order is part of the check, since entry i must equal DrumVoices::all[i]. The notes do
    // not rise with it: openHat is 46 and the lowTom after it is 45.
    const Row rows[] = {
        {V::kick, "kick", "Kick", 36},
        {V::snare, "snare", "Snare", 38},
        {V::clap, "clap", "Clap", 39},
        {V::closedHat, "closedHat", "Closed Hat", 42},
        {V::openHat, "openHat", "Open Hat", 46},
        {V::lowTom, "lowTom", "Low Tom", 45},
        {V::highTom, "highTom", "High Tom", 50},
        {V::crash, "crash", "Crash", 49},
        {V::sideStick, "sideStick", "Side Stick", 37},
        {V::floorTom, "floorTom", "Floor Tom", 43},
        {V::midTom, "midTom", "Mid Tom", 47},
        {V::ride, "ride", "Ride", 51},
        {V::rideBell, "rideBell", "Ride Bell", 53},
        {V::china, "china", "China", 52},
        {V::splash, "splash", "Splash", 55},
        {V::tambourine, "tambourine", "Tambourine", 54},
        {V::cowbell, "cowbell", "Cowbell", 56},
        {V::shaker, "shaker", "Shaker", 70},
        {V::crash2, "crash2", "Crash 2", 57},
        {V::rideCrash, "rideCrash", "Ride Crash", 59},
        {V::pedalHat, "pedalHat", "Pedal Hat", 44},
    };
    ASSERT_EQ(DrumVoices::all.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(DrumVoices::all[i], r.voice) << r.raw;
        EXPECT_EQ(rawValue(r.voice), r.raw);
        EXPECT_EQ(drumVoiceFromRawValue(r.raw), r.voice);
        EXPECT_EQ(displayName(r.voice), r.name);
        EXPECT_EQ(midiNote(r.voice), r.note) << r.raw;
    }
    EXPECT_EQ(drumVoiceFromRawValue("Kick"), std::nullopt);
    EXPECT_EQ(std::vector(DrumVoices::alwaysShown.begin(), DrumVoices::alwaysShown.end()),
              std::vector(DrumVoices::all.begin(), DrumVoices::all.begin() + 8));
}

TEST(DrumStep, CharactersAndRows) {
    struct Case {
        const char* c;
        std::optional<DrumStep> step;
    };
    // There are three outcomes: a hit, an off step, which an unfamiliar character such as the
    // accented e also gives, and nullopt for separators, which take up no step at all.
    const Case cases[] = {{"x", DrumStep::on},     {"o", DrumStep::on},       {"*", DrumStep::on},
                          {"X", DrumStep::accent}, {"O", DrumStep::accent},   {"-", DrumStep::off},
                          {".", DrumStep::off},    {"\u00e9", DrumStep::off}, {" ", std::nullopt},
                          {"|", std::nullopt},     {"\t", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(DrumSteps::fromCharacter(c.c), c.step) << c.c;

    EXPECT_EQ(DrumSteps::parseRow("x---|x---").size(), 8u);
    // Space and tab drop out, and the multi-byte last character counts once, so seven characters
    // give five steps.
    EXPECT_EQ(DrumSteps::parseRow("X- x\t*\u00e9"),
              (Steps{DrumStep::accent, DrumStep::off, DrumStep::on, DrumStep::on, DrumStep::off}));
    EXPECT_EQ(character(DrumStep::off), '-');
    EXPECT_EQ(character(DrumStep::on), 'x');
    EXPECT_EQ(character(DrumStep::accent), 'X');
    EXPECT_EQ(next(DrumStep::off), DrumStep::on);
    EXPECT_EQ(next(DrumStep::on), DrumStep::accent);
    EXPECT_EQ(next(DrumStep::accent), DrumStep::off);
    EXPECT_EQ(DrumSteps::onVelocity, 90);
    EXPECT_EQ(DrumSteps::accentVelocity, 122);
}

TEST(DrumMachine, Starter) {
    const DrumMachine m;
    EXPECT_EQ(m, DrumMachine::starter());
    ASSERT_EQ(m.patterns.size(), 1u);
    const auto& a = m.patterns[0];
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.bars, 1);
    EXPECT_FALSE(a.drummer);
    EXPECT_TRUE(a.keptLines.empty());
    EXPECT_EQ(m.chain, std::vector<std::string>{"A"});
    EXPECT_EQ(m.swing, 0);
    EXPECT_EQ(m.stepsPerBeat, 4);
    EXPECT_TRUE(m.regions.empty());
    auto played = [&](V voice) {
        std::vector<int> steps;
        for (int i = 0; i < 16; ++i)
            if (m.step("A", voice, i) == DrumStep::on) steps.push_back(i);
        return steps;
    };
    EXPECT_EQ(played(V::kick), (std::vector<int>{0, 8}));
    EXPECT_EQ(played(V::snare), (std::vector<int>{4, 12}));
    EXPECT_EQ(played(V::closedHat), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ(a.rows.at(V::kick).size(), 16u);
}

TEST(DrumMachine, ConstructorsClamp) {
    // Swing is held to 0 through 60 and a pattern's bars to 1 through 4. Of the grids tried here,
    // 3 is kept while 2 becomes 4.
    const DrumMachine m({}, {}, 75, 2, {});
    EXPECT_EQ(m.swing, 60);
    EXPECT_EQ(m.stepsPerBeat, 4);
    EXPECT_EQ(DrumMachine({}, {}, -5, 3, {}).swing, 0);
    EXPECT_EQ(DrumMachine({}, {}, 10, 3, {}).stepsPerBeat, 3);
    EXPECT_EQ(DrumPattern("B", 9, {}).bars, 4);
    EXPECT_EQ(DrumPattern("B", 0, {}).bars, 1);
}

TEST(DrumMachine, StepsPerBar) {
    struct Case {
        int beats, unit, sixteenths, triplets;
    };
    // The expected counts follow beats * 4 / unit * steps per beat, rounded to the nearest whole
    // with halves going up, and at least 1. For 7/8 in triplets that is 7 * 4 / 8 * 3 = 10.5, so
    // 11; for 1/32 it is 0.375, which would round to 0 but gives 1.
    const Case cases[] = {{4, 4, 16, 12}, {3, 4, 12, 9},  {6, 8, 12, 9}, {7, 8, 14, 11},
                          {5, 8, 10, 8},  {2, 2, 16, 12}, {1, 16, 1, 1}, {1, 32, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(DrumMachine::stepsPerBar(c.beats, c.unit, 4), c.sixteenths)
            << c.beats << "/" << c.unit;
        EXPECT_EQ(DrumMachine::stepsPerBar(c.beats, c.unit, 3), c.triplets)
            << c.beats << "/" << c.unit;
    }
    DrumMachine triplets({}, {}, 0, 3, {});
    EXPECT_EQ(triplets.stepsPerBar(TimeSignature{7, 8}), 11);
    // A stored meter without a unit never divides by zero.
    EXPECT_EQ(DrumMachine::stepsPerBar(4, 0, 4), 16);
}

DrumPattern pattern(std::string name, std::int64_t bars) {
    return DrumPattern(std::move(name), bars, {});
}

TEST(DrumMachine, NextPatternName) {
    DrumMachine m;
    EXPECT_EQ(m.nextPatternName(), "B");
    m.patterns = {pattern("A", 1), pattern("C", 1)};
    EXPECT_EQ(m.nextPatternName(), "B");
    m.patterns.clear();
    for (char c = 'A'; c <= 'Z'; ++c)
        m.patterns.push_back(pattern(std::string(1, c), 1));
    // With all 26 letters taken the name becomes P and a number, 27 for the 27th pattern.
    EXPECT_EQ(m.nextPatternName(), "P27");
    m.patterns.push_back(pattern("P27", 1));
    EXPECT_EQ(m.nextPatternName(), "P28");
}

TEST(DrumMachine, ChainAndBars) {
    DrumMachine m({pattern("A", 2), pattern("B", 3)}, {}, 0, 4, {});
    // An empty chain plays the first pattern alone.
    EXPECT_EQ(m.bars(), 2);
    // Unknown names are skipped and repeats count again: B, A, B is 3 + 2 + 3 = 8 bars.
    m.chain = {"B", "missing", "A", "B"};
    auto played = m.chainPatterns();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0]->name, "B");
    EXPECT_EQ(played[1]->name, "A");
    EXPECT_EQ(m.bars(), 8);
    m.chain = {"missing"};
    EXPECT_EQ(m.bars(), 2);

    // Once there are regions, the furthest region end sets the length instead of the chain. A ends
    // at 0 + 4 = 4, and the region without a pattern counts as one bar, ending at 8 + 1 = 9.
    DrumMachine regions({pattern("A", 4)}, {"A"}, 0, 4, {{"A", 0}, {"gone", 8}});
    EXPECT_EQ(regions.bars(), 9);
    EXPECT_EQ(DrumMachine({}, {}, 0, 4, {}).bars(), 1);
    EXPECT_TRUE(DrumMachine({}, {}, 0, 4, {}).chainPatterns().empty());
}

TEST(DrumMachine, LookupsTakeTheFirstPatternOfAName) {
    DrumPattern first("A", 1, {{V::kick, DrumSteps::parseRow("x")}});
    DrumPattern second("A", 1, {{V::kick, DrumSteps::parseRow("X")}});
    // Duplicate names are accepted here; the on step of the first pattern, against the accent of
    // the second, shows which one a lookup took.
    DrumMachine m({first, second}, {"A"}, 0, 4, {});
    EXPECT_EQ(m.pattern("A")->rows.at(V::kick)[0], DrumStep::on);
    EXPECT_EQ(m.pattern("B"), nullptr);
    EXPECT_EQ(m.step("A", V::kick, 0), DrumStep::on);
    // A step past the row's end, a negative one, a voice without a row and an unknown pattern all
    // read as off rather than failing.
    EXPECT_EQ(m.step("A", V::kick, 1), DrumStep::off);
    EXPECT_EQ(m.step("A", V::kick, -1), DrumStep::off);
    EXPECT_EQ(m.step("A", V::snare, 0), DrumStep::off);
    EXPECT_EQ(m.step("B", V::kick, 0), DrumStep::off);
}

TEST(DrumPattern, RowsVisibleAndExtraVoices) {
    DrumPattern p("A", 1,
                  {{V::kick, DrumSteps::parseRow("x-X")},
                   {V::ride, {}},
                   {V::pedalHat, DrumSteps::parseRow("x")}});
    // The stored row has 3 steps: asking for 2 cuts it and asking for 5 pads it with off. The
    // second call still finds the accent, so the cut left the stored row alone.
    EXPECT_EQ(p.row(V::kick, 2), (Steps{DrumStep::on, DrumStep::off}));
    EXPECT_EQ(p.row(V::kick, 5),
              (Steps{DrumStep::on, DrumStep::off, DrumStep::accent, DrumStep::off, DrumStep::off}));
    EXPECT_EQ(p.row(V::snare, 2), (Steps{DrumStep::off, DrumStep::off}));
    auto visible = p.visibleVoices();
    // The eight always shown voices come first, then the extra ones in table order. Having a key
    // is enough, which is why ride counts with its empty row.
    ASSERT_EQ(visible.size(), 10u);
    EXPECT_EQ(visible[8], V::ride);
    EXPECT_EQ(visible[9], V::pedalHat);
    EXPECT_EQ(p.extraVoices(), (std::set<V>{V::ride, V::pedalHat}));
}

TEST(DrumPattern, Equality) {
    const auto row = DrumSteps::parseRow;
    DrumPattern base("A", 1, {{V::kick, row("x---x---")}});
    struct Case {
        const char* what;
        DrumPattern other;
        bool equal;
    };
    DrumPattern trailing("A", 1, {{V::kick, row("x---x-----------")}});
    DrumPattern emptySnare("A", 1, {{V::kick, row("x---x---")}, {V::snare, {}}});
    DrumPattern offSnare("A", 1, {{V::kick, row("x---x---")}, {V::snare, row("----")}});
    // Ride is not among the always shown voices, so even an empty row changes which voices are
    // visible and makes the pattern unequal. An empty snare row changes nothing.
    DrumPattern emptyRide("A", 1, {{V::kick, row("x---x---")}, {V::ride, {}}});
    DrumPattern renamed("B", 1, {{V::kick, row("x---x---")}});
    DrumPattern longer("A", 2, {{V::kick, row("x---x---")}});
    DrumPattern differentStep("A", 1, {{V::kick, row("x---X---")}});
    DrumPattern kept = base;
    kept.keptLines = {"Mystery: 1"};
    DrumPattern drummer = base;
    drummer.drummer = DrummerSettings(DrummerStyle::rock, 1);
    const Case cases[] = {
        {"trailing off steps", trailing, true},
        {"missing and empty kick", emptySnare, true},
        {"all-off row", offSnare, true},
        {"empty ride shown", emptyRide, false},
        {"name", renamed, false},
        {"bars", longer, false},
        {"a step", differentStep, false},
        {"kept lines", kept, false},
        {"drummer settings", drummer, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base == c.other, c.equal) << c.what;

    DrumMachine a({base}, {"A"}, 0, 4, {});
    DrumMachine b({trailing}, {"A"}, 0, 4, {});
    EXPECT_EQ(a, b);
    b.regions = {{"A", 0}};
    EXPECT_NE(a, b);
    // Assigning a back removes the region added above, leaving the chain as the sole difference.
    b = a;
    b.chain = {"A", "A"};
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace cadrillo
