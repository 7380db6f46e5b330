/*
 * Checks how a looped part becomes events, how notes struck together are softened, and how a loop
 * turns into timed MIDI messages. The loop tests compare the events of a window with literal
 * lists, then ask for the same window again through a caller's reserved vector, so both forms have
 * to agree. Positions are in quarters until Bounce converts them to seconds with a tempo. An event
 * window includes its start and leaves out its end, which lets consecutive windows join without
 * losing or repeating an event.
 */
#include <gtest/gtest.h>

#include "core/render/Bounce.h"
#include "core/render/ChordStaging.h"
#include "core/render/PartLoop.h"

using namespace cadrillo;

namespace {

PartEvent on(double q, std::uint8_t pitch, std::uint8_t velocity = 100) {
    return {QuarterNotes(q), pitch, velocity};
}
// An off is a PartEvent with velocity 0. That is why a note whose own velocity is 0 has to come
// out at 1: otherwise its on would read as an off.
PartEvent off(double q, std::uint8_t pitch) {
    return {QuarterNotes(q), pitch, 0};
}

// Drops the events' positions, so a test using this has to check the quarters separately.
std::vector<std::vector<std::uint8_t>> bytesOf(const std::vector<PartControlEvent>& events) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& e : events)
        out.push_back(e.bytes());
    return out;
}

}  // namespace

// Both ends of the window matter in the first case: the note at 3 is cut from 5 to 4, the window 4
// to 8 contains that off at 4 and the next pass's on at 7, and the off at 8 belongs to the
// following window. In the case before 0, a pass running from -4 to 0 would have put an off for 62
// at -2, so the loop does not repeat backwards past 0. In the last case the offs at 2 come in the
// order the notes are listed, not by pitch or start.
TEST(PartLoop, NoteEventsOfWindows) {
    struct Case {
        const char* name;
        std::vector<PartNote> notes;
        double length, from, to;
        std::vector<PartEvent> expected;
    };
    const Case cases[] = {
        {"clipped at the loop end",
         {{60, QuarterNotes(3), QuarterNotes(2), 100}},
         4,
         4,
         8,
         {off(4, 60), on(7, 60)}},
        {"overlap shortened",
         {{60, QuarterNotes(0), QuarterNotes(2), 100}, {60, QuarterNotes(1), QuarterNotes(2), 90}},
         8,
         0,
         4,
         {on(0, 60), off(1, 60), on(1, 60, 90), off(3, 60)}},
        {"starting at the length never sounds",
         {{60, QuarterNotes(4), QuarterNotes(1), 100}, {61, QuarterNotes(1), QuarterNotes(0), 100}},
         4,
         0,
         16,
         {}},
        {"velocity 0 sounds at 1",
         {{60, QuarterNotes(0), QuarterNotes(1), 0}},
         4,
         0,
         2,
         {on(0, 60, 1), off(1, 60)}},
        {"window before 0",
         {{60, QuarterNotes(0), QuarterNotes(0.5), 100},
          {62, QuarterNotes(1), QuarterNotes(1), 100}},
         4,
         -2,
         1,
         {on(0, 60), off(0.5, 60)}},
        {"length 0", {{60, QuarterNotes(0), QuarterNotes(1), 100}}, 0, 0, 4, {}},
        {"empty window", {{60, QuarterNotes(0), QuarterNotes(1), 100}}, 4, 2, 2, {}},
        {"window after a boundary finds the off there",
         {{60, QuarterNotes(2), QuarterNotes(5), 100}},
         4,
         4,
         4.5,
         {off(4, 60)}},
        {"negative start never sounds",
         {{60, QuarterNotes(-1), QuarterNotes(3), 100}},
         4,
         0,
         8,
         {}},
        {"offs before ons at one quarter",
         {{64, QuarterNotes(1), QuarterNotes(1), 100},
          {60, QuarterNotes(0), QuarterNotes(2), 100},
          {67, QuarterNotes(2), QuarterNotes(1), 100}},
         4,
         1,
         3,
         {on(1, 64), off(2, 64), off(2, 60), on(2, 67)}},
    };
    for (const auto& c : cases) {
        const PartLoop loop(c.notes, QuarterNotes(c.length));
        EXPECT_EQ(loop.noteEvents(QuarterNotes(c.from), QuarterNotes(c.to)), c.expected) << c.name;
        std::vector<PartEvent> reserved;
        // The capacity depends on the window's length alone, not on where it lies, so one
        // reservation can serve any window of that length.
        reserved.reserve(loop.noteEventCapacity(QuarterNotes(c.to - c.from)));
        EXPECT_EQ(loop.noteEvents(QuarterNotes(c.from), QuarterNotes(c.to), reserved),
                  c.expected.size())
            << c.name;
        EXPECT_EQ(reserved, c.expected) << c.name;
    }
}

