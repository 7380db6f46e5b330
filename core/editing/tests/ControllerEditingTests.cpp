/*
 * Checks controller editing on small event lists: drawing ramps, removing a kind, reading the
 * value at a position, sorting, and turning pedal spans into note lengths. Positions are in
 * quarter notes and expected results are written out in full, so a change in rounding, tolerance
 * or order shows up as a failure. Each test builds its own input and shares nothing but the three
 * controller kinds below, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "core/editing/ControllerEditing.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::lengthsOf;
using testsupport::makePartNote;
using testsupport::pointsOf;

namespace {

using Events = std::vector<ControllerEvent>;
const ControllerKind volume = ControllerKind::cc(7);
const ControllerKind expression = ControllerKind::cc(11);
// Controller 64 is MIDI's sustain pedal, the kind whose events SustainToLength expects to be used
// up.
const ControllerKind sustain = ControllerKind::cc(64);

}  // namespace

TEST(ControllerEditing, Ramps) {
    using P = std::vector<std::pair<double, std::int64_t>>;
    const auto bend = ControllerKind::pitchBend();
    // Five points at steps of a quarter: 16383 × 0.25 = 4095.75 gives 4096, 8191.5 gives 8192 and
    // 12287.25 gives 12287, so values are rounded and not cut off.
    EXPECT_EQ(pointsOf(ControllerEditing::drawRamp({}, bend, 0, 16383, QuarterNotes(0),
                                                   QuarterNotes(1), QuarterNotes(0.25))),
              (P{{0, 0}, {0.25, 4096}, {0.5, 8192}, {0.75, 12287}, {1, 16383}}));
    // Drawn right to left: the start value stays at the start position.
    EXPECT_EQ(pointsOf(ControllerEditing::drawRamp({}, volume, 100, 0, QuarterNotes(1),
                                                   QuarterNotes(0), QuarterNotes(0.5))),
              (P{{0, 0}, {0.5, 50}, {1, 100}}));
    // Start and end coincide, so a single event is expected, with 90 and not 10.
    EXPECT_EQ(pointsOf(ControllerEditing::drawRamp({}, volume, 10, 90, QuarterNotes(2),
                                                   QuarterNotes(2), QuarterNotes(0.25))),
              (P{{2, 90}}))
        << "a drag that does not move writes the end value";
    // The step falls back to 0.0625, which puts one point halfway; 63.5 rounds to 64 there.
    EXPECT_EQ(pointsOf(ControllerEditing::drawRamp({}, volume, 0, 127, QuarterNotes(0),
                                                   QuarterNotes(0.125), QuarterNotes(0))),
              (P{{0, 0}, {0.0625, 64}, {0.125, 127}}))
        << "no step: sixteenths of a quarter";
    EXPECT_EQ(pointsOf(ControllerEditing::drawRamp({}, volume, -50, 500, QuarterNotes(0),
                                                   QuarterNotes(1), QuarterNotes(1))),
              (P{{0, 0}, {1, 127}}))
        << "values held to the kind's range";
    // The end becomes 0 and so meets the start, which makes this a drag that does not move: one
    // event with the end value, 100.
    EXPECT_EQ(pointsOf(ControllerEditing::drawRamp({}, volume, 0, 100, QuarterNotes(0),
                                                   QuarterNotes(std::nan("")), QuarterNotes(0.5))),
              (P{{0, 100}}))
        << "a position that is not a number is the part's start";

    // The old events of the same kind in the stretch go; others stay, in position order.
    const Events events{
        {volume, QuarterNotes(0), 10}, {expression, QuarterNotes(1), 20},
        {volume, QuarterNotes(1), 30}, {volume, QuarterNotes(2 + 1e-10), 40},
        {volume, QuarterNotes(3), 50}, {ControllerKind::cc(8), QuarterNotes(1.5), 1}};
    // The ramp covers 1 to 2. The volume event at 2 + 1e-10 lies within the tolerance of the end
    // and is replaced, while those at 0 and 3 are outside and stay.
    const auto drawn = ControllerEditing::drawRamp(events, volume, 0, 127, QuarterNotes(1),
                                                   QuarterNotes(2), QuarterNotes(1));
    // At position 1 the expression event is expected ahead of the new volume event, and controller
    // 8 keeps its place between the two ramp points.
    EXPECT_EQ(drawn, (Events{{volume, QuarterNotes(0), 10},
                             {expression, QuarterNotes(1), 20},
                             {volume, QuarterNotes(1), 0},
                             {ControllerKind::cc(8), QuarterNotes(1.5), 1},
                             {volume, QuarterNotes(2), 127},
                             {volume, QuarterNotes(3), 50}}));
}

TEST(ControllerEditing, RemovingAndValues) {
    const Events events{{volume, QuarterNotes(0), 10},
                        {expression, QuarterNotes(1), 20},
                        {volume, QuarterNotes(1), 30},
                        {volume, QuarterNotes(2), 40}};
    EXPECT_EQ(ControllerEditing::removing(events, volume),
              (Events{{expression, QuarterNotes(1), 20}}));
    // A kind that does not occur leaves the list as it was.
    EXPECT_EQ(ControllerEditing::removing(events, ControllerKind::pitchBend()), events);

    // Before the first event of the kind there is no value, which is told apart from a value of 0.
    EXPECT_EQ(ControllerEditing::valueAt(events, volume, QuarterNotes(-1)), std::nullopt);
    EXPECT_EQ(ControllerEditing::valueAt(events, volume, QuarterNotes(0)), 10);
    EXPECT_EQ(ControllerEditing::valueAt(events, volume, QuarterNotes(1 - 1e-10)), 30)
        << "within the tolerance";
    // A value holds until the next event of its kind: 30 from position 1 up to 2, and 40 from
    // there on.
    EXPECT_EQ(ControllerEditing::valueAt(events, volume, QuarterNotes(1.5)), 30);
    EXPECT_EQ(ControllerEditing::valueAt(events, volume, QuarterNotes(99)), 40);
    // Volume already has a value here, but expression starts at 1, so each kind must be read by
    // itself.
    EXPECT_EQ(ControllerEditing::valueAt(events, expression, QuarterNotes(0.5)), std::nullopt);

    // Two events share position 1, expression listed first, so that an unstable sort could be
    // noticed.
    const Events unsorted{{volume, QuarterNotes(2), 1},
                          {expression, QuarterNotes(1), 2},
                          {volume, QuarterNotes(1), 3},
                          {volume, QuarterNotes(0), 4}};
    EXPECT_EQ(ControllerEditing::sortedByPosition(unsorted),
              (Events{{volume, QuarterNotes(0), 4},
                      {expression, QuarterNotes(1), 2},
                      {volume, QuarterNotes(1), 3},
                      {volume, QuarterNotes(2), 1}}))
        << "equal positions keep their order";
}

TEST(ControllerEditing, SustainToLength) {
    const std::vector<PartNote> notes{makePartNote(60, 0.5, 1), makePartNote(62, 0, 0.9),
                                      makePartNote(64, 1, 2), makePartNote(65, 3.5, 0.25),
                                      makePartNote(67, 4.5, 0.5)};
    // A value of 64 presses the pedal and 63 lifts it. The 127 at 1.5 and the 20 at 3.25 repeat
    // the state already reached and must not start or end a span, which leaves the spans 1 to 3
    // and 3.5 to 4.
    const Events events{{sustain, QuarterNotes(1), 64},    {volume, QuarterNotes(1), 100},
                        {sustain, QuarterNotes(1.5), 127}, {sustain, QuarterNotes(3), 63},
                        {sustain, QuarterNotes(3.25), 20}, {sustain, QuarterNotes(3.5), 100},
                        {sustain, QuarterNotes(4), 0}};
    const auto r = ControllerEditing::sustainToLength(notes, events);
    // Ending inside the first span (1 to 3): to 3. Ending at 0.9, or exactly at 3: kept.
    // 3.5 to 3.75 inside the second span (3.5 to 4): to 4. Past every span: kept.
    EXPECT_EQ(lengthsOf(r.notes), (std::vector<double>{2.5, 0.9, 2, 0.5, 0.5}));
    // The pedal events are gone because the lengths now carry their effect; the volume event at
    // the same position as one of them stays.
    EXPECT_EQ(r.events, (Events{{volume, QuarterNotes(1), 100}}));

    // A pedal that never comes up lengthens nothing, and still goes.
    const auto open = ControllerEditing::sustainToLength(notes, {{sustain, QuarterNotes(0), 127}});
    // Without a release the span has no end to lengthen the notes to.
    EXPECT_EQ(open.notes, notes);
    EXPECT_TRUE(open.events.empty());
    // Pedal events out of order are read in position order.
    const auto unsorted = ControllerEditing::sustainToLength(
        {makePartNote(60, 0.5, 1)},
        {{sustain, QuarterNotes(3), 0}, {sustain, QuarterNotes(1), 127}});
    // In position order the pedal goes down at 1 and up at 3. The note from 0.5 to 1.5 ends in
    // between, so it is held to 3, a length of 2.5.
    EXPECT_EQ(lengthsOf(unsorted.notes), (std::vector<double>{2.5}));
}
