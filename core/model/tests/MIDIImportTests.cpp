/*
 * Checks how the tracks of a MIDIFile become song parts with a preset, a unique title, a bar count
 * and the notes and controllers that fall before bar 1000. Most tests build their tracks in memory
 * and skip the byte format; the last one parses a real file first. The meter is passed to
 * MIDIImport::parts as beats and unit, not taken from the file by the callee. The final argument
 * holds the titles already in use, which new titles must avoid.
 */
#include <gtest/gtest.h>

#include "core/model/tests/SongFixtures.h"

#include <cmath>

#include "core/model/MIDIImport.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using testsupport::makePartNote;

namespace {

// A missing name or program stays unset, which differs from an empty name or program 0. Channels
// count from 0, so 9 is the drum channel. Controllers start empty and are filled in by the tests
// that need them.
MIDIFile::Track track(std::optional<std::string> name, int channel, std::optional<int> program,
                      std::vector<PartNote> notes) {
    MIDIFile::Track t;
    t.name = std::move(name);
    t.channel = static_cast<std::uint8_t>(channel);
    if (program) t.program = static_cast<std::uint8_t>(*program);
    t.notes = std::move(notes);
    return t;
}

// Has no tempo or meter, so bar lengths in these tests can depend only on the arguments given to
// MIDIImport::parts.
MIDIFile fileOf(std::vector<MIDIFile::Track> tracks) {
    return MIDIFile(960, std::nullopt, std::nullopt, std::move(tracks));
}

}  // namespace

TEST(MIDIImport, PresetTable) {
    using P = InstrumentPreset;
    struct Case {
        std::optional<std::uint8_t> program;
        std::uint8_t channel;
        P expected;
    };
    // Programs count from 0. Channel 9 gives the drum kit whatever the program, and no program
    // elsewhere gives the grand piano. Many rows sit at the edge of a range, such as 3 and 4 or 43
    // and 44, where a boundary off by one would show.
    const Case cases[] = {
        {std::nullopt, 0, P::grandPiano},
        {40, 9, P::standardKit},
        {3, 0, P::grandPiano},
        {4, 0, P::electricPiano},
        {7, 0, P::grandPiano},
        {8, 0, P::celesta},
        {15, 0, P::tubularBells},
        {23, 0, P::organ},
        {31, 0, P::cleanGuitar},
        {39, 0, P::bass},
        {43, 0, P::bass},
        {44, 0, P::strings},
        {51, 0, P::strings},
        {55, 0, P::brassSection},
        {59, 0, P::trumpet},
        {63, 0, P::brassSection},
        {69, 0, P::oboe},
        {79, 0, P::flute},
        {87, 0, P::synthLead},
        {103, 0, P::synthPad},
        {111, 0, P::cleanGuitar},
        {119, 0, P::marimba},
        {127, 0, P::synthPad},
    };
    // The program is printed as an int because a byte would come out as a character; -1 stands for
    // no program.
    for (const auto& c : cases)
        EXPECT_EQ(MIDIImport::preset(c.program, c.channel), c.expected)
            << (c.program ? int(*c.program) : -1);
}

// In 4/4 the 999 bars before the limit hold 999 * 4 = 3996 quarters, so a note starting at 3996 is
// the earliest one dropped. A track left without notes gives no part, even if it has controllers.
TEST(MIDIImport, SkipsTracksWithoutNotes) {
    auto controllersOnly = track("CC", 0, std::nullopt, {});
    controllersOnly.controllers = {{ControllerKind::cc(1), QuarterNotes(0), 1}};
    EXPECT_TRUE(MIDIImport::parts(fileOf({controllersOnly}), 4, 4, {}).empty());
    EXPECT_TRUE(MIDIImport::parts(fileOf({}), 4, 4, {}).empty());
    // Notes only at or after bar 1000.
    EXPECT_TRUE(
        MIDIImport::parts(fileOf({track("Late", 0, 0, {makePartNote(60, 3996, 1)})}), 4, 4, {})
            .empty());
}

TEST(MIDIImport, TitlesAndPresets) {
    auto parts =
        MIDIImport::parts(fileOf({track(std::nullopt, 9, 30, {makePartNote(36, 0, 1)}),
                                  track("Kick", 9, std::nullopt, {makePartNote(36, 0, 1)}),
                                  track(std::nullopt, 0, std::nullopt, {makePartNote(60, 0, 1)}),
                                  track("  Bass \n", 1, 33, {makePartNote(40, 0, 1)}),
                                  track("   ", 2, 56, {makePartNote(70, 0, 1)})}),
                          4, 4, {});
    ASSERT_EQ(parts.size(), 5u);
    // Without a name, channel 9 gives this fixed title, and its program 30 is ignored.
    EXPECT_EQ(parts[0].title, "Drums");
    EXPECT_EQ(parts[0].preset, InstrumentPreset::standardKit);
    EXPECT_EQ(parts[1].title, "Kick");
    EXPECT_EQ(parts[2].title, displayName(InstrumentPreset::grandPiano));
    EXPECT_EQ(parts[3].title, "Bass");
    EXPECT_EQ(parts[3].preset, InstrumentPreset::bass);
    // A name of spaces alone is empty once trimmed, so the preset's display name is used as if
    // there were no name.
    EXPECT_EQ(parts[4].title, displayName(InstrumentPreset::trumpet));
}