// A note is cut where the next later start of its pitch falls. The second note starts at 0 with
// length 3 and meets the one at 1, so it keeps 1 quarter; the note of pitch 62 overlaps them and
// stays at 4.
TEST(PartLoop, OverlapsShortenOnlyTheEarlierNoteOfAPitch) {
    const PartLoop loop({{60, QuarterNotes(0), QuarterNotes(4), 100},
                         {60, QuarterNotes(0), QuarterNotes(3), 100},
                         {60, QuarterNotes(1), QuarterNotes(1), 100},
                         {62, QuarterNotes(0.5), QuarterNotes(4), 100}},
                        QuarterNotes(8));
    EXPECT_EQ(loop.notes[0].length, QuarterNotes(4));  // starts together with the next: kept
    EXPECT_EQ(loop.notes[1].length, QuarterNotes(1));
    EXPECT_EQ(loop.notes[2].length, QuarterNotes(1));
    EXPECT_EQ(loop.notes[3].length, QuarterNotes(4));
}

// Data bytes keep their low 7 bits: 128 becomes 0x00 and 200 becomes 0x48. The bend 8192 splits
// into low 0x00 and high 0x40. Events at the loop's length or before 0 are dropped, which removes
// both cc 1 entries.
TEST(PartLoop, ControllerMessages) {
    const std::vector<ControllerEvent> events{
        {ControllerKind::pitchBend(), QuarterNotes(0), 8192},
        {ControllerKind::cc(64), QuarterNotes(1), 127},
        {ControllerKind::cc(7), QuarterNotes(1), 128},
        {ControllerKind::channelPressure(), QuarterNotes(2), 200},
        {ControllerKind::cc(1), QuarterNotes(4), 10},
        {ControllerKind::cc(1), QuarterNotes(-1), 10},
    };
    const PartLoop loop({}, QuarterNotes(4), events);
    EXPECT_EQ(bytesOf(loop.controlEvents(QuarterNotes(0), QuarterNotes(4))),
              (std::vector<std::vector<std::uint8_t>>{
                  {0xE0, 0x00, 0x40}, {0xB0, 0x40, 0x7F}, {0xB0, 0x07, 0x00}, {0xD0, 0x48}}));
    // The passes starting at 4 and 8 fall into this window: four events at 4, 5, 5 and 6, then the
    // bend at 8. The two at 9 are outside, since the end is excluded.
    const auto repeated = loop.controlEvents(QuarterNotes(3), QuarterNotes(9));
    ASSERT_EQ(repeated.size(), 5u);
    EXPECT_EQ(repeated[0].quarter, QuarterNotes(4));
    EXPECT_EQ(repeated[4].quarter, QuarterNotes(8));
    EXPECT_TRUE(PartLoop({}, QuarterNotes(0), events)
                    .controlEvents(QuarterNotes(0), QuarterNotes(4))
                    .empty());

    std::vector<PartControlEvent> reserved;
    reserved.reserve(loop.controlEventCapacity(QuarterNotes(6)));
    EXPECT_EQ(loop.controlEvents(QuarterNotes(3), QuarterNotes(9), reserved), 5u);
    EXPECT_EQ(reserved, repeated);
    // Room for two only: the window's count comes back, the list stays within its room.
    std::vector<PartControlEvent> small;
    small.reserve(2);
    // reserve may allocate more than asked, so the room is read back instead of taken as 2.
    const auto room = small.capacity();
    EXPECT_EQ(loop.controlEvents(QuarterNotes(3), QuarterNotes(9), small), 5u);
    EXPECT_EQ(small.size(), room);
    EXPECT_EQ(small.capacity(), room);
}

