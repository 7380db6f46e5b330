/*
 * Checks how ScoreReader turns live-played notes into written notation: which grid starts snap to,
 * how lengths split into tied values and rests, and how notes spread over staves. The table cases
 * compare a whole reading as text, the single tests look at events and placements directly, and
 * the last test reads random parts and hands each result to checkInvariants. Times go in as
 * quarter notes and come out as ticks, 48 to a quarter. A reading has two sides that must agree:
 * staves hold the written events, placements tell where each input note went.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/score/ScoreMeter.h"
#include "core/score/ScoreReader.h"
#include "core/score/tests/ReadingText.h"

namespace cadrillo {
namespace {

using testsupport::N;
using testsupport::notesOf;
using testsupport::readingText;

ScoreReading readOne(const std::vector<N>& notes, TimeSignature ts, ScoreDetail detail,
                     std::int64_t bars = 1) {
    // The 0 is the split pitch and true asks for a single staff, so the pitches in these cases do
    // not affect the staff.
    return ScoreReader::read(notesOf(notes), ts, bars, detail, 0, true);
}

// ---- The worked cases ----

struct Case {
    const char* name;
    TimeSignature meter;
    ScoreDetail detail;
    std::vector<N> notes;
    // In this text 8 is an eighth, r8 its rest, 3:8 a triplet eighth and a dot a dotted value; ~
    // ties to the next event, | separates bars, || separates staves and R is a rest for the whole
    // bar.
    const char* expected;
};

// GoogleTest prints parameters through this overload. The detail is included because the same case
// name appears once for each detail.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name << " [" << enumName(c.detail) << "]";
}

class ReaderTable : public testing::TestWithParam<Case> {};

TEST_P(ReaderTable, WritesTheExpectedEvents) {
    const Case& c = GetParam();
    EXPECT_EQ(readingText(readOne(c.notes, c.meter, c.detail)), c.expected);
}

constexpr auto easy = ScoreDetail::easy;
constexpr auto eighths = ScoreDetail::eighths;
constexpr auto sixteenths = ScoreDetail::sixteenths;
constexpr auto triplets = ScoreDetail::triplets;

// Starts miss the eighths by up to 0.03 of a quarter, about 1.4 ticks, and the notes end early.
// The first ends at 0.47, tick 22.56, and is still written up to tick 24.
const std::vector<N> liveEighths{{60, 0.02, 0.45}, {62, 0.49, 0.45}, {64, 1.03, 0.45},
                                 {65, 1.52, 0.45}, {67, 2.0, 0.45},  {65, 2.47, 0.45},
                                 {64, 3.01, 0.45}, {62, 3.5, 0.45}};
const std::vector<N> sixteenthRun{{60, 0, 0.25},    {62, 0.25, 0.25}, {64, 0.5, 0.25},
                                  {65, 0.75, 0.25}, {67, 1, 1},       {60, 2, 2}};
// The inner starts fall at ticks 16.32 and 31.68. The triplet grid takes them to 16 and 32,
// sixteenths to 12 and 36 (written 16 8 16), and on eighths both land on 24 and form a chord.
const std::vector<N> playedTriplets{
    {60, 0, 0.3}, {62, 0.34, 0.3}, {64, 0.66, 0.3}, {65, 1, 1}, {67, 2, 2}};
// A 4-tick note 10 ticks after beat 2.
const std::vector<N> strayNote{{60, 0, 1}, {61, 1.21, 0.08}, {62, 1, 1}, {64, 2, 2}};
const std::vector<N> liveSixEight{{60, 0.03, 0.9}, {62, 1.02, 0.4},  {64, 1.49, 1.4},
                                  {65, 3.05, 0.2}, {67, 3.26, 0.22}, {69, 3.5, 0.45}};

// Easy chooses its grid from the playing, so the sixteenth run stays in sixteenths and the played
// triplets become triplets. The stray note is dropped by easy, joins the chord on beat 2 on
// eighths, and on sixteenths lands on tick 60, where it cuts the longer note under it to a
// sixteenth. The later cases fix how lengths are split: three beats from beat 2 are tied at the
// middle of the bar, as 4~ 2, while three beats from beat 1 stay one dotted half.
INSTANTIATE_TEST_SUITE_P(
    FourFour, ReaderTable,
    testing::Values(Case{"live eighths", {4, 4}, easy, liveEighths, "8 8 8 8 8 8 8 8"},
                    Case{"live eighths", {4, 4}, eighths, liveEighths, "8 8 8 8 8 8 8 8"},
                    Case{"live eighths", {4, 4}, sixteenths, liveEighths, "8 8 8 8 8 8 8 8"},
                    Case{"live eighths", {4, 4}, triplets, liveEighths, "8 8 8 8 8 8 8 8"},
                    Case{"sixteenth run", {4, 4}, easy, sixteenthRun, "16 16 16 16 4 2"},
                    // On an eighth grid the second sixteenth moves to the off-beat, the third joins
                    // it as a chord and the fourth joins the next beat's quarter.
                    Case{"sixteenth run", {4, 4}, eighths, sixteenthRun, "8 8 4 2"},
                    Case{"sixteenth run", {4, 4}, sixteenths, sixteenthRun, "16 16 16 16 4 2"},
                    Case{"sixteenth run", {4, 4}, triplets, sixteenthRun, "16 16 16 16 4 2"},
                    Case{"played triplets", {4, 4}, easy, playedTriplets, "3:8 3:8 3:8 4 2"},
                    Case{"played triplets", {4, 4}, eighths, playedTriplets, "8 8 4 2"},
                    Case{"played triplets", {4, 4}, sixteenths, playedTriplets, "16 8 16 4 2"},
                    Case{"played triplets", {4, 4}, triplets, playedTriplets, "3:8 3:8 3:8 4 2"},
                    Case{"stray note", {4, 4}, easy, strayNote, "4 4 2"},
                    Case{"stray note", {4, 4}, eighths, strayNote, "4 4 2"},
                    Case{"stray note", {4, 4}, sixteenths, strayNote, "4 16 16 r8 2"},
                    Case{"stray note", {4, 4}, triplets, strayNote, "4 16 16 r8 2"},
                    Case{"whole bar", {4, 4}, eighths, {{60, 0, 4}}, "1"},
                    Case{"three beats", {4, 4}, eighths, {{60, 0, 3}}, "2. r4"},
                    Case{"three beats rest", {4, 4}, eighths, {{60, 3, 1}}, "r2 r4 4"},
                    Case{"beat two to the end", {4, 4}, eighths, {{60, 1, 3}}, "r4 4~ 2"},
                    Case{"off-beat to the half", {4, 4}, eighths, {{60, 0.5, 1.5}}, "r8 4~ 8 r2"},
                    Case{"syncopation", {4, 4}, eighths, {{60, 0.5, 1}}, "r8 4 r8 r2"},
                    Case{"dotted",
                         {4, 4},
                         eighths,
                         {{60, 0, 1.5}, {62, 1.5, 0.5}, {64, 2, 1.5}, {65, 3.5, 0.5}},
                         "4. 8 4. 8"},
                    Case{"across the bar", {4, 4}, eighths, {{60, 3, 2}}, "r2 r4 4~ | 4 r4 r2"}));

// A 6/8 bar is 144 ticks with a pulse of 72. A note of 96 ticks from the start is therefore
// written as a dotted quarter tied to an eighth, showing the second pulse, and not as a plain
// half.
INSTANTIATE_TEST_SUITE_P(
    SixEight, ReaderTable,
    testing::Values(Case{"pulses", {6, 8}, easy, {{60, 0, 1.5}, {62, 1.5, 1.5}}, "4. 4."},
                    Case{"quarter eighth",
                         {6, 8},
                         eighths,
                         {{60, 0, 1}, {62, 1, .5}, {64, 1.5, 1}, {65, 2.5, .5}},
                         "4 8 4 8"},
                    Case{"whole bar", {6, 8}, sixteenths, {{60, 0, 3}}, "2."},
                    Case{"two beats", {6, 8}, triplets, {{60, 0, 2}}, "4.~ 8 r4"},
                    Case{"live", {6, 8}, easy, liveSixEight, "4 8 4. | 16 16 8 r8 r4."},
                    Case{"live", {6, 8}, eighths, liveSixEight, "4 8 4. | 8 8 r8 r4."},
                    Case{"live", {6, 8}, sixteenths, liveSixEight, "4 8 4. | 16 16 8 r8 r4."},
                    Case{"live", {6, 8}, triplets, liveSixEight, "4 8 4. | 16 16 8 r8 r4."}));

// Bars of 72, 168 and 288 ticks. A full 7/8 bar has no single value and becomes 144 + 24, and a
// full 12/8 bar is tied at its middle, as is the note that crosses the middle of the second bar.
INSTANTIATE_TEST_SUITE_P(
    OtherMeters, ReaderTable,
    testing::Values(
        Case{"three eight", {3, 8}, easy, {{60, 0, 1.5}, {62, 1.5, .5}, {64, 2, 1}}, "4. | 8 4"},
        Case{"seven eight",
             {7, 8},
             eighths,
             {{60, 0, 3.5}, {62, 3.5, 1}, {64, 4.5, 2.5}},
             "2.~ 8 | 4 2~ 8"},
        Case{"twelve eight",
             {12, 8},
             easy,
             {{60, 0, 6}, {62, 6, 1.5}, {64, 7.5, 3}, {65, 10.5, 1.5}},
             "2.~ 2. | 4. 4.~ 4. 4."}));

// ---- Single rules ----

TEST(ScoreReader, ChordsFormWhereStartsSnapTogether) {
    // 2 and 5 ticks after the beat both snap to it; 11 and 13 snap to 0 and 24.
    const auto reading = readOne({{60, 2 / 48.0, 1}, {64, 5 / 48.0, 1}}, {4, 4}, eighths);
    // The indexes are staff, measure, event.
    const auto& first = reading.staves[0][0].events[0];
    EXPECT_EQ(first.pitches, (std::vector<std::int64_t>{60, 64}));
    // Sources run parallel to pitches and hold indexes into the input notes.
    EXPECT_EQ(first.sources, (std::vector<std::vector<std::int64_t>>{{0}, {1}}));

    const auto apart = readOne({{60, 11 / 48.0, 0.5}, {64, 13 / 48.0, 0.5}}, {4, 4}, eighths);
    EXPECT_EQ(apart.placements[0].tick, ScoreTicks(0));
    EXPECT_EQ(apart.placements[1].tick, ScoreTicks(24));
}

TEST(ScoreReader, SamePitchAtOneTickIsOneChordPitchWithTwoSources) {
    // The second start is 0.48 ticks late and snaps to the same tick. The pitch is written once,
    // but both input notes must remain traceable to it.
    const auto reading = readOne({{60, 0, 1}, {60, 0.01, 1}}, {4, 4}, eighths);
    const auto& event = reading.staves[0][0].events[0];
    EXPECT_EQ(event.pitches, (std::vector<std::int64_t>{60}));
    EXPECT_EQ(event.sources, (std::vector<std::vector<std::int64_t>>{{0, 1}}));
}

TEST(ScoreReader, ANoteSoundingIntoTheNextChordIsCutThere) {
    const auto reading = readOne({{60, 0, 2}, {64, 1, 1}}, {4, 4}, eighths);
    EXPECT_EQ(readingText(reading), "4 4 r2");
    // The arguments after index and staff are start, end, written end and whether the note is
    // shown. The note keeps its end at 96, while the written end stops at 48, where the next chord
    // starts.
    EXPECT_EQ(reading.placements[0],
              ScorePlacement(0, 0, ScoreTicks(0), ScoreTicks(96), ScoreTicks(48), true));
    EXPECT_EQ(reading.placements[1],
              ScorePlacement(1, 0, ScoreTicks(48), ScoreTicks(96), ScoreTicks(96), true));
}

TEST(ScoreReader, EasyLeavesOutStrayNotesAndClosesSmallGaps) {
    const auto reading = readOne(strayNote, {4, 4}, easy);
    // A left-out note still has a placement, marked as not shown. Its ticks are rounded from 58.08
    // and 61.92 but not snapped to a grid.
    EXPECT_EQ(reading.placements[1],
              ScorePlacement(1, 0, ScoreTicks(58), ScoreTicks(62), ScoreTicks(62), false));

    // Ends 8 ticks before the next start: extended to it.
    const auto closed = readOne({{60, 0, 1 - 8 / 48.0}, {62, 1, 1}}, {4, 4}, easy);
    EXPECT_EQ(readingText(closed), "4 4 r2");
    // Without easy the gap stays visible: the end at tick 40 snaps to 36, which gives a dotted
    // eighth and a sixteenth rest.
    const auto open = readOne({{60, 0, 1 - 8 / 48.0}, {62, 1, 1}}, {4, 4}, sixteenths);
    EXPECT_EQ(readingText(open), "8. r16 4 r2");
}

TEST(ScoreReader, EasyKeepsNearStartsOnTheEighthGrid) {
    // Starts 0 and 20 of one beat: error 4 to the eighths, not more than twice two starts.
    const auto reading = readOne({{60, 0, 20 / 48.0}, {62, 20 / 48.0, 28 / 48.0}}, {4, 4}, easy);
    EXPECT_EQ(readingText(reading), "8 8 r4 r2");
}

TEST(ScoreReader, PartsWithoutNotesAndBarCounts) {
    // A bar count of 0 still gives one bar, so a staff is never without a measure here.
    EXPECT_EQ(readingText(readOne({}, {4, 4}, easy, 0)), "R");
    EXPECT_EQ(readingText(readOne({}, {3, 4}, easy, 3)), "R | R | R");
    // Notes past the bar count extend the reading.
    EXPECT_EQ(readingText(readOne({{60, 8, 1}}, {4, 4}, easy, 1)), "R | R | 4 r4 r2");
    const auto rest = readOne({}, {6, 8}, easy).staves[0][0].events[0];
    EXPECT_TRUE(rest.measureRest);
    EXPECT_EQ(rest.ticks, ScoreTicks(144));
    // A rest for the full bar is written as a whole rest in any meter, so its value does not match
    // its 144 ticks. Code that adds up lengths must use the ticks.
    EXPECT_EQ(rest.value, NoteValue::whole);
}

TEST(ScoreReader, MutedNotesAndNotesEndingBeforeTheStartHaveNoPlacement) {
    // The second note ends at -1 and is dropped; the third sounds from -0.5 to 0.5, so its
    // remaining part is read.
    auto notes = notesOf({{60, 0, 1}, {62, -2, 1}, {64, -0.5, 1}, {65, 1, 1}});
    notes[0].muted = true;
    const auto reading = ScoreReader::read(notes, {4, 4}, 1, eighths, 0, true);
    ASSERT_EQ(reading.placements.size(), 2u);
    // The index is the note's place in the input, not in the list of placements, so skipped notes
    // leave gaps.
    EXPECT_EQ(reading.placements[0].index, 2);  // read from tick 0
    EXPECT_EQ(reading.placements[0].tick, ScoreTicks(0));
    EXPECT_EQ(reading.placements[1].index, 3);
}

TEST(ScoreReader, GrandStaffSplitsAtThePitchAndKeepsMeasureCountsEqual) {
    const auto notes =
        notesOf({{72, 0, 2}, {48, 0, 1}, {50, 1, 1}, {60, 2, 2}, {59, 2, 2}, {40, 4, 4}});
    const auto reading = ScoreReader::read(notes, {4, 4}, 1, eighths, 60, false);
    // The upper staff has nothing in the second bar but gets a rest there, because the lower one
    // needs two measures. The split pitch itself, 60, belongs to the upper staff.
    EXPECT_EQ(readingText(reading), "2 2 | R || 4 4 2 | 1");
    EXPECT_EQ(reading.placement(3)->staff, 0);
    EXPECT_EQ(reading.placement(4)->staff, 1);

    // A split of 58 (an instrument writing a tone up) moves 59 and 58 to the top.
    const auto moved =
        ScoreReader::read(notesOf({{58, 0, 4}, {57, 0, 4}}), {4, 4}, 1, eighths, 58, false);
    EXPECT_EQ(moved.placement(0)->staff, 0);
    EXPECT_EQ(moved.placement(1)->staff, 1);

    // The call that returns only staves must give the same notation as the full reading.
    const auto staves = ScoreReader::readStaves(notes, {4, 4}, 1, eighths, 60, false);
    EXPECT_EQ(staves, reading.staves);
}

TEST(ScoreReader, GrandStaffInSixEightAtEachDetail) {
    // The last ends fall at ticks 95.04 and 143.04 and snap to 96 and 144 at each detail, so one
    // expected text serves the whole loop.
    const auto notes = notesOf({{67, 0.02, 1.45}, {43, 0, 3}, {69, 1.5, 0.48}, {71, 2.01, 0.97}});
    for (ScoreDetail detail : allCases<ScoreDetail>()) {
        SCOPED_TRACE(std::string(enumName(detail)));
        const auto reading = ScoreReader::read(notes, {6, 8}, 1, detail, 60, false);
        EXPECT_EQ(readingText(reading), "4. 8 4 || 2.");
    }
}

// Bars shorter than one grid step: with live notes nothing falls before the part's start.
TEST(ScoreReader, BarsShorterThanAGridStep) {
    const std::vector<N> live{{60, 0.01, 0.1}, {62, 0.13, 0.2},  {64, 0.49, 0.07},
                              {65, 0.6, 0.35}, {67, 1.02, 0.11}, {69, 1.97, 0.3}};
    for (TimeSignature meter : {TimeSignature{1, 32}, TimeSignature{2, 32}, TimeSignature{1, 16}}) {
        for (ScoreDetail detail : allCases<ScoreDetail>()) {
            SCOPED_TRACE(meter.description() + " " + std::string(enumName(detail)));
            const auto reading = readOne(live, meter, detail);
            // This is 6 ticks for 1/32 and 12 for the other two meters, while a step of the eighth
            // grid is 24.
            const std::int64_t bar = barTicks(meter).value();
            for (const auto& p : reading.placements) {
                EXPECT_GE(p.tick, ScoreTicks(0));
                EXPECT_GT(p.endTick, p.tick);
            }
            for (const auto& measure : reading.staves[0]) {
                // Walks the measure: each event must start where the previous one ended, and the
                // last must end on the bar line, so there is neither a gap nor an overlap.
                std::int64_t at = 0;
                for (const auto& e : measure.events) {
                    EXPECT_EQ(e.start, ScoreTicks(at));
                    EXPECT_GT(e.ticks, ScoreTicks(0));
                    at += e.ticks.value();
                }
                EXPECT_EQ(at, bar);
            }
        }
    }
    // A note in the last 1/32 bar is pulled back into that bar, not before it.
    const auto last = readOne({{60, 0.9, 0.1}}, {1, 32}, eighths, 8);
    // The start at 43.2 would snap to 48 on the eighth grid, which is already the end of bar 8.
    // That bar begins at 7 * 6 = 42.
    EXPECT_EQ(last.placements[0].tick, ScoreTicks(7 * 6));
}

TEST(ScoreReader, HostileNumbersAreNotRead) {
    auto notes = notesOf({{60, 0, 1}, {62, 1, 1}});
    notes[1].start = QuarterNotes(std::numeric_limits<double>::quiet_NaN());
    const auto reading = ScoreReader::read(notes, {4, 4}, 1, easy, 0, true);
    // The note whose start is NaN gets no placement; the other one is read as usual.
    EXPECT_EQ(reading.placements.size(), 1u);
    // A unit above 192 has beats of no ticks; the reader still ends.
    const auto tiny = ScoreReader::read(notesOf({{60, 0, 1}}), {1, 256}, 1, easy, 0, true);
    EXPECT_FALSE(tiny.staves[0].empty());
}

// ---- Invariants over random live-played parts ----

void checkInvariants(const std::vector<PartNote>& notes, const TimeSignature& meter,
                     std::int64_t bars, const ScoreReading& reading, bool single) {
    // At least 1, to match meters whose bar rounds down to no ticks.
    const std::int64_t bar = std::max<std::int64_t>(barTicks(meter).value(), 1);
    ASSERT_EQ(reading.staves.size(), single ? 1u : 2u);
    const std::size_t measures = reading.staves[0].size();
    EXPECT_GE(measures, static_cast<std::size_t>(std::max<std::int64_t>(bars, 1)));
    for (const auto& staff : reading.staves) {
        ASSERT_EQ(staff.size(), measures);
        // Kept outside the measure loop so that a tie is followed across the bar line. The pointer
        // refers into the reading, which does not change during the check.
        const ScoreEvent* tied = nullptr;
        std::int64_t tiedEnd = 0;
        for (std::size_t m = 0; m < staff.size(); ++m) {
            std::int64_t at = 0;
            for (const auto& e : staff[m].events) {
                ASSERT_EQ(e.start, ScoreTicks(at));
                ASSERT_GT(e.ticks, ScoreTicks(0));
                // A measure rest stands alone and fills its bar.
                if (e.measureRest) {
                    EXPECT_EQ(staff[m].events.size(), 1u);
                    EXPECT_EQ(e.ticks, ScoreTicks(bar));
                    EXPECT_TRUE(e.isRest());
                }
                if (e.isRest()) {
                    EXPECT_FALSE(e.tiedToNext);
                }
                EXPECT_EQ(e.sources.size(), e.pitches.size());
                EXPECT_TRUE(std::is_sorted(e.pitches.begin(), e.pitches.end()));
                // Ticks from the start of the part, for example 1 * 192 + 48 = 240 for beat 2 of
                // the second 4/4 bar.
                const std::int64_t absolute = static_cast<std::int64_t>(m) * bar + at;
                // The event after a tie must continue the same pitches from exactly where the tied
                // one ended.
                if (tied) {
                    EXPECT_EQ(e.pitches, tied->pitches);
                    EXPECT_EQ(absolute, tiedEnd);
                }
                tied = e.tiedToNext ? &e : nullptr;
                tiedEnd = absolute + e.ticks.value();
                at += e.ticks.value();
            }
            ASSERT_EQ(at, bar);
        }
        // The staff must not end with a tie that leads nowhere.
        EXPECT_EQ(tied, nullptr);
    }
    std::vector<std::int64_t> placed;
    for (const auto& p : reading.placements) {
        placed.push_back(p.index);
        EXPECT_GE(p.tick, ScoreTicks(0));
        EXPECT_LE(p.shownEnd, p.endTick);
        // A shown note needs some written length; one that is not shown may have none.
        if (p.shown) {
            EXPECT_LT(p.tick, p.shownEnd);
        }
    }
    // Notes left out of the notation count here too, since they keep a placement. Comparing the
    // lists in order also proves that placements follow the input order without duplicates. A note
    // ending exactly at 0 has none.
    std::vector<std::int64_t> expected;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!notes[i].muted && (notes[i].start + notes[i].length).value() > 0)
            expected.push_back(static_cast<std::int64_t>(i));
    EXPECT_EQ(placed, expected);
}

TEST(ScoreReaderProperty, RandomLivePartsKeepTheInvariants) {
    const TimeSignature meters[] = {{1, 32}, {2, 32}, {1, 16}, {3, 16}, {2, 4}, {3, 4}, {4, 4},
                                    {5, 4},  {2, 2},  {3, 8},  {6, 8},  {7, 8}, {9, 8}, {12, 8}};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // One generator per seed lets a failing seed be run alone. The standard does not fix the
        // output of the distributions, so a seed may give another part with another standard
        // library, and an added draw changes the values after it.
        std::mt19937 random(seed);
        auto pick = [&](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(random);
        };
        auto real = [&](double from, double to) {
            return std::uniform_real_distribution<double>(from, to)(random);
        };
        const TimeSignature meter = meters[pick(0, std::size(meters) - 1)];
        // The upper limit 3 stands for the four details and must grow with the enum, or a new one
        // is never drawn.
        const auto detail = allCases<ScoreDetail>()[static_cast<std::size_t>(pick(0, 3))];
        const bool single = pick(0, 1) == 0;
        const std::int64_t bars = pick(0, 4);
        const double grid =
            std::vector<double>{0.25, 1.0 / 3, 0.5, 1}[static_cast<std::size_t>(pick(0, 3))];

        std::vector<PartNote> notes;
        // Parts may begin up to a quarter before the start, which covers notes that are cut at
        // tick 0 or dropped.
        double position = real(-1, 0.5);
        // Short parts too: the last bar is then near the part's start.
        const int count = pick(0, 2) == 0 ? pick(0, 3) : pick(4, 40);
        for (int i = 0; i < count; ++i) {
            const int chord = pick(1, 3);
            for (int c = 0; c < chord; ++c) {
                // Now and then a very short note: a grace or a slip of the finger.
                const double length =
                    pick(0, 3) == 0 ? real(1.0 / 960, 0.2) : grid * pick(1, 6) + real(-0.15, 0.1);
                // Chord notes start up to 0.06 of a quarter, about 3 ticks, off the common
                // position, as when fingers do not land together.
                PartNote n(static_cast<std::uint8_t>(pick(30, 90)),
                           QuarterNotes(position + real(-0.06, 0.06)),
                           QuarterNotes(std::max(1.0 / 960, length)),
                           static_cast<std::uint8_t>(pick(1, 127)));
                n.muted = pick(0, 15) == 0;
                notes.push_back(n);
            }
            // The step may be zero or slightly negative, so the notes are not necessarily sorted
            // by start.
            position += grid * pick(0, 3) + real(-0.05, 0.05);
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + " " + meter.description() + " " +
                     std::string(enumName(detail)));
        const auto reading = ScoreReader::read(notes, meter, bars, detail, 60, single);
        checkInvariants(notes, meter, bars, reading, single);
        // An ASSERT inside checkInvariants leaves only that function. Without this test the loop
        // would go on through the remaining seeds.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace cadrillo
