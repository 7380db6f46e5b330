/*
 * Checks the note repeat settings and the notes they produce while a key is held from one time to
 * another. The rate gives the step between starts, the gate the share of a step that sounds, and
 * an optional fixed velocity replaces the played one. Later tests feed in limits and numbers that
 * are not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/editing/NoteRepeat.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::lengthsOf;
using testsupport::startsOf;
using Rate = NoteRepeat::Rate;

TEST(NoteRepeat, RatesInMenuOrder) {
    std::vector<std::string_view> labels;
    std::vector<double> steps;
    for (auto rate : allCases<Rate>()) {
        labels.push_back(label(rate));
        steps.push_back(step(rate).value());
        // The name has to lead back to the same rate.
        EXPECT_EQ(enumFromName<Rate>(enumName(rate)), rate);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string_view>{"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}));
    // In quarter notes: an eighth triplet is a third of one, a sixteenth triplet a sixth.
    EXPECT_EQ(steps, (std::vector<double>{1, 0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125}));
    EXPECT_EQ(enumName(Rate::sixteenthTriplet), "sixteenthTriplet");
    EXPECT_EQ(NoteRepeat{}, (NoteRepeat{Rate::sixteenth, 0.5, std::nullopt}));
}

TEST(NoteRepeat, RepeatedNotes) {
    struct Case {
        const char* what;
        NoteRepeat settings;
        double from, until;
        std::vector<double> starts, lengths;
    };
    // In the first case 0.98 goes to the step at 1, the end at 2 starts no note, and each length
    // is 0.25 * 0.5 = 0.125. In the third, the release would leave 0.02, so the floor of 0.05
    // applies. In the last, the floor is 0.125 * 0.1 = 0.0125.
    const Case cases[] = {
        {"sixteenths from the nearest step",
         {},
         0.98,
         2.0,
         {1, 1.25, 1.5, 1.75},
         {0.125, 0.125, 0.125, 0.125}},
        {"a short key still sounds once", {Rate::quarter, 0.5, {}}, 1.0, 1.1, {1}, {0.1}},
        {"the last note cut at the release, not below the floor",
         {Rate::quarter, 0.5, {}},
         0,
         1.02,
         {0, 1},
         {0.5, 0.05}},
        {"gate above 1 is 1", {Rate::eighth, 2, {}}, 0, 1, {0, 0.5}, {0.5, 0.5}},
        {"gate 0 is 0.1", {Rate::quarter, 0, {}}, 0, 2, {0, 1}, {0.1, 0.1}},
        {"the floor is the gate length when that is below 0.05",
         {Rate::thirtySecond, 0.1, {}},
         0,
         0.126,
         {0, 0.125},
         {0.0125, 0.0125}},
    };
    for (const auto& c : cases) {
        const auto notes = NoteRepeat::repeatedNotes(62, 90, c.settings, QuarterNotes(c.from),
                                                     QuarterNotes(c.until));
        // Stops here on a wrong count, as the loop indexes the expected lists by the notes'
        // places.
        ASSERT_EQ(startsOf(notes).size(), c.starts.size()) << c.what;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_NEAR(notes[i].start.value(), c.starts[i], 1e-12) << c.what;
            EXPECT_NEAR(notes[i].length.value(), c.lengths[i], 1e-12) << c.what;
            EXPECT_EQ(notes[i].pitch, 62);
            EXPECT_EQ(notes[i].velocity, 90);
            EXPECT_FALSE(notes[i].muted);
        }
    }
    // The fixed 300 replaces 90 and is limited to 127; a played 0 is raised to 1.
    const auto fixed = NoteRepeat::repeatedNotes(60, 90, {Rate::quarter, 0.5, 300}, QuarterNotes(0),
                                                 QuarterNotes(1));
    EXPECT_EQ(fixed[0].velocity, 127);
    EXPECT_EQ(NoteRepeat::repeatedNotes(60, 0, {}, QuarterNotes(0), QuarterNotes(0.25))[0].velocity,
              1);
}

TEST(NoteRepeat, NumbersThatAreNotFinite) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [from, until] : {std::pair{nan, 1.0}, std::pair{0.0, nan}, std::pair{-inf, inf}}) {
        const auto notes =
            NoteRepeat::repeatedNotes(60, 100, {}, QuarterNotes(from), QuarterNotes(until));
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes[0].start, QuarterNotes(0)) << "read as the part's start";
        for (const auto& n : notes)
            EXPECT_TRUE(std::isfinite(n.length.value()));
    }
    // Gives the same length as a gate of 0: a tenth of the quarter step.
    const auto gated = NoteRepeat::repeatedNotes(60, 100, {Rate::quarter, nan, {}}, QuarterNotes(0),
                                                 QuarterNotes(1));
    EXPECT_DOUBLE_EQ(gated[0].length.value(), 0.1) << "a gate that is not a number is the shortest";
}