TEST(ChordStaging, SoftensNotesThatStrikeTogether) {
    // At 120 BPM, 0.06 quarters last 0.03 seconds. Tempos of 0 and below give 0.0005 quarters,
    // which is 0.03 seconds at 1 BPM, so the window stays positive.
    EXPECT_DOUBLE_EQ(ChordStaging::window(QuarterTempo(120)).value(), 0.06);
    EXPECT_DOUBLE_EQ(ChordStaging::window(QuarterTempo(0)).value(), 0.0005);
    EXPECT_DOUBLE_EQ(ChordStaging::window(QuarterTempo(-20)).value(), 0.0005);
    struct Case {
        std::vector<double> starts;
        std::vector<std::uint8_t> velocities;
    };
    // A group is measured from its first note, not from the previous one: with starts 0, 0.05 and
    // 0.1 the last is within 0.06 of the second but not of the first, and keeps 100. Input need
    // not be sorted, and the velocities come back in input order.
    const Case cases[] = {
        {{0}, {100}},
        {{0, 0.01}, {87, 87}},
        {{0, 0.01, 0.02}, {80, 80, 80}},
        {{0, 0.01, 0.02, 0.03}, {76, 76, 76, 76}},
        {{0, 0.05, 0.1}, {87, 87, 100}},
        {{0.06, 0}, {87, 87}},  // exactly the window after the first still joins
        {{1, 0, 1.01}, {87, 100, 87}},
    };
    for (const auto& c : cases) {
        std::vector<PartNote> notes;
        for (double s : c.starts)
            notes.push_back({60, QuarterNotes(s), QuarterNotes(1), 100});
        const auto staged = ChordStaging::stage(notes, QuarterTempo(120));
        std::vector<std::uint8_t> velocities;
        for (const auto& n : staged)
            velocities.push_back(n.velocity);
        EXPECT_EQ(velocities, c.velocities) << c.starts.size();
    }
    // The gain for two notes is about 0.87, so 127 gives 110.6 and rounds to 111, while 1 rounds
    // back to 1 and does not turn into a silent 0.
    EXPECT_EQ(ChordStaging::stagedVelocity(0, ChordStaging::gain(2)), 0);
    EXPECT_EQ(ChordStaging::stagedVelocity(1, ChordStaging::gain(2)), 1);
    EXPECT_EQ(ChordStaging::stagedVelocity(127, ChordStaging::gain(2)), 111);
    EXPECT_EQ(ChordStaging::stagedVelocity(90, 1), 90);
    EXPECT_TRUE(ChordStaging::groupGains({}, QuarterNotes(0.06)).empty());
    // One gain for two notes: a note without a gain of its own keeps its velocity.
    EXPECT_EQ(ChordStaging::apply({{60, QuarterNotes(0), QuarterNotes(1), 100},
                                   {62, QuarterNotes(0), QuarterNotes(1), 100}},
                                  {0.5})
                  .back()
                  .velocity,
              100);
}

// At 120 BPM a quarter lasts half a second, so the on at 3 lands at 1.5 s. The off at 8 quarters,
// exactly the bounce's length, is included at 4.0 s, unlike in a window of noteEvents; without it
// the last note would hang.
TEST(Bounce, TurnsALoopIntoTimedMessages) {
    const PartLoop loop({{60, QuarterNotes(3), QuarterNotes(2), 100}}, QuarterNotes(4));
    const auto midi = Bounce::render(loop, QuarterNotes(8), QuarterTempo(120));
    EXPECT_EQ(midi, (std::vector<TimedMIDI>{{Seconds(1.5), {0x90, 60, 100}},
                                            {Seconds(2.0), {0x80, 60, 0}},
                                            {Seconds(3.5), {0x90, 60, 100}},
                                            {Seconds(4.0), {0x80, 60, 0}}}));
    EXPECT_TRUE(Bounce::render(loop, QuarterNotes(0), QuarterTempo(120)).empty());
    EXPECT_TRUE(Bounce::render(loop, QuarterNotes(8), QuarterTempo(0)).empty());
    EXPECT_TRUE(
        Bounce::render(PartLoop({{60, QuarterNotes(0), QuarterNotes(1), 100}}, QuarterNotes(0)),
                       QuarterNotes(8), QuarterTempo(120))
            .empty());
}

// At one moment offs go first, then controllers, then ons, so the repeated 64 at 1 is released
// before it is struck again. Notes still sounding at the bounce's end, here held until 5, get
// their offs at 2 instead.
TEST(Bounce, OrdersOffsControllersAndOnsAtOneTime) {
    const PartLoop loop({{64, QuarterNotes(0), QuarterNotes(1), 90},
                         {60, QuarterNotes(1), QuarterNotes(4), 80},
                         {64, QuarterNotes(1), QuarterNotes(4), 70},
                         {70, QuarterNotes(5), QuarterNotes(1), 100}},
                        QuarterNotes(8), {{ControllerKind::cc(64), QuarterNotes(1), 127}});
    const auto midi = Bounce::render(loop, QuarterNotes(2), QuarterTempo(60));
    EXPECT_EQ(midi, (std::vector<TimedMIDI>{{Seconds(0), {0x90, 64, 90}},
                                            {Seconds(1), {0x80, 64, 0}},
                                            {Seconds(1), {0xB0, 64, 127}},
                                            {Seconds(1), {0x90, 60, 80}},
                                            {Seconds(1), {0x90, 64, 70}},
                                            {Seconds(2), {0x80, 60, 0}},
                                            {Seconds(2), {0x80, 64, 0}}}));
    // Notes all beyond the length leave only the controllers.
    const PartLoop late({{60, QuarterNotes(4), QuarterNotes(1), 100}}, QuarterNotes(4),
                        {{ControllerKind::cc(1), QuarterNotes(0), 5}});
    EXPECT_EQ(Bounce::render(late, QuarterNotes(4), QuarterTempo(120)),
              (std::vector<TimedMIDI>{{Seconds(0), {0xB0, 1, 5}}}));
}
