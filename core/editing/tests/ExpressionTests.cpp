/*
 * Checks how an expression turns played velocities and pitches into resulting ones, and how the
 * difference is remembered. Velocity is scaled around 64 or fixed at it, shifted and clamped to 1
 * to 127; pitch is transposed and clamped to 0 to 127. Each offset is the played value minus the
 * resulting one, and is absent when they are equal, so the played value can be rebuilt after
 * clamping and a later expression starts from it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/editing/Expression.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::makePartNote;
using D = PartExpression::Dynamics;

namespace {

// A note as played: its velocity and pitch with no offsets.
PartNote played(int pitch, int velocity, double start = 0) {
    return makePartNote(pitch, start, 1, velocity);
}

}  // namespace

TEST(PartExpressionApply, VelocitiesAndPitches) {
    struct Case {
        const char* what;
        PartExpression expression;
        int playedVelocity, playedPitch;
        int velocity, pitch;
        std::optional<std::int64_t> velocityOffset, pitchOffset;
    };
    // 200 percent of 80 is 64 + 16 * 2 = 96, stored with the offset 80 - 96 = -16; 150 percent of
    // 65 is 65.5, rounded to 66. 400 percent of 120 gives 288, clamped to 127 with the offset -7.
    const Case cases[] = {
        {"percent 200 away from 64", {0, D::percent(200), 0}, 80, 60, 96, 60, -16, {}},
        {"percent 200 toward 1", {0, D::percent(200), 0}, 40, 60, 16, 60, 24, {}},
        {"percent 0", {0, D::percent(0), 0}, 120, 60, 64, 60, 56, {}},
        {"percent 150 rounds halves away from zero",
         {0, D::percent(150), 0},
         65,
         60,
         66,
         60,
         -1,
         {}},
        {"fixed with an offset", {10, D::fixed(), 0}, 20, 60, 74, 60, -54, {}},
        {"percent 400 clamps and remembers", {0, D::percent(400), 0}, 120, 60, 127, 60, -7, {}},
        {"offset below 1", {-99, D::percent(100), 0}, 50, 60, 1, 60, 49, {}},
        {"transpose clamps and remembers", {0, D::percent(100), 12}, 100, 120, 100, 127, {}, -7},
        {"transpose down", {0, D::percent(100), -48}, 100, 30, 100, 0, {}, 30},
        {"neutral", PartExpression::neutral(), 100, 60, 100, 60, {}, {}},
    };
    for (const auto& c : cases) {
        const auto r = apply(c.expression, {played(c.playedPitch, c.playedVelocity)});
        ASSERT_EQ(r.notes.size(), 1u);
        const auto& n = r.notes[0];
        EXPECT_EQ(n.velocity, c.velocity) << c.what;
        EXPECT_EQ(n.pitch, c.pitch) << c.what;
        EXPECT_EQ(n.velocityOffset, c.velocityOffset) << c.what;
        EXPECT_EQ(n.pitchOffset, c.pitchOffset) << c.what;
        EXPECT_EQ(n.playedVelocity(), c.playedVelocity) << c.what << ": the played value is kept";
        EXPECT_EQ(n.playedPitch(), c.playedPitch) << c.what;
        EXPECT_TRUE(r.selection.empty());
    }
}

// Each expression starts again from the played values; the neutral one (or none) restores
// them and clears the offsets.
TEST(PartExpressionApply, StartsFromThePlayedValues) {
    const std::vector<PartNote> part{played(120, 120, 0), played(40, 30, 0.5), played(64, 64, 1)};
    const auto loud = apply(PartExpression{5, D::percent(400), 12}, part);
    // Built on the loud velocity of 127, the first note would come out as 96 (95.5 rounded)
    // instead of 92, so the comparison shows that the remembered offset was used.
    const auto soft = apply(PartExpression{0, D::percent(50), 0}, loud.notes);
    EXPECT_EQ(soft, apply(PartExpression{0, D::percent(50), 0}, part));

    for (const auto& neutral : {std::optional<PartExpression>(), std::optional(PartExpression{})}) {
        const auto back = apply(neutral, loud.notes);
        EXPECT_EQ(back.notes, part);
        EXPECT_EQ(back.notes[0].pitch, 120) << "127 with -7 goes back to 120";
    }
    EXPECT_EQ(apply(std::nullopt, {}), NoteEdit{});
}

TEST(PartExpressionApply, OffsetsAtTheIntegerLimits) {
    PartNote n = played(60, 100);
    n.velocityOffset = std::numeric_limits<std::int64_t>::max();
    n.pitchOffset = std::numeric_limits<std::int64_t>::min();
    // The played velocity 100 + max doesn't fit and stops at max, which leaves max - 127 once 127
    // is taken off. The played pitch 60 + min does fit, so its new offset is that sum minus 0.
    const auto r = apply(PartExpression{0, D::percent(400), 48}, {n});
    EXPECT_EQ(r.notes[0].velocity, 127);
    EXPECT_EQ(r.notes[0].pitch, 0);
    EXPECT_EQ(r.notes[0].velocityOffset, std::numeric_limits<std::int64_t>::max() - 127);
    EXPECT_EQ(r.notes[0].pitchOffset, std::numeric_limits<std::int64_t>::min() + 60);
}
