/*
 * Checks how notes are pulled onto a rhythmic grid and how they get back to where they were
 * played. Settings come from a grid label with a field or two changed, apply runs on a few notes,
 * and the resulting starts are compared, mainly in ticks of 1/960 quarter because results are
 * rounded to ticks. Some tests feed a result back in, which works because a moved note carries its
 * offset from the played start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/editing/Quantize.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::makePartNote;
using testsupport::startsOf;
using testsupport::ticks;

namespace {

QuantizeSettings settingsFor(const char* label) {
    QuantizeSettings s;
    s.grid = QuantizeGrid::named(label);
    return s;
}

// Use the result only with the vector it was built from: apply returns notes ordered by start, so
// the same index can mean another note afterwards.
NoteSelection everyIndex(const std::vector<PartNote>& notes) {
    NoteSelection all;
    for (std::size_t i = 0; i < notes.size(); ++i)
        all.insert(static_cast<std::int64_t>(i));
    return all;
}

// Where one note played at the position lands.
double quantized(const QuantizeSettings& settings, double played, double partLength = 16) {
    auto r = apply(settings, {makePartNote(60, played, 0.25)}, {0}, QuarterNotes(partLength));
    return r.notes[0].start.value();
}

}  // namespace

TEST(Quantize, FindsTheNearestSwingPoint) {
    struct Case {
        const char* what;
        double position, step, swing, expected;
    };
    // Swing is the off-beat's place as a percentage of a pair of steps. With step 0.5 and swing 71
    // the points are -0.29, 0, 0.71 and 1, so the turning point after 0 is 0.355: 0.4 goes on to
    // 0.71 and 0.3 falls back to 0.
    const Case cases[] = {
        {"straight", 0.3, 0.25, 50, 0.25},
        {"halfway goes to the earlier point", 0.125, 0.25, 50, 0},
        {"halfway past the off-beat", 0.375, 0.25, 50, 0.25},
        {"swung off-beat", 0.4, 0.5, 71, 0.71},
        {"before the swung off-beat", 0.3, 0.5, 71, 0},
        {"the previous pair's off-beat", -0.2, 0.5, 71, -0.29},
        {"no step", 0.3, 0, 50, 0.3},
        {"a negative step", 0.3, -1, 50, 0.3},
        {"a swing that is not finite is straight", 0.3, 0.25, NAN, 0.25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(
            nearestSwingPoint(QuarterNotes(c.position), QuarterNotes(c.step), c.swing).value(),
            c.expected)
            << c.what;
    // NaN compares unequal even to itself, so this case can't sit in the table above.
    EXPECT_TRUE(std::isnan(nearestSwingPoint(QuarterNotes(NAN), QuarterNotes(0.25), 50).value()));
}

TEST(Quantize, MovesNotesToTheGrid) {
    struct Case {
        const char* grid;
        double played, expected;
    };
    // A label joined with "&" offers the points of both grids: 0.34 finds 1/3 rather than 0.5,
    // while 0.5 is itself a point. The 1.5 on "1/4" is a tie and goes to the earlier beat.
    const Case cases[] = {
        {"1/16", 0.3, 0.25},           {"1/8 Swing F", 0.4, 0.71},  {"1/8 Swing F", 0.3, 0},
        {"1/8 & 1/12", 0.34, 1.0 / 3}, {"1/8 & 1/12", 0.5, 0.5},    {"1/4", 1.5, 1},
        {"5-Tuplet", 0.25, 0.2},       {"1/16 Swing A", 0.3, 0.25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ticks(quantized(settingsFor(c.grid), c.played)), ticks(c.expected))
            << c.grid << " " << c.played;
    }
    auto swung = settingsFor("1/16");
    // A pair of sixteenths lasts 0.5, so 75 percent puts the off-beat at 0.375, which is nearer to
    // 0.3 than 0 or 0.5.
    swung.swing = 75;
    EXPECT_EQ(ticks(quantized(swung, 0.3)), ticks(0.375)) << "the settings' swing";
}

TEST(Quantize, RemembersThePlayedPosition) {
    auto r = apply(settingsFor("1/4"), {makePartNote(60, 1.1, 0.5)}, {0}, QuarterNotes(8));
    EXPECT_EQ(r.notes[0].start, QuarterNotes(1));
    EXPECT_EQ(ticks(r.notes[0].quantizeOffset->value()), ticks(0.1));
    EXPECT_EQ(r.selection, (NoteSelection{0}));

    auto half = settingsFor("1/4");
    half.strength = 50;
    EXPECT_EQ(ticks(quantized(half, 1.1)), ticks(1.05));
    auto none = settingsFor("1/4");
    none.strength = 0;
    // The input is the already quantized note at 1 with offset 0.1. Strength 0 leads back to 1.1,
    // not 1, since the pull is measured from the played start; with nothing moved, the offset is
    // cleared.
    auto untouched = apply(none, r.notes, {0}, QuarterNotes(8));
    EXPECT_EQ(ticks(untouched.notes[0].start.value()), ticks(1.1));
    EXPECT_EQ(untouched.notes[0].quantizeOffset, std::nullopt);
}

TEST(Quantize, QuantizeOffRestoresTheSelectedNotes) {
    const std::vector<PartNote> played{makePartNote(60, 1.1, 0.5), makePartNote(62, 2.9, 0.5)};
    auto on = apply(settingsFor("1/4"), played, {0, 1}, QuarterNotes(8));
    QuantizeSettings off;
    auto r = apply(off, on.notes, {0}, QuarterNotes(8));
    EXPECT_EQ(ticks(r.notes[0].start.value()), ticks(1.1));
    EXPECT_EQ(r.notes[0].quantizeOffset, std::nullopt);
    EXPECT_EQ(r.notes[1], on.notes[1]) << "an unselected note keeps its offset";
    EXPECT_EQ(restore(settingsFor("1/4"), on.notes, {0}, QuarterNotes(8)), r);
}

TEST(Quantize, StartsAgainFromThePlayedPositions) {
    const std::vector<PartNote> played{makePartNote(60, 0.37, 0.25), makePartNote(62, 1.13, 0.25),
                                       makePartNote(64, 2.61, 0.25)};
    const auto all = everyIndex(played);
    auto first = apply(settingsFor("1/4"), played, all, QuarterNotes(8));
    // The first pass moves the starts to 0, 1 and 3, which keeps their order, so the same indices
    // still select the same notes. Working from those starts instead of the played ones would lose
    // the original timing.
    auto then = apply(settingsFor("1/8 Swing C"), first.notes, all, QuarterNotes(8));
    EXPECT_EQ(then, apply(settingsFor("1/8 Swing C"), played, all, QuarterNotes(8)));
}

TEST(Quantize, CaptureRangeCountsTicks) {
    const double off20 = 1 + 20.0 / 960;
    const double off40 = 1 + 40.0 / 960;
    auto keepNear = settingsFor("1/4");
    // The sign picks which side of the limit moves: 30 leaves notes up to that distance alone,
    // while -30 moves just those.
    keepNear.range = 30;
    EXPECT_EQ(ticks(quantized(keepNear, off20)), 960 + 20) << "within the range stays";
    EXPECT_EQ(ticks(quantized(keepNear, off40)), 960);
    auto catchNear = settingsFor("1/4");
    catchNear.range = -30;
    EXPECT_EQ(ticks(quantized(catchNear, off20)), 960);
    EXPECT_EQ(ticks(quantized(catchNear, off40)), 960 + 40) << "outside the range stays";
}

TEST(Quantize, SmartMovesAChordAsABlock) {
    auto smart = settingsFor("1/4");
    smart.smart = true;
    const std::vector<PartNote> chord{makePartNote(60, 0.98, 0.5), makePartNote(64, 1.0, 0.5),
                                      makePartNote(67, 1.03, 0.5)};
    auto r = apply(smart, chord, everyIndex(chord), QuarterNotes(8));
    // Equal velocities give a plain mean of 3.01 / 3, about 1.0033, so the whole block moves back
    // by 0.0033. Each start is then rounded to a tick by itself.
    const double shift = -0.01 / 3;
    EXPECT_EQ(startsOf(r.notes), (std::vector<double>{std::round((0.98 + shift) * 960) / 960,
                                                      std::round((1.0 + shift) * 960) / 960,
                                                      std::round((1.03 + shift) * 960) / 960}));
    EXPECT_EQ(r.selection, everyIndex(chord));

    // Weighted by velocity: a loud note pulls the centre toward itself.
    const std::vector<PartNote> weighted{makePartNote(60, 0.9, 0.5, 127),
                                         makePartNote(64, 1.2, 0.5, 0)};
    auto w = apply(smart, weighted, everyIndex(weighted), QuarterNotes(8));
    // Velocity 0 still counts with a weight of 1. The centre is 115.5 / 128, about 0.902, so the
    // block moves later by about 0.098; a plain mean of 1.05 would have moved it earlier.
    const double centre = (127 * 0.9 + 1 * 1.2) / 128;
    EXPECT_EQ(ticks(w.notes[0].start.value()), ticks(0.9 + 1 - centre));
}

TEST(Quantize, FlamSpreadsNotesLandingTogether) {
    const std::vector<PartNote> chord{makePartNote(67, 2.02, 0.5), makePartNote(60, 1.99, 0.5),
                                      makePartNote(64, 2.01, 0.5)};
    struct Case {
        std::int64_t flam;
        std::vector<int> pitchesInTime;
    };
    // Both signs keep the first note on the beat at tick 1920 and delay the others by 10 ticks
    // each. A negative flam reverses who goes first, not the direction in time.
    for (const auto& c : {Case{10, {60, 64, 67}}, Case{-10, {67, 64, 60}}}) {
        auto flam = settingsFor("1/4");
        flam.flam = c.flam;
        auto r = apply(flam, chord, everyIndex(chord), QuarterNotes(8));
        EXPECT_EQ(testsupport::pitchesOf(r.notes), c.pitchesInTime) << c.flam;
        std::vector<std::int64_t> inTicks;
        for (const auto& n : r.notes)
            inTicks.push_back(ticks(n.start.value()));
        EXPECT_EQ(inTicks, (std::vector<std::int64_t>{1920, 1930, 1940})) << c.flam;
    }
}

TEST(Quantize, KeepsNotesWithinThePart) {
    // The note at 3.5 is nearest to 4, but with length 1 it can start no later than 3. Its offset
    // is taken from that limited start: 3.5 - 3 is 480 ticks. The long note lands at 0 and so
    // becomes index 0.
    auto r = apply(settingsFor("1/1"), {makePartNote(60, 3.5, 1), makePartNote(62, 1, 9)}, {0, 1},
                   QuarterNotes(4));
    EXPECT_EQ(r.notes[1].start, QuarterNotes(3)) << "ends at the part's end";
    EXPECT_EQ(r.notes[0].start, QuarterNotes(0)) << "longer than the part: starts at 0";
    EXPECT_EQ(ticks(r.notes[1].quantizeOffset->value()), 480);
}

TEST(Quantize, AnEmptySelectionChangesNothing) {
    const std::vector<PartNote> notes{makePartNote(60, 1.1, 0.5), makePartNote(62, 0.3, 0.5)};
    // Neither -1 nor 2 names one of the two notes, so none is quantized and the returned selection
    // drops both. The notes still come back sorted by start.
    auto r = apply(settingsFor("1/4"), notes, {-1, 2}, QuarterNotes(8));
    EXPECT_EQ(startsOf(r.notes),
              (std::vector<double>{std::round(0.3 * 960) / 960, std::round(1.1 * 960) / 960}));
    EXPECT_TRUE(r.selection.empty());
}
