/*
 * Checks MIDIFile in both directions with byte sequences assembled by hand. The helpers build a
 * header, wrap events into chunks and join them, and the results go to the parser, either directly
 * or through a wrapper that turns a thrown error into a comparable value. One test compares the
 * writer's output with literal bytes for a full track. Most other writer tests read the output
 * back, so a mistake shared by writer and parser could cancel out there and show up only in the
 * literal comparison. The remaining tests feed the parser odd, broken and random input. Each test
 * builds its own data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "core/model/JSONValue.h"
#include "core/model/MIDIFile.h"
#include "core/model/tests/SongFixtures.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using testsupport::makePartNote;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Always 14 bytes, with the chunk count and division stored high byte first: a division of 960
// becomes 0x03, 0xC0. The count is written as given and not checked against what follows, which
// lets tests announce more or fewer chunks than they append.
Bytes header(unsigned chunks, unsigned division = 96, unsigned format = 1) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            static_cast<std::uint8_t>(format),
            static_cast<std::uint8_t>(chunks >> 8),
            static_cast<std::uint8_t>(chunks),
            static_cast<std::uint8_t>(division >> 8),
            static_cast<std::uint8_t>(division)};
}

// The length counts only the event bytes, not the eight bytes of type and length before them.
// Exactly four characters of the type are copied, so a shorter string would be read past its end.
// No end-of-track event is added; events must hold one if the test needs it.
Bytes chunk(const Bytes& events, const char* type = "MTrk") {
    Bytes out(type, type + 4);
    auto n = static_cast<std::uint32_t>(events.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

// The header's count comes from the list, so it matches the contents here. Tests that need a
// mismatch start from header() and append by hand.
Bytes file(std::initializer_list<Bytes> chunks, unsigned division = 96) {
    Bytes out = header(static_cast<unsigned>(chunks.size()), division);
    for (const auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

MIDIFile parse(const Bytes& b) {
    return MIDIFile::parse(std::span<const std::uint8_t>(b));
}

// An empty result means the bytes parsed. Only MIDIFile::Error is caught, so another exception
// type escapes and fails the calling test.
std::optional<MIDIFile::Failure> failureOf(const Bytes& b) {
    try {
        parse(b);
    } catch (const MIDIFile::Error& e) {
        return e.failure();
    }
    return std::nullopt;
}

}  // namespace

TEST(MIDIFile, WritesTheExpectedBytes) {
    MIDIFile::Track track;
    track.name = "Bass";
    // Only the low four bits fit in a status byte: 17 & 0x0F is 1, hence 0xC1, 0xB1, 0x91 and the
    // other statuses ending in 1 below.
    track.channel = 17;  // written as channel 1
    track.program = 33;
    // Start and length are in quarters. At 96 ticks a quarter the notes span ticks 0 to 96 and 96
    // to 144, so they touch on one pitch. The second gives no velocity and is expected with 100.
    track.notes = {makePartNote(40, 0, 1, 0), makePartNote(40, 1, 0.5)};
    // Deliberately out of time order: the expected bytes have them sorted by tick and merged with
    // the notes.
    track.controllers = {{ControllerKind::pitchBend(), QuarterNotes(1), 8192 + 300},
                         {ControllerKind::cc(7), QuarterNotes(-2), 300},
                         {ControllerKind::channelPressure(), QuarterNotes(0.5), 50}};
    MIDIFile midi(96, QuarterTempo(120.0), TimeSignature{6, 8}, {track});
    Bytes expected = header(2);
    // 120 quarters a minute is 60000000 / 120 = 500000 microseconds a quarter, which is 0x07A120.
    // The meter's unit is stored as a power of two, so 8 becomes 3.
    Bytes meta = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58,
                  0x04, 6,    3,    24,   8,    0x00, 0xFF, 0x2F, 0x00};
    // The first byte of each event is the distance in ticks from the event before it, so events
    // sharing a tick have 0. The bend value 8492 is split into seven-bit halves, low first: 8492 =
    // 66 * 128 + 44 gives 44, then 66.
    Bytes events = {0x00, 0xFF, 0x03, 4, 'B', 'a', 's', 's', 0x00, 0xC1, 33,
                    // tick 0: cc 7 (clamped from -2, value 300 clamped), note-on (velocity 0 -> 1)
                    0x00, 0xB1, 7, 127, 0x00, 0x91, 40, 1,
                    // tick 48: channel pressure
                    48, 0xD1, 50,
                    // tick 96: note-off, then pitch bend, then note-on
                    48, 0x81, 40, 64, 0x00, 0xE1, (8492 & 0x7F), (8492 >> 7), 0x00, 0x91, 40, 100,
                    // tick 144
                    48, 0x81, 40, 64, 0x00, 0xFF, 0x2F, 0x00};
    auto m = chunk(meta), e = chunk(events);
    expected.insert(expected.end(), m.begin(), m.end());
    expected.insert(expected.end(), e.begin(), e.end());
    EXPECT_EQ(midi.encoded(), expected);
}

TEST(MIDIFile, WriterLimits) {
    // No tempo or meter: the first track holds only the end of track.
    auto plain = MIDIFile(960, std::nullopt, std::nullopt, {}).encoded();
    // Even without tracks, tempo or meter one chunk is written, and the header counts it.
    EXPECT_EQ(plain, file({chunk({0x00, 0xFF, 0x2F, 0x00})}, 960));
    // A tempo too slow for three bytes is the slowest they hold; it reads back.
    auto slow = parse(MIDIFile(960, QuarterTempo(1.0), std::nullopt, {}).encoded());
    ASSERT_TRUE(slow.quarterBPM);
    EXPECT_NEAR(slow.quarterBPM->value(), 60000000.0 / 0xFFFFFF, 1e-9);
    // Absurd positions neither crash nor wrap.
    MIDIFile::Track t;
    // Covers a start that is not a number, a start and length far beyond any tick count, and a
    // start before zero. All three notes must come back, none before the beginning.
    t.notes = {makePartNote(60, std::nan(""), 1), makePartNote(61, 1e300, 1e300),
               makePartNote(62, -5, 1)};
    t.controllers = {
        {ControllerKind::cc(1), QuarterNotes(std::numeric_limits<double>::infinity()), 1}};
    // A tempo of 0 has no finite length for a quarter, so the file must read back as having no
    // tempo.
    auto read = parse(MIDIFile(960, QuarterTempo(0.0), std::nullopt, {t}).encoded());
    EXPECT_FALSE(read.quarterBPM);
    ASSERT_EQ(read.tracks.size(), 1u);
    EXPECT_EQ(read.tracks[0].notes.size(), 3u);
    for (const auto& n : read.tracks[0].notes)
        EXPECT_GE(n.start, QuarterNotes(0));
}

TEST(MIDIFile, ValuesBeyondTheirRangeAreClampedNotWrapped) {
    MIDIFile::Track track;
    track.program = 200;
    // Keeping just the low seven bits would turn pitch 200 into 72 and 130 into 2. A velocity of
    // 128 would become 0, which turns the note-on into a note-off and loses the note.
    track.notes = {makePartNote(200, 0, 1, 128), makePartNote(130, 1, 1, 255)};
    // Pitch bend has 14 bits where the other values have 7. Clamped, 20000 becomes 16383; cut to
    // 14 bits it would be 3616.
    track.controllers = {{ControllerKind::cc(200), QuarterNotes(0), 200},
                         {ControllerKind::cc(1), QuarterNotes(0.5), -3},
                         {ControllerKind::pitchBend(), QuarterNotes(1), 20000},
                         {ControllerKind::pitchBend(), QuarterNotes(1.5), -1},
                         {ControllerKind::channelPressure(), QuarterNotes(2), 128}};
    const auto read = parse(MIDIFile(960, std::nullopt, std::nullopt, {track}).encoded());
    ASSERT_EQ(read.tracks.size(), 1u);
    const auto& t = read.tracks[0];
    EXPECT_EQ(t.program, 127);
    ASSERT_EQ(t.notes.size(), 2u);
    for (const auto& n : t.notes) {
        EXPECT_EQ(n.pitch, 127);
        EXPECT_EQ(n.velocity, 127);
    }
    const std::vector<ControllerEvent> expected = {
        {ControllerKind::cc(127), QuarterNotes(0), 127},
        {ControllerKind::cc(1), QuarterNotes(0.5), 0},
        {ControllerKind::pitchBend(), QuarterNotes(1), 16383},
        {ControllerKind::pitchBend(), QuarterNotes(1.5), 0},
        {ControllerKind::channelPressure(), QuarterNotes(2), 127}};
    EXPECT_EQ(t.controllers, expected);
}

TEST(MIDIFile, RoundTripsWhatItWrites) {
    MIDIFile::Track keys;
    // An empty name is still a name: it must come back as an empty string and not as a missing
    // value.
    keys.name = "";
    keys.channel = 0;
    keys.program = 4;
    // Touching notes of one pitch, a zero-length note, velocity 0, an off-grid start.
    keys.notes = {makePartNote(60, 0, 1), makePartNote(60, 1, 1), makePartNote(64, 2, 0, 0),
                  makePartNote(67, 0.3333, 0.25)};
    keys.controllers = {{ControllerKind::cc(64), QuarterNotes(0), 127},
                        {ControllerKind::pitchBend(), QuarterNotes(2), 16383}};
    MIDIFile::Track drums;
    drums.name = "Drums";
    drums.channel = 9;
    drums.notes = {makePartNote(36, 0, 0.25, 127)};
    MIDIFile midi(960, QuarterTempo(97.5), TimeSignature{7, 8}, {keys, drums});
    auto read = parse(midi.encoded());
    EXPECT_EQ(read.ticksPerQuarter, 960);
    // The file stores whole microseconds: 60000000 / 97.5 is 615384.6, stored as 615385, which
    // reads back as about 97.49994. Exact equality would fail.
    EXPECT_NEAR(read.quarterBPM->value(), 97.5, 0.001);
    EXPECT_EQ(read.timeSignature, (TimeSignature{7, 8}));
    EXPECT_FALSE(read.changesTempo);
    // The writer's leading chunk with tempo and meter has no notes and must not appear as a third
    // track.
    ASSERT_EQ(read.tracks.size(), 2u);
    const auto& k = read.tracks[0];
    EXPECT_EQ(k.name, "");
    EXPECT_EQ(k.program, 4);
    // Notes come back sorted by start and placed on whole ticks. The start 0.3333 * 960 = 319.968
    // becomes tick 320, the zero length becomes one tick, and velocity 0 becomes 1, since a
    // note-on with velocity 0 means note-off.
    std::vector<PartNote> expected = {makePartNote(60, 0, 1),
                                      makePartNote(67, 320.0 / 960, 240.0 / 960),
                                      makePartNote(60, 1, 1), makePartNote(64, 2, 1.0 / 960, 1)};
    EXPECT_EQ(k.notes, expected);
    EXPECT_EQ(k.controllers, keys.controllers);
    EXPECT_EQ(read.tracks[1].channel, 9);
    // No program was set for the drums, so none may be invented on the way through the file.
    EXPECT_FALSE(read.tracks[1].program);
}

TEST(MIDIFile, ReadsEventsAsItShould) {
    // Running status, note-on velocity 0, overlapping and nested notes, an unmatched note-off,
    // polyphonic pressure, a second program change, notes left open.
    Bytes events = {
        0x00, 0xFF, 0x03, 2,    'K',  0xFF,                 // invalid UTF-8 replaced
        0x00, 0xFF, 0x03, 1,    'Z',                        // a later name is ignored
        0x00, 0xC0, 5,    0x00, 0xC0, 6,    0x00, 0xC3, 9,  // channel 3 only changes program
        0x00, 0x90, 60,   80,   10,   60,   90,             // two open notes of 60 (running status)
        0x00, 0x80, 61,   0,                                // unmatched note-off
        0x00, 0xA0, 60,   10,                               // polyphonic pressure, ignored
        10,   0x90, 60,   0,                                // ends the oldest (tick 0 to 20)
        0x00, 0x90, 62,   70,                               // left open
        30,   0xFF, 0x2F, 0x00,                             // end of track at tick 50
        0x00, 0x90, 1,    1};                               // after end of track: skipped
    auto read = parse(file({chunk(events)}));
    ASSERT_EQ(read.tracks.size(), 1u);
    const auto& t = read.tracks[0];
    // The three bytes after K are the UTF-8 form of U+FFFD, the replacement character.
    EXPECT_EQ(t.name, "K\xEF\xBF\xBD");
    // The first program change on a channel wins over the later 6. Channel 3 gets no track, as it
    // has no notes.
    EXPECT_EQ(t.program, 5);
    // The two notes still open are closed by the end of track at tick 50: the second 60 runs from
    // 10 to 50, which is 40 ticks, and 62 from 20 to 50, which is 30.
    std::vector<PartNote> expected = {makePartNote(60, 0, 20.0 / 96, 80),
                                      makePartNote(60, 10.0 / 96, 40.0 / 96, 90),
                                      makePartNote(62, 20.0 / 96, 30.0 / 96, 70)};
    EXPECT_EQ(t.notes, expected);
}

TEST(MIDIFile, NestedNotesPairFirstInFirstOut) {
    // Note-ons fall at ticks 0 and 10, note-offs at 20 and 30. Pairing the first off with the
    // latest on would give lengths of 10 and 30 ticks instead of 20 and 20.
    Bytes events = {0x00, 0x90, 60, 100, 10, 0x90, 60, 90, 10, 0x80, 60, 0, 10, 0x80, 60, 0};
    auto notes = parse(file({chunk(events)})).tracks.at(0).notes;
    std::vector<PartNote> expected = {makePartNote(60, 0, 20.0 / 96, 100),
                                      makePartNote(60, 10.0 / 96, 20.0 / 96, 90)};
    EXPECT_EQ(notes, expected);
}

TEST(MIDIFile, NotesOfOnePitchStartingTogetherKeepTheirLengths) {
    // Listed longest first: the shorter one's note-on must come first to be ended first.
    MIDIFile::Track track{
        "x", 0, std::nullopt, {makePartNote(60, 0, 4, 90), makePartNote(60, 0, 1, 30)}, {}};
    const auto read = MIDIFile::parse(MIDIFile(960, std::nullopt, std::nullopt, {track}).encoded());
    // The note-off at quarter 1 ends whichever note was opened first. Written in the listed order,
    // the note with velocity 90 would come back one quarter long and the other four.
    std::vector<PartNote> expected = {makePartNote(60, 0, 1, 30), makePartNote(60, 0, 4, 90)};
    EXPECT_EQ(read.tracks.at(0).notes, expected);
}

TEST(MIDIFile, OneChunkOnSeveralChannelsGivesSeveralTracks) {
    // The low half of each status byte selects the channel, so 0x99 and 0x90 start notes on
    // channels 9 and 0. The name event carries no channel and therefore applies to both resulting
    // tracks.
    Bytes events = {0x00, 0xFF, 0x03, 1, 'X',  0x00, 0x99, 36, 100, 0x00, 0x90, 60, 100,
                    10,   0x89, 36,   0, 0x00, 0xB0, 7,    1,  10,  0x80, 60,   0};
    auto read = parse(file({chunk(events)}));
    ASSERT_EQ(read.tracks.size(), 2u);
    EXPECT_EQ(read.tracks[0].channel, 9);  // finished a note first
    EXPECT_EQ(read.tracks[1].channel, 0);
    EXPECT_EQ(read.tracks[0].name, "X");
    EXPECT_EQ(read.tracks[1].name, "X");
}

TEST(MIDIFile, TempoAndMeterRules) {
    // Gives a complete tempo event at delta 0. Rounding matters: a value passed as 60000000.0 /
    // 500021 must become exactly 500021 again, whatever the division lost.
    auto tempo = [](double bpm) {
        auto v = static_cast<std::uint32_t>(std::lround(60000000.0 / bpm));
        return Bytes{0x00,
                     0xFF,
                     0x51,
                     0x03,
                     static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v)};
    };
    // Puts both tempos at tick 0 of one chunk, so just their values decide whether the tempo
    // counts as changed.
    auto withTempos = [&](double a, double b) {
        Bytes e = tempo(a);
        auto t = tempo(b);
        e.insert(e.end(), t.begin(), t.end());
        return parse(file({chunk(e)}));
    };
    // 60000000 / 500000 = 120 exactly; 500021 is about 119.995, 499917 about 120.02.
    EXPECT_FALSE(withTempos(120, 60000000.0 / 500021).changesTempo);
    // With the check above, this pins the tolerance: a difference of about 0.005 is no change, one
    // of about 0.02 is. The first tempo stays the reported one.
    auto changed = withTempos(120, 60000000.0 / 499917);
    EXPECT_TRUE(changed.changesTempo);
    EXPECT_DOUBLE_EQ(changed.quarterBPM->value(), 120);
    // A tempo of value 0 or of the wrong length is no tempo.
    EXPECT_FALSE(parse(file({chunk({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})})).quarterBPM);
    EXPECT_FALSE(parse(file({chunk({0x00, 0xFF, 0x51, 0x02, 1, 0})})).quarterBPM);

    struct Case {
        Bytes meters;
        std::optional<TimeSignature> expected;
    };
    // The second data byte is an exponent of two: 3 means eighths and 6 means 64ths, which are
    // refused as a unit. Two data bytes are enough for a meter. In the last case 0/4 is refused,
    // 5/8 is taken and 7/8 comes too late.
    const Case cases[] = {
        {{0x00, 0xFF, 0x58, 0x04, 5, 6, 24, 8}, std::nullopt},  // 5/64
        {{0x00, 0xFF, 0x58, 0x04, 0, 2, 24, 8}, std::nullopt},  // 0/4
        {{0x00, 0xFF, 0x58, 0x02, 3, 9}, std::nullopt},         // 3/64 after the clamp
        {{0x00, 0xFF, 0x58, 0x01, 3}, std::nullopt},            // too short
        {{0x00, 0xFF, 0x58, 0x02, 0, 2, 0x00, 0xFF, 0x58, 0x02, 5, 3, 0x00, 0xFF, 0x58, 0x02, 7, 3},
         TimeSignature{5, 8}},  // the first valid one wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(file({chunk(c.meters)})).timeSignature, c.expected);
}

TEST(MIDIFile, ChunkLayoutRules) {
    // A header longer than 6 bytes is skipped by its length.
    Bytes longHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 1, 0, 1, 0, 96, 0xAA, 0xBB};
    // Assuming a six-byte header would make the parser look for this chunk at 0xAA, two bytes too
    // early.
    auto c = chunk({0x00, 0x90, 60, 1, 1, 0x80, 60, 0});
    longHeader.insert(longHeader.end(), c.begin(), c.end());
    EXPECT_EQ(parse(longHeader).tracks.size(), 1u);
    // Counted chunks only: an unknown chunk counts, the third chunk is never read.
    Bytes counted = header(2);
    for (const auto& part : {chunk({1, 2, 3}, "XFIL"), chunk({0x00, 0x90, 60, 1, 1, 0x80, 60, 0}),
                             chunk({0x00, 0x90, 61, 1, 1, 0x80, 61, 0})})
        counted.insert(counted.end(), part.begin(), part.end());
    auto read = parse(counted);
    ASSERT_EQ(read.tracks.size(), 1u);
    EXPECT_EQ(read.tracks[0].notes.at(0).pitch, 60);
    // No chunks at all, with trailing bytes.
    Bytes none = header(0);
    none.push_back(0x42);
    EXPECT_TRUE(parse(none).tracks.empty());
    // A system-exclusive event running past the chunk's end just ends the chunk.
    EXPECT_TRUE(parse(file({chunk({0x00, 0x90, 60, 1, 0x00, 0xF0, 0x7F, 1, 2})})).tracks.size() ==
                1);
}

TEST(MIDIFile, MalformedFilesFailClearly) {
    using F = MIDIFile::Failure;
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<F> expected;
    };
    // Announces ten bytes but supplies two. It is built by hand because chunk() computes a
    // matching length.
    Bytes shortChunk = header(1);
    shortChunk.insert(shortChunk.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 10, 0x00, 0x90});
    // Fewer than 14 bytes is notMIDI, while a good header with data missing later is truncated. A
    // division with its top bit set, as in 0xE250, marks SMPTE timing. Meta and system-exclusive
    // events cancel running status, so a data byte after them is an error. An event cut off by its
    // chunk may not borrow bytes from the next one. A system common status with its data cut is
    // truncated, not notMIDI, so missing data is reported before the status is refused.
    const Case cases[] = {
        {"empty", {}, F::notMIDI},
        {"13 bytes",
         [] {
             auto b = header(0);
             b.pop_back();
             return b;
         }(),
         F::notMIDI},
        {"wrong magic", {'M', 'T', 'h', 'e', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96}, F::notMIDI},
        {"division 0", header(0, 0), F::unsupportedTiming},
        {"SMPTE", header(0, 0xE250), F::unsupportedTiming},
        {"missing chunk", header(1), F::truncated},
        {"chunk header cut",
         [] {
             // Five of the eight bytes of a chunk header.
             auto b = header(1);
             b.insert(b.end(), {'M', 'T', 'r', 'k', 0});
             return b;
         }(),
         F::truncated},
        {"chunk length past the end", shortChunk, F::truncated},
        {"header length past the end",
         {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 1, 0, 96},
         F::truncated},
        {"running status without a status", file({chunk({0x00, 60, 100})}), F::notMIDI},
        {"data byte after a meta event",
         file({chunk({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 0, 0x00, 60, 0})}), F::notMIDI},
        {"data byte after sysex",
         file({chunk({0x00, 0x90, 60, 1, 0x00, 0xF0, 1, 0xF7, 0x00, 60, 0})}), F::notMIDI},
        {"status in data", file({chunk({0x00, 0x90, 60, 0x90})}), F::notMIDI},
        {"system common status", file({chunk({0x00, 0xF2, 1, 2})}), F::notMIDI},
        {"system common status cut", file({chunk({0x00, 0xF2, 1})}), F::truncated},
        {"delta time cut", file({chunk({0x81})}), F::truncated},
        {"note cut", file({chunk({0x00, 0x90, 60})}), F::truncated},
        {"program change cut", file({chunk({0x00, 0xC0})}), F::truncated},
        {"meta type cut", file({chunk({0x00, 0xFF})}), F::truncated},
        {"meta length cut", file({chunk({0x00, 0xFF, 0x03, 0x80})}), F::truncated},
        {"meta data past the chunk", file({chunk({0x00, 0xFF, 0x03, 5, 'a'}), chunk({0, 0, 0, 0})}),
         F::truncated},
        {"event past the chunk", file({chunk({0x00, 0x90, 60}), chunk({100, 0})}), F::truncated},
        // Five-byte delta: the fourth byte ends the number, the fifth is read as a status.
        {"long VLQ", file({chunk({0x81, 0x81, 0x81, 0x81, 0x01, 60})}), F::notMIDI},
        {"long VLQ with a status after", file({chunk({0x81, 0x81, 0x81, 0x81, 0x90, 60, 1})}),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.bytes), c.expected) << c.what;
}

TEST(MIDIFile, FuzzedBytesNeverCrash) {
    MIDIFile::Track t;
    t.name = "Fuzz";
    t.program = 1;
    for (int i = 0; i < 20; ++i)
        t.notes.push_back(makePartNote(40 + i, i * 0.5, 0.75, 10 + i));
    t.controllers = {{ControllerKind::cc(1), QuarterNotes(0), 5},
                     {ControllerKind::pitchBend(), QuarterNotes(1), 9000},
                     {ControllerKind::channelPressure(), QuarterNotes(2), 3}};
    // An intact file with two equal tracks. The edits below start from it, so many inputs stay
    // close to valid and get deep into the parser.
    const Bytes seed = MIDIFile(480, QuarterTempo(133.0), TimeSignature{3, 4}, {t, t}).encoded();
    // A fixed seed makes a rerun of the same build produce the same inputs, so a failing round can
    // be repeated.
    std::mt19937 rng(20241214);
    int parsed = 0, failed = 0;
    // An input may parse or throw MIDIFile::Error; anything else fails the test. ASSERT_GT returns
    // from this lambda only, so after a failed assertion the loops go on and the input is counted
    // on neither side.
    auto attempt = [&](const Bytes& b) {
        try {
            auto f = parse(b);
            for (const auto& tr : f.tracks)
                for (const auto& n : tr.notes)
                    ASSERT_GT(n.length, QuarterNotes(0));
            ++parsed;
        } catch (const MIDIFile::Error&) {
            ++failed;
        }
    };
    // Tries each prefix, from no bytes at all up to the complete file.
    for (std::size_t n = 0; n <= seed.size(); ++n)
        attempt(Bytes(seed.begin(), seed.begin() + n));
    for (int round = 0; round < 3000; ++round) {
        Bytes b = seed;
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            auto at = rng() % b.size();
            switch (rng() % 4) {
                case 0:
                    b[at] = static_cast<std::uint8_t>(rng());
                    break;
                case 1:
                    b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                    break;
                case 2:
                    b.erase(b.begin() + at);
                    break;
                case 3:
                    b.insert(b.begin() + at, static_cast<std::uint8_t>(rng()));
                    break;
            }
            // Erasing could leave nothing, and the next edit would then take a remainder by a size
            // of zero.
            if (b.empty()) b.push_back(0);
        }
        attempt(b);
    }
    for (int round = 0; round < 2000; ++round) {
        // The division stays between 1 and 1000, so the timing check passes and the random events
        // are reached. Up to three chunks are announced but one follows, which also covers missing
        // chunks.
        Bytes b = header(1 + rng() % 3, 1 + rng() % 1000);
        Bytes events(rng() % 64);
        for (auto& x : events)
            x = static_cast<std::uint8_t>(rng());
        auto c = chunk(events);
        b.insert(b.end(), c.begin(), c.end());
        attempt(b);
    }
    // Guards against a run that proves nothing because each input ended the same way.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}
