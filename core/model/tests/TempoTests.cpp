/*
 * Checks the conversion of tempos between beats of the meter's unit and quarter notes, and the
 * rounding, range and stored form of whole tempos. The two kinds of tempo are separate types, and
 * a value passes from one to the other through inQuarterNotes and inMeterUnits with a time
 * signature. Seconds are reached only from the quarter-note side.
 */
#include "core/model/Tempo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/model/RecordCoding.h"

namespace cadrillo {
namespace {

// Only the meter's unit matters, not its number of beats: quarter tempo = meter tempo * 4 / unit.
// In 7/8, 125 eighths a minute give 125 * 4 / 8 = 62.5 quarters.
TEST(Tempo, ConvertsBetweenQuarterNotesAndTheMetersUnit) {
    struct Case {
        TimeSignature meter;
        double meterBPM;
        double quarterBPM;
    };
    // A beat of the meter's unit: a quarter in 4/4 and 3/4, an eighth in 6/8, 7/8 and
    // 12/8, a half in 2/2 and 3/2, a sixteenth in 5/16.
    const Case cases[] = {
        {{4, 4}, 120, 120}, {{3, 4}, 90, 90},   {{6, 8}, 120, 60}, {{7, 8}, 125, 62.5},
        {{12, 8}, 180, 90}, {{2, 2}, 60, 120},  {{3, 2}, 50, 100}, {{5, 16}, 240, 60},
        {{1, 1}, 30, 120},  {{4, 32}, 400, 50},
    };
    for (const Case& c : cases) {
        const std::string meter = c.meter.description();
        EXPECT_DOUBLE_EQ(inQuarterNotes(MeterTempo(c.meterBPM), c.meter).value(), c.quarterBPM)
            << meter;
        EXPECT_DOUBLE_EQ(inMeterUnits(QuarterTempo(c.quarterBPM), c.meter).value(), c.meterBPM)
            << meter;
        // Whole tempos convert as their unrounded values do.
        EXPECT_DOUBLE_EQ(
            inQuarterNotes(MeterBPM(static_cast<std::int64_t>(c.meterBPM)), c.meter).value(),
            std::trunc(c.meterBPM) * 4 / static_cast<double>(c.meter.unit))
            << meter;
    }
}

// Zero, negative and non-power-of-two units are invalid, and so are beat counts of 0 or 33. Each
// then counts a beat as one quarter, so 96 stays 96 both ways.
TEST(Tempo, AMeterThatIsNotValidCountsAsFourFourAndNeverDividesByZero) {
    for (const TimeSignature meter :
         {TimeSignature{4, 0}, TimeSignature{0, 0}, TimeSignature{3, -8}, TimeSignature{4, 3},
          TimeSignature{0, 8}, TimeSignature{33, 8}}) {
        const double quarters = inQuarterNotes(MeterTempo(96), meter).value();
        const double beats = inMeterUnits(QuarterTempo(96), meter).value();
        EXPECT_TRUE(std::isfinite(quarters) && std::isfinite(beats)) << meter.description();
        EXPECT_EQ(quarters, 96) << meter.description();
        EXPECT_EQ(beats, 96) << meter.description();
        EXPECT_EQ(quartersPerBeat(meter), 1) << meter.description();
    }
}

// The conversion itself keeps fractions, and rounding is a separate last step: 125 eighths give
// 62.5 quarters and then 63. In the other direction, 61 quarters are exactly 122 eighths.
TEST(Tempo, RoundsHalvesAwayFromZeroAndKeepsToTheRange) {
    EXPECT_EQ(rounded(QuarterTempo(62.5)), QuarterBPM(63));
    EXPECT_EQ(rounded(MeterTempo(62.49)), MeterBPM(62));
    EXPECT_EQ(rounded(inMeterUnits(QuarterBPM(61), TimeSignature{7, 8})), MeterBPM(122));
    EXPECT_EQ(rounded(inQuarterNotes(MeterBPM(125), TimeSignature{7, 8})), QuarterBPM(63));

    // Both ends, 20 and 400, belong to the range, and the same limits apply to either kind of
    // tempo.
    EXPECT_TRUE(tempoRange.contains(MeterBPM(20)));
    EXPECT_TRUE(tempoRange.contains(QuarterBPM(400)));
    EXPECT_FALSE(tempoRange.contains(MeterBPM(19)));
    EXPECT_FALSE(tempoRange.contains(QuarterBPM(401)));
    EXPECT_EQ(tempoRange.clamped(MeterBPM(5)), MeterBPM(20));
    EXPECT_EQ(tempoRange.clamped(QuarterBPM(1000)), QuarterBPM(400));
    // A plain integer can be clamped as well, before it is turned into a tempo type.
    EXPECT_EQ(tempoRange.clamped(std::int64_t{-7}), 20);
}

TEST(Tempo, IsStoredAsItsPlainNumber) {
    EXPECT_EQ(JSONCodec<MeterBPM>::write(MeterBPM(96)), JSONValue(96));
    EXPECT_EQ(JSONCodec<MeterBPM>::read(JSONValue(96)), MeterBPM(96));
    // A fraction is refused and not rounded, and a number given as text is refused too.
    EXPECT_EQ(JSONCodec<QuarterBPM>::read(JSONValue(96.5)), std::nullopt);
    EXPECT_EQ(JSONCodec<QuarterBPM>::read(JSONValue("96")), std::nullopt);
}

TEST(Tempo, MeetsSecondsOnlyInQuarterNotes) {
    EXPECT_EQ(toQuarterNotes(Seconds(30), QuarterBPM(120)), QuarterNotes(60));
    // 3 quarters at 90 a minute take 3 * 60 / 90 = 2 seconds.
    EXPECT_EQ(toSeconds(QuarterNotes(3), QuarterTempo(90)), Seconds(2));
    // A 6/8 song at 120 eighths a minute plays a bar (three quarter notes) in 3 s.
    EXPECT_EQ(toSeconds(QuarterNotes(3), inQuarterNotes(MeterBPM(120), TimeSignature{6, 8})),
              Seconds(3.0));
}

}  // namespace
}  // namespace cadrillo
