#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/drums/DrumParts.h"
#include "core/drums/tests/DrumTestPrinting.h"
#include "core/library/LibraryError.h"
#include "core/library/SongParts.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/MIDIFile.h"
#include "core/testing/Mido.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SongLibrary;
constexpr TimeSignature fourFour{4, 4};

DrumPattern drummerPattern(std::string name, std::int64_t bars, std::uint32_t seed) {
    DrumPattern p;
    p.name = std::move(name);
    p.bars = bars;
    p.drummer = DrummerSettings(DrummerStyle::rock, seed);
    return p;
}

std::optional<InstrumentPart> partTitled(const SongMeta& song, std::string_view title) {
    for (const auto& p : song.parts)
        if (p.title == title) return p;
    return std::nullopt;
}

std::vector<PartNote> onTicks(const std::vector<PartNote>& notes) {
    std::vector<PartNote> out;
    for (const auto& n : notes)
        out.push_back(n.roundedToTicks());
    return out;
}

struct DrumSong : SongLibrary {
    DrumParts drums{library};
    SongParts songParts{library};

    void setTimeSignature(TimeSignature meter, std::optional<std::int64_t> bpm = std::nullopt) {
        SongMeta m = meta();
        m.timeSignature = meter;
        m.bpm = bpm ? std::optional(MeterBPM(*bpm)) : std::nullopt;
        setMeta(m);
    }
};

TEST(DrumParts, SavedMIDIFileHoldsExactlyTheRenderedNotesForMido) {
    DrumSong s;
    s.setTimeSignature({3, 4}, 100);
    const InstrumentPart part = s.drums.createDrumPart(s.song, false, 1);
    // Controller events from before are not kept by a drum part.
    s.songParts.savePartNotes(
        {PartNote(36, QuarterNotes(0), QuarterNotes(1), 100)},
        std::vector<ControllerEvent>{{ControllerKind::cc(7), QuarterNotes(0), 90}}, part, s.song);

    DrumMachine m(
        {drummerPattern("D", 2, 17),
         DrumPattern("S", 2,
                     {{DrumVoice::closedHat, DrumSteps::parseRow("xxXx-x-x-x-x|x-x-x-x-x-xX")},
                      {DrumVoice::kick, DrumSteps::parseRow("X-----x-----")}})},
        {}, 50, 4, {{"D", 0}, {"S", 2}});
    s.drums.saveDrumPart(m, {"# kept"}, part, s.song);

    const auto dump = testsupport::midoDump(s.parts() / part.file);
    const auto& tracks = *dump.find("tracks")->asArray();
    std::vector<std::array<long, 5>> got;
    for (const auto& track : tracks) {
        EXPECT_TRUE(track.find("controllers")->asArray()->empty());
        for (const auto& n : *track.find("notes")->asArray()) {
            std::array<long, 5> a{};
            for (std::size_t i = 0; i < 5; ++i)
                a[i] = std::lround(*(*n.asArray())[i].asNumber());
            got.push_back(a);
        }
    }
    std::vector<std::array<long, 5>> expected;
    for (const auto& n : onTicks(m.notes({3, 4})))
        expected.push_back({9, n.pitch, std::lround(n.start.value() * 960),
                            std::lround((n.start + n.length).value() * 960), n.velocity});
    ASSERT_GT(expected.size(), 20u);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);

    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums"), DrumFile::write(m, {"# kept"}, {3, 4}));
    EXPECT_EQ(partTitled(s.meta(), "Beat 1")->bars, 4);
}

TEST(DrumParts, SongRecordIsRewrittenOnlyWhenTheBarsChange) {
    DrumSong s;
    const InstrumentPart part = s.drums.createDrumPart(s.song, false, 1);
    ASSERT_EQ(partTitled(s.meta(), "Beat 1")->bars, 1);
    // Bytes the library's writer would not produce show whether the record was written.
    const std::string marked = readFile(s.song / "song.json") + "\n\n";
    writeFile(s.song / "song.json", marked);

    DrumMachine m = DrumMachine::starter();
    m.setStep("A", DrumVoice::cowbell, 2, DrumStep::accent, fourFour);
    s.drums.saveDrumPart(m, {}, part, s.song);
    EXPECT_EQ(readFile(s.song / "song.json"), marked);
    EXPECT_EQ(s.songParts.readPartNotes(part, s.song), onTicks(m.notes(fourFour)));

    m.chain = {"A", "A"};
    s.drums.saveDrumPart(m, {}, part, s.song);
    EXPECT_NE(readFile(s.song / "song.json"), marked);
    EXPECT_EQ(partTitled(s.meta(), "Beat 1")->bars, 2);
    EXPECT_EQ(s.songParts.readPartNotes(part, s.song), onTicks(m.notes(fourFour)));

    // A timeline longer than a part's record can hold is stored as 999 bars, and saving it
    // again leaves the record alone.
    DrumMachine far = DrumMachine::drummerStarter(1);
    far.regions[0].start = 998;
    s.drums.saveDrumPart(far, {}, part, s.song);
    EXPECT_EQ(partTitled(s.meta(), "Beat 1")->bars, 999);
    const std::string stored = readFile(s.song / "song.json") + "\n";
    writeFile(s.song / "song.json", stored);
    s.drums.saveDrumPart(far, {}, part, s.song);
    EXPECT_EQ(readFile(s.song / "song.json"), stored);
}

