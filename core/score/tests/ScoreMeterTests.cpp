/*
 * Checks the tick arithmetic under the engraving, at 48 ticks to a quarter, along with small
 * lookups on note values, detail levels and readings. The meter table runs each time signature
 * through the bar, beat, compound and half-bar functions together, since their results must agree.
 * The remaining tests build their own values and share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/score/NoteValue.h"
#include "core/score/ScoreDetail.h"
#include "core/score/ScoreMeter.h"
#include "core/score/ScoreReading.h"

namespace cadrillo {
namespace {

struct MeterCase {
    std::int64_t beats, unit;
    std::int64_t bar, beat;
    bool compound;
    std::optional<std::int64_t> half;
};

TEST(ScoreMeter, DerivesBarBeatAndHalfBar) {
    // In 6/8 an eighth is 24 ticks, so the bar is 144, the beat three eighths or 72, and the half
    // bar one beat. 7/8 has no half bar, as 84 is not a whole number of beats. Zero beats or a
    // zero unit count as 1, and 1/256 rounds down to 0 ticks.
    const MeterCase cases[] = {
        {4, 4, 192, 48, false, 96},
        {3, 4, 144, 48, false, std::nullopt},
        {2, 4, 96, 48, false, 48},
        {6, 8, 144, 72, true, 72},
        {9, 8, 216, 72, true, std::nullopt},
        {12, 8, 288, 72, true, 144},
        {3, 8, 72, 24, false, std::nullopt},
        {7, 8, 168, 24, false, std::nullopt},
        {5, 4, 240, 48, false, std::nullopt},
        {6, 4, 288, 48, false, 144},
        {2, 2, 192, 96, false, 96},
        {3, 16, 36, 12, false, std::nullopt},
        {15, 8, 360, 24, false, std::nullopt},
        {0, 4, 48, 48, false, std::nullopt},
        {4, 0, 768, 192, false, 384},
        {1, 32, 6, 6, false, std::nullopt},
        {1, 256, 0, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.beats) + "/" + std::to_string(c.unit));
        EXPECT_EQ(barTicks(c.beats, c.unit), ScoreTicks(c.bar));
        EXPECT_EQ(ticksPerBeat(c.beats, c.unit), ScoreTicks(c.beat));
        EXPECT_EQ(isCompoundMeter(c.beats, c.unit), c.compound);
        const auto half = halfBarTicks(c.beats, c.unit);
        // Presence is compared first, so a mismatch fails here without reading an empty optional
        // below.
        EXPECT_EQ(half.has_value(), c.half.has_value());
        if (half && c.half) {
            EXPECT_EQ(half->value(), *c.half);
        }
    }
}

TEST(ScoreMeter, AbsurdBeatCountsDoNotOverflow) {
    // Multiplying this count by 48 directly would exceed 64 bits.
    EXPECT_GT(barTicks(std::numeric_limits<std::int64_t>::max(), 4).value(), 0);
}

TEST(NoteValue, ReadsOnlyTheFiveLengths) {
    EXPECT_EQ(noteValueFromTicks(ScoreTicks(12)), NoteValue::sixteenth);
    EXPECT_EQ(noteValueFromTicks(ScoreTicks(192)), NoteValue::whole);
    // 36 ticks, a dotted eighth, lies between two plain lengths and is not rounded to either.
    EXPECT_EQ(noteValueFromTicks(ScoreTicks(36)), std::nullopt);
    EXPECT_EQ(noteValueFromTicks(ScoreTicks(0)), std::nullopt);
}

TEST(ScoreDetail, RawValuesAndLabels) {
    // The stored name has a small "t" and the label a capital one, so a label cannot serve for the
    // lookup.
    EXPECT_EQ(enumFromName<ScoreDetail>("16ths & triplets"), ScoreDetail::triplets);
    EXPECT_EQ(enumFromName<ScoreDetail>("Easy"), std::nullopt);
    EXPECT_EQ(enumName(ScoreDetail::eighths), "8ths");
    EXPECT_EQ(label(ScoreDetail::triplets), "16ths & Triplets");
    EXPECT_EQ(allCases<ScoreDetail>().front(), ScoreDetail::easy);
}

TEST(ScoreReading, ComparesSourcesInOrderAndFindsFirstPlacement) {
    ScoreEvent a;
    a.pitches = {60};
    a.sources = {{1, 2}};
    ScoreEvent b = a;
    b.sources = {{2, 1}};
    EXPECT_NE(a, b);

    ScoreReading reading;
    // The second placement starts earlier, yet the first in the list is the one returned.
    reading.placements = {ScorePlacement(3, 0, ScoreTicks(48), ScoreTicks(96)),
                          ScorePlacement(3, 1, ScoreTicks(0), ScoreTicks(24), false)};
    ASSERT_TRUE(reading.placement(3));
    EXPECT_EQ(reading.placement(3)->staff, 0);
    EXPECT_EQ(reading.placement(3)->shownEnd, ScoreTicks(96));
    EXPECT_FALSE(reading.placement(4));
}

}  // namespace
}  // namespace cadrillo
