// Our MIDI writer checked by an independent reader (mido), and files written by mido read
// by ours.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/model/JSONValue.h"
#include "core/model/MIDIFile.h"
#include "core/model/tests/SongFixtures.h"
#include "core/testing/Mido.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using testsupport::makePartNote;
using testsupport::midoDump;

namespace {

const std::filesystem::path sourceDir = CADRILLO_SOURCE_DIR;

// This helper, `arr` and `at` dereference without checking, so a value must already have the
// expected type and the key must exist. The lookups hand back references into the document, which
// is why the tests keep it in a local such as `d`.
double num(const JSONValue& v) {
    return *v.asNumber();
}
const JSONArray& arr(const JSONValue& v) {
    return *v.asArray();
}
const JSONValue& at(const JSONValue& v, std::string_view key) {
    return v.asObject()->find(key)->second;
}

// The expected numbers in the reading tests describe the contents of these fixture files, so a
// fixture and its expectations have to change together.
MIDIFile readFixture(const char* name) {
    return MIDIFile::parse(testsupport::readFile(sourceDir / "testdata/midi" / name));
}

}  // namespace

TEST(MIDIInterop, MidoReadsWhatWeWrite) {
    MIDIFile::Track bass;
    // The two escaped bytes are the UTF-8 form of one accented letter. They must come back
    // unchanged, which shows that the name is neither re-encoded nor cut at a non-ASCII byte.
    bass.name = "Bass \xC3\xA9";
    bass.channel = 1;
    bass.program = 33;
    // The second note has velocity 0. In MIDI a note-on with velocity 0 means note-off, so the
    // writer has to raise it to 1 or the note would vanish, and the dump below expects that 1.
    bass.notes = {makePartNote(40, 0, 1, 96), makePartNote(40, 1, 0.5, 0),
                  makePartNote(43, 1.5, 2.25, 70)};
    // Pitch bend is a 14-bit value with its centre at 8192, so 12288 is halfway up and needs both
    // data bytes to survive.
    bass.controllers = {{ControllerKind::cc(7), QuarterNotes(0), 100},
                        {ControllerKind::pitchBend(), QuarterNotes(0.5), 12288},
                        {ControllerKind::channelPressure(), QuarterNotes(1), 55}};
    // Name and program stay unset here, so the dump can show that a missing name is left out and
    // not written as an empty one.
    MIDIFile::Track drums;
    drums.channel = 9;
    drums.notes = {makePartNote(36, 0, 0.25, 127), makePartNote(42, 0, 0.25, 60)};
    MIDIFile midi(960, QuarterTempo(92.0), TimeSignature{6, 8}, {bass, drums});

    testsupport::TempDir dir;
    auto bytes = midi.encoded();
    // The length is passed explicitly because MIDI data contains zero bytes, at which a plain C
    // string would end.
    testsupport::writeFile(
        dir / "out.mid",
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    JSONValue d = midoDump(dir / "out.mid");

    EXPECT_EQ(num(at(d, "type")), 1);
    EXPECT_EQ(num(at(d, "ticksPerBeat")), 960);
    ASSERT_EQ(arr(at(d, "tempos")).size(), 1u);
    // MIDI stores tempo as whole microseconds per quarter note: 60000000 / 92 is about 652173.91,
    // written as 652174. The 6/8 meter does not change this, since the tempo counts quarters.
    EXPECT_EQ(num(arr(arr(at(d, "tempos"))[0])[1]), std::round(60000000.0 / 92));
    ASSERT_EQ(arr(at(d, "meters")).size(), 1u);
    EXPECT_EQ(num(arr(arr(at(d, "meters"))[0])[1]), 6);
    EXPECT_EQ(num(arr(arr(at(d, "meters"))[0])[2]), 8);

    const auto& tracks = arr(at(d, "tracks"));
    // Two tracks go in and three come out: the first one carries no notes, and the song's tracks
    // follow in their given order.
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_TRUE(at(tracks[0], "notes").asArray()->empty());
    EXPECT_EQ(*at(tracks[1], "name").asString(), "Bass \xC3\xA9");
    EXPECT_TRUE(at(tracks[2], "name").isNull());

    // Turns each dumped note into {channel, pitch, start tick, end tick, velocity}, so that a
    // whole track can be compared in one expectation. Each row must hold at least five numbers.
    auto notesOf = [](const JSONValue& track) {
        std::vector<std::array<int, 5>> out;
        for (const auto& n : arr(at(track, "notes"))) {
            std::array<int, 5> a{};
            for (std::size_t i = 0; i < 5; ++i)
                a[i] = static_cast<int>(num(arr(n)[i]));
            out.push_back(a);
        }
        return out;
    };
    using N = std::vector<std::array<int, 5>>;
    // Ticks are quarters times 960. The last note starts at 1.5 * 960 = 1440, lasts 2.25 * 960 =
    // 2160 and so ends at 3600.
    EXPECT_EQ(notesOf(tracks[1]),
              (N{{1, 40, 0, 960, 96}, {1, 40, 960, 1440, 1}, {1, 43, 1440, 3600, 70}}));
    EXPECT_EQ(notesOf(tracks[2]), (N{{9, 36, 0, 240, 127}, {9, 42, 0, 240, 60}}));
    const auto& programs = arr(at(tracks[1], "programs"));
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(num(arr(programs[0])[1]), 33);
    const auto& controllers = arr(at(tracks[1], "controllers"));
    // The size is asserted before indexing. In a controller row, column 0 is the kind, 2 the
    // controller number, 3 the tick and 4 the value; the bend at 0.5 quarters lands on tick 480.
    ASSERT_EQ(controllers.size(), 3u);
    EXPECT_EQ(*arr(controllers[0])[0].asString(), "cc");
    EXPECT_EQ(num(arr(controllers[0])[2]), 7);
    EXPECT_EQ(num(arr(controllers[0])[4]), 100);
    EXPECT_EQ(*arr(controllers[1])[0].asString(), "pitchBend");
    EXPECT_EQ(num(arr(controllers[1])[3]), 480);
    EXPECT_EQ(num(arr(controllers[1])[4]), 12288);
    EXPECT_EQ(*arr(controllers[2])[0].asString(), "channelPressure");
    EXPECT_EQ(num(arr(controllers[2])[4]), 55);
}

// A format 0 file keeps all channels in a single track, and the reader must split it into one
// track per channel. Running status leaves out a repeated status byte, so the parser has to
// remember the last one.
TEST(MIDIInterop, ReadsFormatZeroWithRunningStatus) {
    auto f = readFixture("format0_two_channels.mid");
    EXPECT_EQ(f.ticksPerQuarter, 480);
    // A tolerance is needed because the file holds whole microseconds per quarter, from which the
    // BPM is computed back.
    EXPECT_NEAR(f.quarterBPM->value(), 100, 0.001);
    EXPECT_EQ(f.timeSignature, (TimeSignature{3, 4}));
    ASSERT_EQ(f.tracks.size(), 2u);
    EXPECT_EQ(f.tracks[0].channel, 9);  // finished a note first
    EXPECT_EQ(f.tracks[0].name, "Keys");
    EXPECT_FALSE(f.tracks[0].program);
    EXPECT_EQ(f.tracks[0].notes, (std::vector<PartNote>{makePartNote(36, 0, 0.5, 100)}));
    EXPECT_EQ(f.tracks[1].channel, 0);
    EXPECT_EQ(f.tracks[1].program, 4);
    EXPECT_EQ(f.tracks[1].notes,
              (std::vector<PartNote>{makePartNote(60, 0, 1, 90), makePartNote(64, 0, 1, 80)}));
}

TEST(MIDIInterop, ReadsFormatOneWithTempoChangeAndControllers) {
    auto f = readFixture("format1_band.mid");
    EXPECT_EQ(f.ticksPerQuarter, 960);
    EXPECT_NEAR(f.quarterBPM->value(), 90, 0.001);
    // The result has room for one BPM only, so a file with further tempos is marked by this flag.
    EXPECT_TRUE(f.changesTempo);
    EXPECT_EQ(f.timeSignature, (TimeSignature{6, 8}));
    ASSERT_EQ(f.tracks.size(), 2u);
    const auto& bass = f.tracks[0];
    EXPECT_EQ(bass.name, "Bass");
    EXPECT_EQ(bass.channel, 1);
    EXPECT_EQ(bass.program, 33);
    EXPECT_EQ(bass.notes,
              (std::vector<PartNote>{makePartNote(40, 0, 1, 96), makePartNote(43, 2, 2, 70)}));
    // These are the same three events that the writing test sends out, so both directions agree on
    // units and value ranges.
    EXPECT_EQ(bass.controllers, (std::vector<ControllerEvent>{
                                    {ControllerKind::cc(7), QuarterNotes(0), 100},
                                    {ControllerKind::pitchBend(), QuarterNotes(0.5), 12288},
                                    {ControllerKind::channelPressure(), QuarterNotes(1), 55}}));
    const auto& drums = f.tracks[1];
    EXPECT_FALSE(drums.name);
    EXPECT_EQ(drums.channel, 9);
    ASSERT_EQ(drums.notes.size(), 4u);
    EXPECT_EQ(drums.notes[3], makePartNote(42, 3, 0.25, 63));
}

TEST(MIDIInterop, ReadsSysexAndClosesOpenNotes) {
    auto f = readFixture("sysex_open_note.mid");
    EXPECT_EQ(f.ticksPerQuarter, 96);
    // Without a tempo event the BPM stays empty; the reader does not fill in MIDI's default of
    // 120.
    EXPECT_FALSE(f.quarterBPM);
    EXPECT_EQ(f.timeSignature, (TimeSignature{5, 4}));
    ASSERT_EQ(f.tracks.size(), 1u);
    EXPECT_EQ(f.tracks[0].channel, 2);
    // At 96 ticks per quarter this note runs from tick 48 to tick 240. An open note must be given
    // an end and kept, not dropped.
    EXPECT_EQ(f.tracks[0].notes, (std::vector<PartNote>{makePartNote(72, 0.5, 2, 50)}));
}
