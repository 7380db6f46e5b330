/*
 * Exercises the edits a DrumMachine offers on its patterns, from renaming and copying them to
 * changing their steps, bar count, step grid and meter. A test builds a small machine, applies an
 * edit and compares the names, rows, chain or regions it leaves. Patterns are referred to by name,
 * so an edit to one must also reach the chain and the regions that name it. Refused edits are
 * checked by comparing the whole machine with a copy taken beforehand.
 */
#include <gtest/gtest.h>

#include "core/drums/DrumFile.h"
#include "core/drums/DrumMachine.h"
#include "core/drums/tests/DrumTestPrinting.h"

namespace cadrillo {
namespace {

using V = DrumVoice;
using Steps = std::vector<DrumStep>;
using Names = std::vector<std::string>;
// Short names let an expected row be laid out with the same letters that DrumSteps::parseRow
// reads.
constexpr DrumStep o = DrumStep::off, x = DrumStep::on, X = DrumStep::accent;
constexpr TimeSignature fourFour{4, 4};

// Gives every pattern one bar and no rows, which is enough where only names and the chain matter.
// The 4 is the number of steps per beat.
DrumMachine machineOf(Names names, Names chain) {
    std::vector<DrumPattern> patterns;
    for (auto& name : names)
        patterns.emplace_back(name, 1, std::map<V, Steps>{});
    return DrumMachine(std::move(patterns), std::move(chain), 0, 4, {});
}

Names patternNames(const DrumMachine& m) {
    Names out;
    for (const auto& p : m.patterns)
        out.push_back(p.name);
    return out;
}

// Outer whitespace is trimmed before the name is judged. Whitespace inside it, a closing bracket,
// an @, a blank name, a name already taken and the pattern's present name are all refused. Region
// tokens such as A@1 use the @ to part name from bar.
TEST(DrumPatternEdits, Renaming) {
    const struct {
        std::string name;
        bool renamed;
        std::string stored;
    } cases[] = {
        {" Verse\t", true, "Verse"},
        {"Big Chorus", false, ""},
        {"Chorus]", false, ""},
        {"Fill@2", false, ""},
        {"", false, ""},
        {" \t ", false, ""},
        {"A", false, ""},
        {"C", false, ""},
        {"Line\nBreak", false, ""},
        {"Wide\u3000Gap", false, ""},
        {"Intro-2", true, "Intro-2"},
    };
    for (const auto& c : cases) {
        // A stands twice in the chain, so a rename that reached just the first entry would fail.
        DrumMachine m = machineOf({"A", "C"}, {"A", "C", "A"});
        const DrumMachine before = m;
        EXPECT_EQ(m.renamePattern("A", c.name), c.renamed) << c.name;
        if (c.renamed) {
            EXPECT_EQ(patternNames(m), (Names{c.stored, "C"}));
            EXPECT_EQ(m.chain, (Names{c.stored, "C", c.stored}));
        } else {
            EXPECT_EQ(m, before) << c.name;
        }
    }
    DrumMachine m = machineOf({"A"}, {"A"});
    EXPECT_FALSE(m.renamePattern("Z", "B"));
}

// Regions hold a pattern's name, so the rename has to rewrite them too, or the region would point
// at nothing and its notes would vanish.
TEST(DrumPatternEdits, RenamedPatternKeepsPlayingInItsRegionsAfterSaveAndRead) {
    DrumMachine m = DrumMachine::drummerStarter(5);
    m.addRegion(0, 4, 6);
    ASSERT_EQ(m.regions.size(), 2u);
    const auto notesBefore = m.notes(fourFour);
    ASSERT_FALSE(notesBefore.empty());

    ASSERT_TRUE(m.renamePattern("A", "Groove"));
    EXPECT_EQ(m.regions[0], (DrumRegion{"Groove", 0}));
    EXPECT_EQ(m.notes(fourFour), notesBefore);

    // Regions and notes are compared instead of whole machines, because the chain is not stored
    // once there are regions.
    const auto parsed = DrumFile::parse(DrumFile::write(m, {}, fourFour));
    EXPECT_TRUE(parsed.unknownLines.empty());
    EXPECT_EQ(parsed.machine.regions, m.regions);
    EXPECT_EQ(parsed.machine.notes(fourFour), notesBefore);
}

TEST(DrumPatternEdits, AddingDuplicatingAndDeleting) {
    DrumMachine m = machineOf({"A", "B"}, {"A", "B", "A"});
    m.deletePattern("A");
    EXPECT_EQ(patternNames(m), Names{"B"});
    EXPECT_EQ(m.chain, Names{"B"});
    // The last remaining pattern cannot be deleted, and its chain entry stays with it.
    m.deletePattern("B");
    EXPECT_EQ(patternNames(m), Names{"B"});

    // The first free name is used: deleting A freed it, and with A and B taken the next is C. Bars
    // are held to 1 to 4, so 0 becomes 1 and 9 becomes 4. New patterns do not join the chain.
    EXPECT_EQ(m.addPattern(0), "A");
    EXPECT_EQ(m.addPattern(9), "C");
    EXPECT_EQ(m.patterns[1].bars, 1);
    EXPECT_EQ(m.patterns[2].bars, 4);
    EXPECT_EQ(m.chain, Names{"B"});

    // A duplicate takes the bars and rows but neither the drummer settings nor the kept lines.
    DrumMachine d = DrumMachine::drummerStarter(3);
    d.patterns[0].rows[V::ride] = {x, X};
    d.patterns[0].keptLines = {"kept"};
    EXPECT_EQ(d.duplicatePattern("A"), "B");
    const DrumPattern& copy = d.patterns.back();
    EXPECT_EQ(copy.bars, 4);
    EXPECT_EQ(copy.rows.at(V::ride), (Steps{x, X}));
    EXPECT_FALSE(copy.drummer);
    EXPECT_TRUE(copy.keptLines.empty());
    EXPECT_EQ(d.duplicatePattern("Z"), std::nullopt);
}

TEST(DrumPatternEdits, StepsAndBars) {
    DrumMachine m = DrumMachine::starter();
    const DrumMachine before = m;
    // One 4/4 bar at four steps per beat has steps 0 to 15, so 16 and -1 miss on either side.
    // These and the unknown pattern are ignored without a change.
    m.setStep("A", V::ride, 16, x, fourFour);
    m.setStep("A", V::ride, -1, x, fourFour);
    m.setStep("Z", V::ride, 0, x, fourFour);
    EXPECT_EQ(m, before);
    m.setStep("A", V::ride, 15, X, fourFour);
    EXPECT_EQ(m.patterns[0].rows.at(V::ride).size(), 16u);
    EXPECT_EQ(m.patterns[0].rows.at(V::ride).back(), X);
    EXPECT_TRUE(m.patterns[0].extraVoices().contains(V::ride));

    // One round of the cycle goes from off to on, to accent and back to off.
    for (DrumStep expected : {x, X, o}) {
        m.cycleStep("A", V::clap, 3, fourFour);
        EXPECT_EQ(m.step("A", V::clap, 3), expected);
    }

    m.setBars("A", 3, fourFour);
    EXPECT_EQ(m.patterns[0].bars, 3);
    for (const auto& [voice, row] : m.patterns[0].rows)
        EXPECT_EQ(row.size(), 48u);
    // Step 40 lies in the third bar, steps 32 to 47, so cutting back to one bar drops it and
    // leaves the first bar as it was.
    m.setStep("A", V::kick, 40, x, fourFour);
    m.setBars("A", 1, fourFour);
    EXPECT_EQ(m.patterns[0].rows.at(V::kick), DrumSteps::parseRow("x-------x-------"));
    m.setBars("A", 0, fourFour);
    EXPECT_EQ(m.patterns[0].bars, 1);
    m.setBars("A", 9, fourFour);
    EXPECT_EQ(m.patterns[0].bars, 4);
}

TEST(DrumPatternEdits, SwitchingBetweenSixteenthsAndTriplets) {
    auto rowWith = [](std::vector<std::pair<std::size_t, DrumStep>> hits, std::size_t length) {
        Steps row(length, o);
        for (auto [i, s] : hits)
            row[i] = s;
        return row;
    };
    // Steps 6 and 7 both land on triplet 5. The accent wins whichever of the two comes first.
    const struct {
        Steps sixteenths;
        Steps triplets;
    } cases[] = {
        {rowWith({{6, x}, {7, X}}, 16), rowWith({{5, X}}, 12)},
        {rowWith({{6, X}, {7, x}}, 16), rowWith({{5, X}}, 12)},
        {rowWith({{0, x}, {4, x}, {8, x}, {15, x}}, 16),
         rowWith({{0, x}, {3, x}, {6, x}, {11, x}}, 12)},
    };
    for (const auto& c : cases) {
        DrumMachine m({DrumPattern("A", 1, {{V::kick, c.sixteenths}})}, {"A"}, 0, 4, {});
        m.setStepsPerBeat(3, fourFour);
        EXPECT_EQ(m.stepsPerBeat, 3);
        EXPECT_EQ(m.patterns[0].rows.at(V::kick), c.triplets);
    }
    // Every in-bar place, there and back.
    const std::int64_t toTriplets[] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11};
    // The way back scales by 16/12, so 2 gives 2.67 and lands on 3.
    const std::int64_t toSixteenths[] = {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15};
    // The hit sits in the second bar, so step 16 + j has to arrive at 12 + its place, which shows
    // that bars are mapped one by one.
    for (std::size_t j = 0; j < 16; ++j) {
        DrumMachine m({DrumPattern("A", 2, {{V::snare, rowWith({{16 + j, x}}, 32)}})}, {"A"}, 0, 4,
                      {});
        m.setStepsPerBeat(3, fourFour);
        EXPECT_EQ(m.patterns[0].rows.at(V::snare),
                  rowWith({{12 + static_cast<std::size_t>(toTriplets[j]), x}}, 24))
            << j;
    }
    for (std::size_t j = 0; j < 12; ++j) {
        DrumMachine m({DrumPattern("A", 1, {{V::snare, rowWith({{j, X}}, 12)}})}, {"A"}, 0, 3, {});
        m.setStepsPerBeat(4, fourFour);
        EXPECT_EQ(m.patterns[0].rows.at(V::snare),
                  rowWith({{static_cast<std::size_t>(toSixteenths[j]), X}}, 16))
            << j;
    }
    // Drummer patterns keep their rows; the same grid again changes nothing.
    DrumMachine d = DrumMachine::drummerStarter(1);
    d.patterns[0].rows[V::kick] = {x};
    // Seven steps per beat is refused and the grid stays at 4.
    d.setStepsPerBeat(7, fourFour);
    EXPECT_EQ(d.stepsPerBeat, 4);
    d.setStepsPerBeat(3, fourFour);
    EXPECT_EQ(d.patterns[0].rows.at(V::kick), Steps{x});
}

TEST(DrumPatternEdits, RefittingToANewMeter) {
    const DrumMachine m = DrumMachine::starter();
    const DrumMachine threeFour = m.withMeter(fourFour, {3, 4});
    // A 3/4 bar holds 12 steps, so the last four of the 16 are cut.
    EXPECT_EQ(threeFour.patterns[0].rows.at(V::closedHat), DrumSteps::parseRow("x-x-x-x-x-x-"));
    EXPECT_EQ(threeFour.patterns[0].rows.at(V::kick), DrumSteps::parseRow("x-------x---"));
    // Going back pads with off steps; what was cut does not return.
    const DrumMachine back = threeFour.withMeter({3, 4}, fourFour);
    EXPECT_EQ(back.patterns[0].rows.at(V::closedHat), DrumSteps::parseRow("x-x-x-x-x-x-----"));
    // A 2/2 bar is as long as a 4/4 bar, so nothing moves.
    EXPECT_EQ(m.withMeter(fourFour, {2, 2}), m);

    // Each bar is cut on its own. The hit on step 15 is dropped, while the one opening the second
    // bar moves from step 16 to 12. That bar is written short and still comes out with 12 steps.
    DrumMachine two({DrumPattern("A", 2, {{V::kick, DrumSteps::parseRow("x--------------x|x--")}})},
                    {"A"}, 0, 4, {});
    EXPECT_EQ(two.withMeter(fourFour, {3, 4}).patterns[0].rows.at(V::kick),
              DrumSteps::parseRow("x-----------|x-----------"));
}

}  // namespace
}  // namespace cadrillo
