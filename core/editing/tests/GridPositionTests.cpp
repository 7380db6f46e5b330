/*
 * Checks how a position in quarter notes is turned into bar, beat, division and tick, and how
 * positions snap to a grid. Labels count from 1 while components and lengths count from 0, with
 * 960 ticks to the quarter. Values with no usable tick count, such as NaN, infinity or huge
 * numbers, get a fixed answer: a label reads them as the start, snapping returns them as they are.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/editing/GridPosition.h"

using namespace cadrillo;
using namespace cadrillo::NoteEditing;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(GridPosition, ReadsPositionsAsBarBeatDivisionTick) {
    const GridPosition fourFour(TimeSignature{4, 4}, QuarterNotes(0.25));
    struct Case {
        double position;
        const char* label;
    };
    // 5.3 quarters are 5088 ticks: one bar of 3840, one beat of 960, one division of 240 and 48
    // ticks, each shown one higher. 3.999 is cut down to tick 3839, the last of its bar.
    const Case cases[] = {
        {0, "1 1 1 1"}, {5.3, "2 2 2 49"}, {-3, "1 1 1 1"}, {3.999, "1 4 4 240"}, {4, "2 1 1 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fourFour.label(QuarterNotes(c.position)), c.label) << c.position;
    EXPECT_EQ(fourFour.components(QuarterNotes(5.3)), (GridPosition::Components{1, 1, 1, 48}));
    EXPECT_EQ(fourFour.lengthLabel(QuarterNotes(1)), "0 1 0 0");
}

TEST(GridPosition, CountsDivisionsWithinABeat) {
    // A division lies between one tick and one beat: 0 becomes 1 tick, and 2 quarters become the
    // beat's 960.
    EXPECT_EQ(GridPosition(TimeSignature{4, 4}, QuarterNotes(0)).divisionTicks(), NoteTicks(1));
    EXPECT_EQ(GridPosition(TimeSignature{4, 4}, QuarterNotes(2)).divisionTicks(), NoteTicks(960));
    const GridPosition sixEight(TimeSignature{6, 8}, QuarterNotes(0.25));
    EXPECT_EQ(sixEight.quartersPerBeat, QuarterNotes(0.5));
    EXPECT_EQ(sixEight.beatsPerBar, 6);
    EXPECT_EQ(sixEight.label(QuarterNotes(2.75)), "1 6 2 1") << "six beats of 480 ticks";
    EXPECT_EQ(sixEight.label(QuarterNotes(3)), "2 1 1 1");

    const GridPosition noBeats(TimeSignature{0, 0}, QuarterNotes(0.25));
    EXPECT_EQ(noBeats.beatsPerBar, 1);
    EXPECT_EQ(noBeats.quartersPerBeat, QuarterNotes(1)) << "a unit of 0 never reaches a division";
}

TEST(GridPosition, ReadsPositionsWithoutATickCountAsThePartsStart) {
    const GridPosition grid(TimeSignature{4, 4}, QuarterNotes(0.25));
    // 9.7e15 is finite, but times 960 it is about 9.3e18, past the largest 64-bit integer.
    for (double p : {std::nan(""), inf, -inf, 1e300, 9.7e15})
        EXPECT_EQ(grid.label(QuarterNotes(p)), "1 1 1 1") << p;

    GridPosition odd;
    odd.beatsPerBar = INT64_MAX;
    odd.quartersPerBeat = QuarterNotes(1e300);
    odd.division = QuarterNotes(std::nan(""));
    EXPECT_EQ(odd.label(QuarterNotes(5)), "1 1 4801 1") << "no overflow in the bar's ticks";
    // A beat that is not a number counts as one tick, which also caps the division, so tick 4800
    // falls in the 4801st beat.
    odd.quartersPerBeat = QuarterNotes(std::nan(""));
    EXPECT_EQ(odd.divisionTicks(), NoteTicks(1));
    EXPECT_EQ(odd.label(QuarterNotes(5)), "1 4801 1 1");
}

TEST(GridPosition, Snaps) {
    // A position within rounding error of a line counts as on it; plain flooring would fall back
    // to 0.75.
    EXPECT_EQ(snapDown(QuarterNotes(0.9999999999), QuarterNotes(0.25)), QuarterNotes(1.0));
    EXPECT_EQ(snapDown(QuarterNotes(0.99), QuarterNotes(0.25)), QuarterNotes(0.75));
    EXPECT_EQ(snapDown(QuarterNotes(0.99), QuarterNotes(0)), QuarterNotes(0.99));
    EXPECT_EQ(snapNearest(QuarterNotes(0.125), QuarterNotes(0.25)), QuarterNotes(0.25))
        << "halves away from zero";
    EXPECT_EQ(snapNearest(QuarterNotes(-0.125), QuarterNotes(0.25)), QuarterNotes(-0.25));
    EXPECT_EQ(
        snapPosition(QuarterNotes(0.99), QuarterNotes(5), QuarterNotes(0.25), QuarterNotes(1)),
        QuarterNotes(0.75))
        << "the origin is not used with a grid";
    // Without a grid, steps are counted from the origin, and a step of 0 becomes 1/64: the
    // distance of 0.1 holds 6 whole steps.
    EXPECT_DOUBLE_EQ(
        snapPosition(QuarterNotes(0.2), QuarterNotes(0.1), QuarterNotes(0), QuarterNotes(0))
            .value(),
        0.1 + 6.0 / 64);
    EXPECT_DOUBLE_EQ(
        snapPosition(QuarterNotes(1.3), QuarterNotes(0.1), QuarterNotes(0), QuarterNotes(0.5))
            .value(),
        1.1);
}

TEST(GridPosition, PositionsWithoutATickCountSnapToThemselves) {
    for (double p : {inf, -inf, 1e300}) {
        EXPECT_EQ(snapDown(QuarterNotes(p), QuarterNotes(0.25)), QuarterNotes(p));
        EXPECT_EQ(snapNearest(QuarterNotes(p), QuarterNotes(0.25)), QuarterNotes(p));
        EXPECT_EQ(
            snapPosition(QuarterNotes(p), QuarterNotes(0), QuarterNotes(0), QuarterNotes(0.25)),
            QuarterNotes(p));
    }
    // NaN never equals itself, so it needs its own check.
    EXPECT_TRUE(std::isnan(snapDown(QuarterNotes(std::nan("")), QuarterNotes(0.25)).value()));
    EXPECT_EQ(snapDown(QuarterNotes(1.1), QuarterNotes(std::nan(""))), QuarterNotes(1.1))
        << "a step that is not finite is no grid";
    EXPECT_EQ(snapDown(QuarterNotes(1e15), QuarterNotes(1e-300)), QuarterNotes(1e15))
        << "a step too fine to count in";
}