TEST(DrumParts, ASaveWhoseSidecarCantBeReadWritesNeitherTheDrumFileNorTheMIDIFile) {
    DrumSong s;
    const InstrumentPart part = s.drums.createDrumPart(s.song, false, 1);
    const fs::path sidecar = s.parts() / PartExtras::fileName(part.file);
    fs::create_directory(sidecar);
    const std::string drumFile = readFile(s.parts() / "Beat 1.drums");
    const std::string midi = readFile(s.parts() / part.file);

    DrumMachine m = DrumMachine::starter();
    m.setStep("A", DrumVoice::cowbell, 2, DrumStep::accent, fourFour);
    EXPECT_ANY_THROW(s.drums.saveDrumPart(m, {}, part, s.song));
    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums"), drumFile) << "still in step with its notes";
    EXPECT_EQ(readFile(s.parts() / part.file), midi);
    EXPECT_TRUE(fs::is_directory(sidecar));
}

TEST(DrumParts, ReadingDrumFiles) {
    DrumSong s;
    const InstrumentPart plain =
        s.songParts.createPart("Keys", InstrumentPreset::grandPiano, s.song);
    EXPECT_EQ(s.drums.readDrumFile(plain, s.song), std::nullopt);
    EXPECT_EQ(DrumParts::drumFileURL(plain, s.song), s.parts() / "Keys.drums");

    const InstrumentPart beat = s.drums.createDrumPart(s.song, true, 31);
    const auto parsed = s.drums.readDrumFile(beat, s.song);
    ASSERT_TRUE(parsed);
    DrumMachine expected = DrumMachine::drummerStarter(31);
    expected.chain = {"A"};
    EXPECT_EQ(parsed->machine, expected);
    EXPECT_EQ(parsed->meter, fourFour);
    EXPECT_EQ(partTitled(s.meta(), beat.title)->bars, 8);

    writeFile(s.parts() / "Beat 1.drums", "Meter: 4/4\n\xFF\xFE\n");
    try {
        s.drums.readDrumFile(beat, s.song);
        FAIL() << "read bytes that are not UTF-8";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e.kind(), LibraryError::Kind::unreadableText);
        EXPECT_STREQ(
            e.what(),
            "\u201CBeat 1.drums\u201D couldn't be read as text, so it was left untouched.");
    }

    // A stored file name that would leave the parts folder names no drum file.
    InstrumentPart escaping = beat;
    escaping.file = "../Beat 1.mid";
    EXPECT_EQ(DrumParts::drumFileURL(escaping, s.song), std::nullopt);
    EXPECT_EQ(s.drums.readDrumFile(escaping, s.song), std::nullopt);
    EXPECT_THROW(s.drums.saveDrumPart(expected, {}, escaping, s.song), LibraryError);
    EXPECT_FALSE(fs::exists(s.song / "Beat 1.drums"));
}

TEST(DrumParts, ConvertingRegionsToAnInstrumentPart) {
    DrumSong s;
    const InstrumentPart groove =
        s.songParts.createPart("Groove", InstrumentPreset::jazzKit, s.song);
    try {
        s.drums.convertDrumPartToNotes(groove, {0}, s.song);
        FAIL() << "converted a part without a drum file";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e.kind(), LibraryError::Kind::notADrumPart);
        EXPECT_STREQ(e.what(),
                     "\u201CGroove\u201D has no drum grid, so there's nothing to convert.");
    }

    const DrumMachine m(
        {drummerPattern("A", 4, 1), drummerPattern("B", 4, 2), drummerPattern("C", 4, 3)}, {}, 0, 4,
        {{"A", 0}, {"B", 4}, {"C", 8}});
    s.drums.saveDrumPart(m, {}, groove, s.song);
    const InstrumentPart notes = s.drums.convertDrumPartToNotes(groove, {0, 2, 9}, s.song);
    EXPECT_EQ(notes.title, "Groove \u2013 notes");
    EXPECT_EQ(notes.file, "Groove \u2013 notes.mid");
    EXPECT_EQ(notes.preset(), InstrumentPreset::jazzKit);
    EXPECT_EQ(notes.bars, 12);
    EXPECT_EQ(partTitled(s.meta(), "Groove \u2013 notes")->bars, 12);

    std::vector<PartNote> expected;
    for (const auto& n : m.notes(fourFour)) {
        const double at = n.start.value();
        if ((at >= 0 && at < 16) || (at >= 32 && at < 48)) expected.push_back(n);
    }
    ASSERT_FALSE(expected.empty());
    const auto converted = s.songParts.readPartNotes(notes, s.song);
    EXPECT_EQ(converted, onTicks(expected));
    EXPECT_TRUE(std::none_of(converted.begin(), converted.end(), [](const PartNote& n) {
        return n.start.value() >= 16 && n.start.value() < 32;
    }));

    const InstrumentPart none = s.drums.convertDrumPartToNotes(groove, {-1, 3}, s.song);
    EXPECT_EQ(none.title, "Groove \u2013 notes");
    EXPECT_EQ(none.file, "Groove \u2013 notes 2.mid");
    EXPECT_EQ(none.bars, 1);
    EXPECT_TRUE(s.songParts.readPartNotes(none, s.song).empty());
}

