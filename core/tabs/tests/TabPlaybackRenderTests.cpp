// The playback notes of a tab with repeats, palm mutes, a bend, a slide, a tie and let
// ring, checked against a table, written through our MIDI writer, read back by mido and
// rendered by FluidSynth with Debian's General MIDI SoundFont.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

#include "core/model/JSONValue.h"
#include "core/model/MIDIFile.h"
#include "core/tabs/TabNotes.h"
#include "core/tabs/tests/TabTestSupport.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;

using tabtest::quoted;

namespace {

// What the command printed; a failure of the command fails the test.
std::string succeeded(const std::string& command) {
    // It throws because GoogleTest's ASSERT macros only work in functions returning void. The
    // exception ends the test, so later steps never work on the output of a failed command.
    auto [status, out] = tabtest::run(command);
    if (status != 0) throw std::runtime_error(command + " failed: " + out);
    return out;
}

const std::filesystem::path sourceDir = CADRILLO_SOURCE_DIR;
const std::filesystem::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Eight quarters as written and sixteen as played, since the repeat covers both measures. The
// second pass is the first moved by 8 * 960 = 7680 ticks, except for let ring: strings 1 and 2
// ring from 5760 until they are struck again at 13440, but the second time only to the end at
// 15360.
const TabPart riff = tabtest::tab(
    "| 1\n"
    "repeat: start\n"
    "4 pm 6:0\n"
    "4 pm 6:0\n"
    "4 3:5 b1\n"
    "4 3:7 sl\n"
    "| 2\n"
    "repeat: end\n"
    "4 3:9\n"
    "4 3:9 tie\n"
    "2 lr 1:0 2:1\n");

// Whole ticks let the tables be compared exactly. A palm-muted quarter, for example, sounds for
// half its length, 480, and the tie makes one note of 1920 out of two quarters.
struct Note {
    int start;  // ticks, 960 a quarter
    int pitch;
    int length;
    int velocity;
};

// start, pitch, length, velocity
const Note expectedNotes[] = {
    {0, 40, 480, 85},       {960, 40, 480, 85},     {1920, 60, 960, 100},  {2880, 62, 960, 100},
    {3840, 64, 1920, 70},   {5760, 60, 7680, 100},  {5760, 64, 7680, 100}, {7680, 40, 480, 85},
    {8640, 40, 480, 85},    {9600, 60, 960, 100},   {10560, 62, 960, 100}, {11520, 64, 1920, 70},
    {13440, 60, 1920, 100}, {13440, 64, 1920, 100},
};

// position in ticks, value
const std::pair<int, int> expectedBends[] = {
    {0, 8192},      {1920, 8192},   {2040, 10240},  {2160, 12288},  {2280, 14336},
    {2400, 16383},  {2880, 8192},   {3456, 8192},   {3528, 10240},  {3600, 12288},
    {3672, 14336},  {3744, 16383},  {3840, 8192},   {9600, 8192},   {9720, 10240},
    {9840, 12288},  {9960, 14336},  {10080, 16383}, {10560, 8192},  {11136, 8192},
    {11208, 10240}, {11280, 12288}, {11352, 14336}, {11424, 16383}, {11520, 8192},
};

int ticks(QuarterNotes q) {
    return static_cast<int>(std::lround(q.value() * 960));
}

}  // namespace

TEST(TabPlayback, RiffMatchesTheTable) {
    const auto performance = TabNotes::build(riff);
    // The sizes must match before the loop, which uses the same index for the table.
    ASSERT_EQ(performance.notes.size(), std::size(expectedNotes));
    for (std::size_t i = 0; i < performance.notes.size(); ++i) {
        const auto& n = performance.notes[i];
        EXPECT_EQ(ticks(n.start), expectedNotes[i].start) << i;
        EXPECT_EQ(n.pitch, expectedNotes[i].pitch) << i;
        EXPECT_EQ(ticks(n.length), expectedNotes[i].length) << i;
        EXPECT_EQ(n.velocity, expectedNotes[i].velocity) << i;
    }
    // In the table, the bend at 1920 rises in four steps of 120 over half its beat. The slide at
    // 2880 moves between 0.6 and 0.9 of its beat, from 3456 to 3744 in steps of 72. Both rise two
    // semitones, stop at 16383, the highest value, and return to 8192 when the beat ends.
    ASSERT_EQ(performance.bends.size(), std::size(expectedBends));
    for (std::size_t i = 0; i < performance.bends.size(); ++i) {
        EXPECT_EQ(ticks(performance.bends[i].position), expectedBends[i].first) << i;
        EXPECT_EQ(performance.bends[i].value, expectedBends[i].second) << i;
    }
    EXPECT_EQ(TabNotes::length(riff), QuarterNotes(16.0));
}