TEST(MIDIImport, TitlesAreMadeUnique) {
    auto lead = [] { return track("Lead", 0, std::nullopt, {makePartNote(60, 0, 1)}); };
    // Titles given out during the import count as taken too: the first track gets 2, so the second
    // moves on to 3. Comparison is case-sensitive, so "lead" does not block "Lead".
    auto twice = MIDIImport::parts(fileOf({lead(), lead()}), 4, 4, {"Lead", "lead"});
    EXPECT_EQ(twice.at(0).title, "Lead 2");
    EXPECT_EQ(twice.at(1).title, "Lead 3");
    auto once = MIDIImport::parts(fileOf({lead()}), 4, 4, {"Lead", "Lead 2"});
    EXPECT_EQ(once.at(0).title, "Lead 3");
    auto fresh = MIDIImport::parts(fileOf({lead()}), 4, 4, {"lead"});
    EXPECT_EQ(fresh.at(0).title, "Lead");
}

TEST(MIDIImport, BarsAndTheBarThousandLimit) {
    struct Case {
        std::int64_t beats, unit;
        std::vector<PartNote> notes;
        std::int64_t bars;
        std::size_t kept;
    };
    // Bars are rounded up from the latest note end: 16 quarters in 4/4 is 4 bars, 16.25 is 5. In
    // 3/4 the limit lies at 999 * 3 = 2997, so the note starting there is dropped, yet it still
    // raises the count to 999, although the kept note ends in bar 1. A length that is not a number
    // still gives one bar.
    const Case cases[] = {
        {4, 4, {makePartNote(60, 12, 4)}, 4, 1},
        {4, 4, {makePartNote(60, 12, 4.25)}, 5, 1},
        {4, 4, {makePartNote(60, 0, 0.25)}, 1, 1},
        {3, 4, {makePartNote(60, 0, 1), makePartNote(60, 2997, 1)}, 999, 1},
        {3, 4, {makePartNote(60, 2996.9, 0.05)}, 999, 1},
        {0, 0, {makePartNote(60, 4, 4)}, 2, 1},  // 0/0 counts as 1/1: four quarters a bar
        {4, 4, {makePartNote(60, 0, std::nan(""))}, 1, 1},
    };
    for (const auto& c : cases) {
        auto t = track("T", 0, std::nullopt, c.notes);
        // The second controller lies far past the limit in each meter used here, so one must
        // remain.
        t.controllers = {{ControllerKind::cc(1), QuarterNotes(0), 1},
                         {ControllerKind::cc(1), QuarterNotes(1e9), 2}};
        auto parts = MIDIImport::parts(fileOf({t}), c.beats, c.unit, {});
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].bars, c.bars) << c.beats << "/" << c.unit;
        EXPECT_EQ(parts[0].notes.size(), c.kept);
        EXPECT_EQ(parts[0].controllers.size(), 1u);
    }
}

TEST(MIDIImport, ImportsAFileMadeByMido) {
    // The path starts from a directory fixed at build time, so the test does not depend on the
    // working directory.
    auto bytes = testsupport::readFile(std::filesystem::path(CADRILLO_SOURCE_DIR) /
                                       "testdata/midi/format1_band.mid");
    auto file = MIDIFile::parse(bytes);
    // The optional meter is read without a check, so the test file must contain a valid one.
    auto parts =
        MIDIImport::parts(file, file.timeSignature->beats, file.timeSignature->unit, {"Bass"});
    ASSERT_EQ(parts.size(), 2u);
    // The file's own title is Bass, which the caller already uses, so numbering starts at 2.
    EXPECT_EQ(parts[0].title, "Bass 2");
    EXPECT_EQ(parts[0].preset, InstrumentPreset::bass);
    EXPECT_EQ(parts[0].bars, 2);  // ends at quarter 4 in 6/8: three quarters a bar
    EXPECT_EQ(parts[0].controllers.size(), 3u);
    EXPECT_EQ(parts[1].title, "Drums");
    EXPECT_EQ(parts[1].preset, InstrumentPreset::standardKit);
    EXPECT_EQ(parts[1].notes.size(), 4u);
}