TEST(DrumParts, NewDrumPartsCountBeats) {
    DrumSong s;
    SongMeta m = s.meta();
    m.parts.emplace_back(UUID::random(), "Beat 1", "one.mid");
    m.parts.emplace_back(UUID::random(), "Beat 4", "four.mid");
    m.parts.emplace_back(UUID::random(), "Beat 9a", "nine.mid");
    s.setMeta(m);
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    EXPECT_EQ(beat.title, "Beat 5");
    EXPECT_EQ(beat.preset(), InstrumentPreset::standardKit);
    EXPECT_EQ(beat.bars, 1);
    EXPECT_EQ(s.drums.readDrumFile(beat, s.song)->machine, DrumMachine::starter());
}

std::string midiBytes() {
    MIDIFile file(
        960, QuarterTempo(120.0), fourFour,
        {MIDIFile::Track{"x", 0, 0, {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)}, {}}});
    const auto bytes = file.encoded();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<ImportedPart> threeParts() {
    std::vector<ImportedPart> out(3);
    out[0].title = "First";
    out[0].notes = {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)};
    out[0].bars = 3;
    out[1].title = "Second";
    out[1].preset = InstrumentPreset::bass;
    PartNote muted(40, QuarterNotes(1), QuarterNotes(1), 90);
    muted.muted = true;
    out[1].notes = {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90), muted};
    out[1].controllers = {{ControllerKind::cc(64), QuarterNotes(0), 127}};
    out[1].bars = 2;
    out[2].title = "Third";
    out[2].notes = {PartNote(64, QuarterNotes(0), QuarterNotes(1), 100)};
    return out;
}

TEST(DrumParts, ImportingAMIDIFile) {
    DrumSong s;
    const fs::path source = s.dir / "Song.MID";
    writeFile(source, midiBytes());
    const auto parts = s.drums.importMIDI(threeParts(), source, s.song);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].title, "First");
    EXPECT_EQ(parts[0].bars, 3);
    EXPECT_EQ(parts[1].preset(), InstrumentPreset::bass);
    EXPECT_EQ(parts[1].bars, 2);
    EXPECT_EQ(s.meta().parts.size(), 3u);
    EXPECT_EQ(readFile(s.parts() / "imported" / "Song.mid"), midiBytes());
    EXPECT_EQ(s.songParts.readPartNotes(parts[1], s.song).size(), 2u);
    EXPECT_EQ(s.songParts.readPartMIDI(parts[1], s.song).size(), 1u);

    s.drums.importMIDI({}, source, s.song);
    EXPECT_TRUE(fs::exists(s.parts() / "imported" / "Song 2.mid"));
    const fs::path bare = s.dir / "take";
    writeFile(bare, midiBytes());
    s.drums.importMIDI({}, bare, s.song);
    EXPECT_TRUE(fs::exists(s.parts() / "imported" / "take.mid"));
}

TEST(DrumParts, ImportWhoseThirdPartFailsLeavesNothing) {
    DrumSong s;
    const fs::path source = s.dir / "Song.mid";
    writeFile(source, midiBytes());
    // The third part's sidecar cannot be read, so saving its notes fails.
    fs::create_directories(s.parts() / ".Third.mid.cadrillo.json");

    EXPECT_THROW(s.drums.importMIDI(threeParts(), source, s.song), fs::filesystem_error);
    EXPECT_TRUE(s.meta().parts.empty());
    EXPECT_EQ(folderEntryNames(s.parts()),
              (std::vector<std::string>{".Third.mid.cadrillo.json", "imported"}));
    EXPECT_TRUE(folderEntryNames(s.parts() / "imported").empty());
}

}  // namespace
}  // namespace cadrillo