TEST(TabPlayback, RendersThroughMIDIWithFluidSynth) {
    const auto performance = TabNotes::build(riff);
    MIDIFile::Track track;
    track.name = riff.title;
    track.program = program(riff.sound());
    track.notes = performance.notes;
    track.controllers = performance.bends;
    // The resolution has to be the 960 used by ticks(), or the positions read back would not match
    // the tables.
    const MIDIFile midi(960, QuarterTempo(120.0), TimeSignature::fourFour, {track});

    testsupport::TempDir dir;
    // Kept in a variable because the string view below only points at these bytes.
    const auto bytes = midi.encoded();
    testsupport::writeFile(
        dir / "riff.mid",
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    // What an independent reader finds in the file.
    const JSONValue dump = JSONValue::parse(
        succeeded("/usr/bin/python3 " + quoted(sourceDir / "core/model/tests/midi_dump.py") + " " +
                  quoted(dir / "riff.mid")));
    const JSONArray& tracks = *dump.asObject()->find("tracks")->second.asArray();
    // The file holds one track more than was passed in, and the riff is the second.
    ASSERT_EQ(tracks.size(), 2u);
    const auto& read = *tracks[1].asObject();
    const JSONArray& notes = *read.find("notes")->second.asArray();
    ASSERT_EQ(notes.size(), std::size(expectedNotes));
    // A let-ring note may still sound when the same pitch starts again, and a reader
    // pairs the ends first come, first served; so starts and ends are compared apart.
    std::multiset<std::array<int, 3>> theirStarts, ourStarts;
    // Pitch 60 rings from 5760 to 13440 and is struck again from 9600 to 10560, so such a reader
    // ends the first note at 10560. Multisets also count repeats: two notes of pitch 64 end at
    // 13440, and a plain set would not notice if one were lost.
    std::multiset<std::array<int, 2>> theirEnds, ourEnds;
    for (const auto& n : notes) {
        const auto& a = *n.asArray();
        // A row holds the pitch at 1, the start at 2, the end at 3 and the velocity at 4. It gives
        // an end and not a length, so our side adds the two.
        const auto at = [&](std::size_t i) { return static_cast<int>(*a[i].asNumber()); };
        theirStarts.insert({at(2), at(1), at(4)});
        theirEnds.insert({at(3), at(1)});
    }
    for (const auto& n : expectedNotes) {
        ourStarts.insert({n.start, n.pitch, n.velocity});
        ourEnds.insert({n.start + n.length, n.pitch});
    }
    EXPECT_EQ(theirStarts, ourStarts);
    EXPECT_EQ(theirEnds, ourEnds);
    const JSONArray& controllers = *read.find("controllers")->second.asArray();
    ASSERT_EQ(controllers.size(), std::size(expectedBends));
    // Bends need no pairing, so they are compared one by one in file order.
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        const auto& c = *controllers[i].asArray();
        EXPECT_EQ(*c[0].asString(), "pitchBend");
        EXPECT_EQ(static_cast<int>(*c[3].asNumber()), expectedBends[i].first) << i;
        EXPECT_EQ(static_cast<int>(*c[4].asNumber()), expectedBends[i].second) << i;
    }

    ASSERT_TRUE(std::filesystem::exists(soundFont)) << "the bootstrap installs fluid-soundfont-gm";
    const auto wav = dir / "riff.wav";
    // The sound goes to a file, so no audio device is needed, and without MIDI input or a command
    // shell the program ends by itself.
    const std::string log = succeeded("fluidsynth -n -i -q -g 0.5 -r 44100 -F " + quoted(wav) +
                                      " " + quoted(soundFont) + " " + quoted(dir / "riff.mid"));
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
    // Eight seconds of sound at 120 quarters a minute, not silence.
    const std::string stat = succeeded("sox " + quoted(wav) + " -n stat");
    const auto at = stat.find("Maximum amplitude:");
    // Must hold before the number is read, since the offset is counted from the place found.
    ASSERT_NE(at, std::string::npos) << stat;
    // 18 is the length of the label, and 17 that of the one below; stod skips the spaces before
    // the number.
    EXPECT_GT(std::stod(stat.substr(at + 18)), 0.05) << stat;
    const auto length = stat.find("Length (seconds):");
    // Sixteen quarters of half a second make 8 seconds. The sound may last longer, as notes fade
    // after their end.
    EXPECT_GE(std::stod(stat.substr(length + 17)), 8.0) << stat;
}
