/*
 * Checks how keys and pedal changes stamped with host times become notes and controller events
 * counted in quarter notes from a downbeat, and how computer keys become pitches and velocities.
 * Most capture tests work the same way: a capture at 120 beats a minute, stamps given in seconds,
 * then notes or pedal events taken at a stop time. A stamp in seconds doubles into quarters, which
 * is where the expected numbers come from. The longest test carries one take through an encoded
 * MIDI file, an outside reader and the program's own parser, comparing the results in ticks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/editing/ControllerEditing.h"
#include "core/editing/MusicalTyping.h"
#include "core/editing/NoteCapture.h"
#include "core/editing/tests/EditingTestSupport.h"
#include "core/model/MIDIFile.h"
#include "core/testing/Mido.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using testsupport::lengthsOf;
using testsupport::pitchesOf;
using testsupport::pointsOf;
using testsupport::startsOf;
using testsupport::ticks;

namespace {

// The click's downbeat on the host clock, late enough that stamps before it stay positive.
constexpr std::uint64_t downbeatNanoseconds = 50'000'000'000;

// The host time `seconds` after (or before) the downbeat.
HostTime at(double seconds) {
    // One second adds 1e9 to the stamp, so a capture fed by this helper needs a clock of 1e9 ticks
    // a second. at(-0.25) gives 49'750'000'000, which still fits the unsigned type.
    return HostTime(static_cast<std::uint64_t>(std::llround(downbeatNanoseconds + seconds * 1e9)));
}

// 120 beats a minute: two quarter notes a second.
NoteCapture capture(double latency = 0) {
    // The second argument is quarters a second, not beats a minute. A stamp of t seconds therefore
    // lands on quarter 2 * (t - latency).
    return NoteCapture(HostTime(downbeatNanoseconds), 2, latency, hostTicksPerSecond);
}

using Events = std::vector<ControllerEvent>;
const ControllerKind sustain = ControllerKind::cc(64);

}  // namespace

TEST(NoteCapture, PositionsAgainstTheDownbeat) {
    EXPECT_DOUBLE_EQ(capture().position(at(0.5)).value(), 1.0);
    EXPECT_DOUBLE_EQ(capture().position(at(-0.25)).value(), -0.5) << "before the downbeat";
    EXPECT_DOUBLE_EQ(capture(0.1).position(at(0.5)).value(), 0.8) << "latency taken off";
    const NoteCapture slowClock(HostTime(1000), 1, 0, 1000);  // a clock of 1000 ticks a second
    // The stamp is smaller than the downbeat, so the difference has to be signed: (500 - 1000) /
    // 1000 seconds at 1 quarter a second is -0.5. An unsigned difference would wrap to a huge
    // position.
    EXPECT_DOUBLE_EQ(slowClock.position(HostTime(500)).value(), -0.5);
}

TEST(NoteCapture, KeysIntoNotes) {
    auto c = capture();
    c.noteOn(60, 90, at(-0.05));  // 0.1 quarter early: moved to the downbeat
    c.noteOn(62, 80, at(-0.15));  // 0.3 early: dropped
    c.noteOff(62, at(0.1));
    c.noteOff(60, at(0.2));
    c.noteOff(61, at(0.3));  // never pressed: ignored
    c.noteOn(64, 100, at(0.5));
    c.noteOn(64, 70, at(0.75));  // pressed again: the first note ends here
    // Ends just the second press of 64, which runs from quarter 1.5 to 2. The first was closed at
    // 1.5 by the new press.
    c.noteOff(64, at(1.0));
    c.noteOn(69, 50, at(1.6));
    c.noteOff(69, at(1.601));   // 0.002 quarter: made 1/64 long
    // This call comes after those for 69 although its stamp is earlier. The notes come out ordered
    // by start, so 67 at quarter 3 stands before 69 at 3.2.
    c.noteOn(67, 60, at(1.5));  // still held at the end

    EXPECT_EQ(c.rawNotes(at(2)).size(), 6u) << "the dropped note is still raw";
    const auto notes = c.notes(at(2));
    EXPECT_EQ(pitchesOf(notes), (std::vector<int>{60, 64, 64, 67, 69}));
    // Moving 60 to the downbeat keeps its end: released at 0.2 seconds, which is quarter 0.4, it
    // is 0.4 long and not 0.5. 67 has no release, so the stop at quarter 4 ends it with a length
    // of 1.
    const std::vector<double> starts{0, 1, 1.5, 3, 3.2}, lengths{0.4, 0.5, 0.5, 1, 1.0 / 64};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(notes[i].start.value(), starts[i], 1e-9) << i;
        EXPECT_NEAR(notes[i].length.value(), lengths[i], 1e-9) << i;
    }
    EXPECT_EQ(notes[1].velocity, 100);
    EXPECT_EQ(notes[2].velocity, 70);
    EXPECT_TRUE(c.held.contains(67)) << "taking the notes changes nothing";
}

// The output's delay may be told only once keys were played: what was captured by then,
// held keys and the pedal too, lands where it would have with the delay known from the
// start, a key early for the downbeat once it is taken off cut to it as ever.
TEST(NoteCapture, ALatencyToldLatePlacesWhatWasCapturedAsIfKnownFromTheStart) {
    const auto play = [](NoteCapture& c, bool tellLate) {
        c.noteOn(60, 90, at(0.05));
        c.sustainPedal(true, at(0.1));
        c.noteOff(60, at(0.3));
        c.noteOn(64, 80, at(0.6));
        // Told while 64 and the pedal are down and 60 is already finished, so the new latency has
        // to reach all three. 64, pressed at 0.6 seconds, moves from quarter 1.2 to 1.0.
        if (tellLate) c.setLatency(0.1);
        c.noteOff(64, at(0.9));
        c.noteOn(67, 70, at(1.1));
        c.sustainPedal(false, at(1.2));
    };
    // In ticks, as the part stores them.
    const auto placed = [](const NoteCapture& c) {
        std::vector<std::array<std::int64_t, 4>> notes;
        for (const PartNote& n : c.notes(at(1.5)))
            notes.push_back({n.pitch, ticks(n.start.value()), ticks(n.length.value()), n.velocity});
        // Pedal events join the list under pitch -1, which no played note has, so one comparison
        // covers notes and pedal together.
        for (const ControllerEvent& e : c.pedalEvents(at(1.5), std::nullopt))
            notes.push_back({-1, ticks(e.position.value()), e.value, 0});
        return notes;
    };
    NoteCapture known = capture(0.1);
    play(known, false);
    NoteCapture told = capture();
    play(told, true);
    EXPECT_EQ(told.latency, 0.1);
    EXPECT_EQ(placed(told), placed(known));
    // Two captures that were wrong in the same way would still agree, so one note is fixed by
    // number. Pressed at 0.05 seconds it lies at (0.05 - 0.1) * 2 = -0.1 and is cut to 0. Its
    // release at 0.3 seconds falls on quarter 0.4.
    EXPECT_EQ(placed(told).front(), (std::array<std::int64_t, 4>{60, 0, ticks(0.4), 90}));
}

TEST(NoteCapture, PedalEvents) {
    using P = std::vector<std::pair<double, std::int64_t>>;
    struct Case {
        const char* what;
        std::vector<std::pair<double, bool>> changes;  // seconds, down
        // In seconds like the changes, while partLength and the positions in events are in
        // quarters: a stop of 2 is quarter 4.
        double stop;
        std::optional<QuarterNotes> partLength;
        P events;
    };
    // A value of 127 is pedal down and 0 is up. A pedal still down at the downbeat gets its event
    // at 0, but one pressed and released before it leaves nothing. In a part of 3 quarters the
    // last tick is 3 - 1/960, tick 2879, so no release lands on the part's end itself.
    const Case cases[] = {
        {"down before the downbeat, up at 2",
         {{-0.3, true}, {1.0, false}},
         2,
         {},
         {{0, 127}, {2, 0}}},
        {"down and up before the downbeat", {{-0.3, true}, {-0.1, false}}, 2, {}, {}},
        {"repeated changes are skipped",
         {{0.5, false}, {0.5, true}, {0.75, true}, {1.0, false}, {1.25, false}},
         2,
         {},
         {{1, 127}, {2, 0}}},
        {"still down at the stop", {{0.5, true}}, 2, {}, {{1, 127}, {4, 0}}},
        {"released at the part's last tick",
         {{0.5, true}},
         2,
         QuarterNotes(3.0),
         {{1, 127}, {3.0 - 1.0 / 960, 0}}},
        {"changes past the part sit on its last tick",
         {{0.5, true}, {1.75, false}},
         2,
         QuarterNotes(3.0),
         {{1, 127}, {3.0 - 1.0 / 960, 0}}},
        {"down and stopped before the downbeat", {{-0.4, true}}, -0.2, {}, {}},
    };
    for (const auto& c : cases) {
        auto capturing = capture();
        for (const auto& [seconds, down] : c.changes)
            capturing.sustainPedal(down, at(seconds));
        const auto events = capturing.pedalEvents(at(c.stop), c.partLength);
        EXPECT_EQ(pointsOf(events), c.events) << c.what;
        for (const auto& e : events)
            EXPECT_EQ(e.kind, sustain);
    }
}

// A take played by hand, from the keys to a MIDI file read by mido: the notes and the
// sustain events arrive as the capture gave them, and the pedal turns into note lengths the
// same way from the file as from the capture.
TEST(NoteCapture, LiveCaptureThroughAMIDIFile) {
    auto c = capture();
    // In quarters the pedal is down from -0.4 to 2 and again from 2.5, with no release before the
    // stop at 4.
    c.sustainPedal(true, at(-0.2));
    c.noteOn(62, 80, at(-0.15));  // too early: dropped
    c.noteOn(60, 90, at(-0.05));
    c.noteOff(60, at(0.2));
    c.noteOff(62, at(0.3));
    c.noteOn(64, 100, at(0.5));
    c.noteOn(64, 70, at(0.75));
    c.sustainPedal(false, at(1.0));
    c.noteOff(64, at(1.0));
    c.sustainPedal(true, at(1.25));
    c.noteOn(67, 60, at(1.5));
    c.noteOn(69, 50, at(1.6));
    c.noteOff(69, at(1.601));
    const HostTime stop = at(2.0);
    const auto notes = c.notes(stop);
    // The part is longer than the take, so the closing release falls at the stop, tick 3840, and
    // not on the part's last tick.
    const auto pedal = c.pedalEvents(stop, QuarterNotes(8.0));

    MIDIFile::Track track;
    track.notes = notes;
    track.controllers = pedal;
    // 960 ticks a quarter is the scale that ticks() uses, so file ticks and captured positions
    // compare without conversion.
    const MIDIFile file(960, QuarterTempo(120.0), TimeSignature{4, 4}, {track});
    testsupport::TempDir dir;
    const auto bytes = file.encoded();
    testsupport::writeFile(
        dir / "take.mid",
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    // Owns the parsed JSON. The references tracks and read below point into it, so it has to
    // outlive them.
    const JSONValue dump = testsupport::midoDump(dir / "take.mid");
    const auto& tracks = *dump.asObject()->find("tracks")->second.asArray();
    // One track went in but mido sees two, and the notes are in the second. The program's own
    // parser below gives back just one.
    ASSERT_EQ(tracks.size(), 2u);
    const auto& read = *tracks[1].asObject();
    const auto number = [](const JSONValue& v, std::size_t i) {
        return static_cast<std::int64_t>(*(*v.asArray())[i].asNumber());
    };

    using Note = std::array<std::int64_t, 4>;  // pitch, on tick, off tick, velocity
    std::vector<Note> heard, captured;
    for (const auto& n : *read.find("notes")->second.asArray())
        heard.push_back({number(n, 1), number(n, 2), number(n, 3), number(n, 4)});
    for (const auto& n : notes)
        captured.push_back(
            {n.pitch, ticks(n.start.value()), ticks((n.start + n.length).value()), n.velocity});
    // Notes are compared as sorted sets, so the order in which the dump lists them doesn't matter.
    // The pedal rows further down are left unsorted, so their order is checked too.
    std::sort(heard.begin(), heard.end());
    std::sort(captured.begin(), captured.end());
    EXPECT_EQ(heard, captured);
    // The shortest note is 1/64 of a quarter, 15 ticks, so 69 ends at 3072 + 15 = 3087. 62 is
    // absent because it began 0.3 of a quarter early.
    EXPECT_EQ(captured, (std::vector<Note>{{60, 0, 384, 90},
                                           {64, 960, 1440, 100},
                                           {64, 1440, 1920, 70},
                                           {67, 2880, 3840, 60},
                                           {69, 3072, 3087, 50}}));

    std::vector<std::array<std::int64_t, 2>> heardPedal, capturedPedal;
    for (const auto& e : *read.find("controllers")->second.asArray()) {
        EXPECT_EQ(*(*e.asArray())[0].asString(), "cc");
        EXPECT_EQ(number(e, 2), 64);
        heardPedal.push_back({number(e, 3), number(e, 4)});
    }
    for (const auto& e : pedal)
        capturedPedal.push_back({ticks(e.position.value()), e.value});
    EXPECT_EQ(heardPedal, capturedPedal);
    EXPECT_EQ(capturedPedal, (std::vector<std::array<std::int64_t, 2>>{
                                 {0, 127}, {1920, 0}, {2400, 127}, {3840, 0}}));

    // The pedal held from the downbeat to 2 and from 2.5 to the stop, read back by our reader.
    const auto back = MIDIFile::parse(std::span<const std::uint8_t>(bytes));
    ASSERT_EQ(back.tracks.size(), 1u);
    const auto fromFile =
        ControllerEditing::sustainToLength(back.tracks[0].notes, back.tracks[0].controllers);
    const auto fromCapture = ControllerEditing::sustainToLength(notes, pedal);
    std::vector<std::int64_t> fileEnds, captureEnds;
    for (const auto& n : fromFile.notes)
        fileEnds.push_back(ticks((n.start + n.length).value()));
    for (const auto& n : fromCapture.notes)
        captureEnds.push_back(ticks((n.start + n.length).value()));
    std::sort(fileEnds.begin(), fileEnds.end());
    std::sort(captureEnds.begin(), captureEnds.end());
    EXPECT_EQ(fileEnds, captureEnds);
    // The pedal goes up at 1920, so 60 and both 64s last until there. The first 64 isn't cut at
    // 1440, where the same pitch sounds again. 69 is carried from 3087 to the release at 3840,
    // where 67 ends anyway.
    EXPECT_EQ(captureEnds, (std::vector<std::int64_t>{1920, 1920, 1920, 3840, 3840}));
    EXPECT_TRUE(fromFile.events.empty());
}

TEST(NoteCapture, AClockWithoutARate) {
    // The stamp equal to the downbeat gives 0/0, which is NaN, the later one +inf and the earlier
    // one -inf.
    NoteCapture broken(HostTime(1000), 2, 0, 0);  // 0 ticks a second: every stamp is NaN or ±inf
    broken.noteOn(60, 100, HostTime(1000));
    broken.noteOn(61, 100, HostTime(2000));
    broken.noteOn(62, 100, HostTime(0));
    broken.sustainPedal(true, HostTime(1000));
    // Just upper bounds: at most one note for each of the three presses, and at most a pedal down
    // and its release. What matters is that the calls return without a crash or an endless loop.
    EXPECT_LE(broken.notes(HostTime(3000)).size(), 3u);
    EXPECT_LE(broken.pedalEvents(HostTime(3000), QuarterNotes(4.0)).size(), 2u);
}

TEST(MusicalTyping, KeysToPitches) {
    EXPECT_EQ(MusicalTyping::pitch(U'a', 60), 60);
    EXPECT_EQ(MusicalTyping::pitch(U'w', 60), 61);
    // A capital letter plays the same pitch as its small one, here an octave above the base.
    EXPECT_EQ(MusicalTyping::pitch(U'K', 60), 72);
    EXPECT_EQ(MusicalTyping::pitch(U';', 60), 76);
    EXPECT_EQ(MusicalTyping::pitch(U'q', 60), std::nullopt);
    // This key lies 17 above the base, so 110 reaches exactly 127, the highest MIDI pitch. A pitch
    // out of range gives no value and isn't clamped.
    EXPECT_EQ(MusicalTyping::pitch(U'\'', 110), 127);
    EXPECT_EQ(MusicalTyping::pitch(U'\'', 115), std::nullopt) << "132 is past MIDI";
    EXPECT_EQ(MusicalTyping::pitch(U'a', -1), std::nullopt);
    EXPECT_EQ(MusicalTyping::pitch(U'Ä', 60), std::nullopt);
    // Adding the key's offset to the largest int would overflow, so the range has to be checked
    // without that sum in int.
    EXPECT_EQ(MusicalTyping::pitch(U'p', std::numeric_limits<int>::max()), std::nullopt);

    // A step is 8, clamped to 1 to 127. The floor is 1 because a MIDI note-on with velocity 0
    // counts as a note-off. The extreme ints below must clamp too, without overflowing in the
    // step.
    EXPECT_EQ(MusicalTyping::softer(80), 72);
    EXPECT_EQ(MusicalTyping::softer(5), 1);
    EXPECT_EQ(MusicalTyping::louder(120), 127);
    EXPECT_EQ(MusicalTyping::louder(100), 108);
    EXPECT_EQ(MusicalTyping::softer(std::numeric_limits<int>::min()), 1);
    EXPECT_EQ(MusicalTyping::louder(std::numeric_limits<int>::max()), 127);
    EXPECT_EQ(MusicalTyping::octaveDownKey, U'z');
    EXPECT_EQ(MusicalTyping::velocityUpKey, U'v');
}
