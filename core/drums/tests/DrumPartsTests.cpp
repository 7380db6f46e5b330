#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>

#include "core/drums/DrumParts.h"
#include "core/drums/tests/DrumFileCuts.h"
#include "core/drums/tests/DrumTestPrinting.h"
#include "core/library/LibraryDocument.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongParts.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/MIDIFile.h"
#include "core/testing/Mido.h"
#include "core/testing/OtherUser.h"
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
        {"D", "S"}, 50, 4, {});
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

    // A timeline as long as a part's record can hold is stored as 999 bars, and saving it
    // again leaves the record alone.
    DrumMachine far = DrumMachine::drummerStarter(1);
    far.regions[0].start = 991;
    s.drums.saveDrumPart(far, {}, part, s.song);
    EXPECT_EQ(partTitled(s.meta(), "Beat 1")->bars, 999);
    const std::string stored = readFile(s.song / "song.json") + "\n";
    writeFile(s.song / "song.json", stored);
    s.drums.saveDrumPart(far, {}, part, s.song);
    EXPECT_EQ(readFile(s.song / "song.json"), stored);
}

// A save never writes a file its reader would refuse: one bar more than a record holds,
// or a region playing a step pattern (the Regions line has no such place), is not saved,
// and the save says so in plain words.
TEST(DrumParts, ABeatItsDrumFileWouldNotReadBackAsItIsIsNotSaved) {
    DrumSong s;
    const InstrumentPart part = s.drums.createDrumPart(s.song, true, 1);
    const auto before = testsupport::folderContents(s.song);
    DrumMachine late = DrumMachine::drummerStarter(1);
    late.regions[0].start = 992;
    DrumMachine chained = DrumMachine::starter();
    chained.chain.assign(1000, "A");
    DrumMachine steps = DrumMachine::drummerStarter(1);
    steps.patterns.push_back(DrumMachine::starter().patterns[0]);
    steps.patterns.back().name = "S";
    steps.regions.push_back({"S", 8});
    const std::string tooLong =
        "\u201CBeat 1\u201D can't be longer than 999 bars, so this change wasn't saved.";
    const std::string notReadBack =
        "This change to \u201CBeat 1\u201D couldn't be written as a drum file Cadrillo reads "
        "back, so it wasn't saved.";
    for (const auto& [machine, message] :
         {std::pair{late, tooLong}, std::pair{chained, tooLong}, std::pair{steps, notReadBack}}) {
        try {
            s.drums.saveDrumPart(machine, {}, part, s.song);
            ADD_FAILURE() << "saved";
        } catch (const UserError& e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_EQ(testsupport::folderContents(s.song), before);
    }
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

// A drum file cut short still holds a line or two of a drum file, but less than its part's
// record says: it can't be read, like an empty one, and a save keeps its bytes first.
TEST(DrumParts, ADrumFileCutShortCantBeReadAndASaveKeepsItAsDamaged) {
    DrumSong s;
    const InstrumentPart drummer = s.drums.createDrumPart(s.song, true, 31);
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    DrumMachine twice = DrumMachine::starter();
    twice.chain = {"A", "A"};
    s.drums.saveDrumPart(twice, {}, beat, s.song);
    const InstrumentPart chained = *partTitled(s.meta(), beat.title);
    ASSERT_EQ(drummer.bars, 8);
    ASSERT_EQ(chained.bars, 2);

    for (const InstrumentPart& part : {drummer, chained}) {
        const fs::path file = *DrumParts::drumFileURL(part, s.song);
        const std::string whole = readFile(file);
        for (const auto& [what, bytes] : testsupport::drumFileCuts(whole)) {
            writeFile(file, bytes);
            try {
                s.drums.readDrumFile(part, s.song);
                ADD_FAILURE() << part.title << ", " << what << ": read as whole";
            } catch (const LibraryError& e) {
                EXPECT_EQ(e.kind(), LibraryError::Kind::unreadableText) << what;
            }
            EXPECT_THROW(s.drums.convertDrumPartToNotes(part, {0}, s.song), LibraryError) << what;
        }
        writeFile(file, whole);
        EXPECT_TRUE(s.drums.readDrumFile(part, s.song)) << part.title;
    }

    // The user's next change is saved over the cut file: its bytes are kept beside it.
    const fs::path file = s.parts() / "Beat 2.drums";
    const std::string cut = testsupport::drumFileCuts(readFile(file))[3].bytes;
    writeFile(file, cut);
    twice.swing = 20;
    s.drums.saveDrumPart(twice, {}, chained, s.song);
    EXPECT_EQ(readFile(s.parts() / "Beat 2.drums.damaged"), cut);
    EXPECT_EQ(s.drums.readDrumFile(chained, s.song)->machine.swing, 20);
}

// The text up to the end of the first line that begins with `mark`, or `more` bytes into
// the mark when given.
std::string cutAt(const std::string& text, const std::string& mark,
                  std::optional<std::size_t> more = std::nullopt) {
    const auto at = text.find(mark);
    EXPECT_NE(at, std::string::npos) << mark;
    return text.substr(0, more ? at + *more : text.find('\n', at) + 1);
}

// A cut at a line break or inside a number can leave what reads as a whole drum file of
// as many bars as its record, though its MIDI file holds notes it lost. It reads as what is
// left, saying that it differs; the first save keeps both files as they were in Recently
// Deleted, once (nothing beside the part), restorable as a part of notes of their own with
// no grid, every saved note in it; the next save keeps nothing more.
TEST(DrumParts, ACutWhoseMIDIFileHoldsNotesItLostReadsAndTheFirstSaveKeepsThem) {
    DrumSong s;
    const InstrumentPart starter = s.drums.createDrumPart(s.song, false, 1);
    const InstrumentPart drummer = s.drums.createDrumPart(s.song, true, 4242);
    const InstrumentPart chained = [&] {
        const InstrumentPart made = s.drums.createDrumPart(s.song, false, 1);
        DrumMachine twice = DrumMachine::starter();
        twice.chain = {"A", "A"};
        s.drums.saveDrumPart(twice, {}, made, s.song);
        return *partTitled(s.meta(), made.title);
    }();
    const auto complexity = [](const std::string& text) {
        const std::string key = "Complexity: ";
        const auto value = text.find(key) + key.size();
        EXPECT_GT(text.find('\n', value) - value, 1u) << "a number of two digits";
        return cutAt(text, key, key.size() + 1);
    };
    struct Cut {
        InstrumentPart part;
        std::string what;
        std::function<std::string(const std::string&)> cut;
    };
    const std::vector<Cut> cuts{
        {starter, "right after its pattern header",
         [](const std::string& t) { return cutAt(t, "[A] 1 bar"); }},
        {chained, "after its Kick row", [](const std::string& t) { return cutAt(t, "Kick"); }},
        {drummer, "after its Drummer line",
         [](const std::string& t) { return cutAt(t, "Drummer: Rock"); }},
        {drummer, "inside its seed", [](const std::string& t) { return cutAt(t, "Seed: 42", 8); }},
        {drummer, "inside its complexity", complexity},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.part.title + ", cut " + c.what);
        const fs::path file = *DrumParts::drumFileURL(c.part, s.song);
        const std::string whole = readFile(file);
        const std::string cut = c.cut(whole);
        ASSERT_TRUE(DrumFile::parseWhole(cut, c.part.bars)) << "whole by its record alone";
        const fs::path midi = s.parts() / c.part.file;
        const std::string notes = readFile(midi);
        writeFile(file, cut);
        bool differs = false;
        const auto read = s.drums.readDrumFile(c.part, s.song, &differs);
        ASSERT_TRUE(read);
        EXPECT_TRUE(differs);
        EXPECT_EQ(read->machine, DrumFile::parse(cut).machine);

        const auto savedNotes = s.songParts.readPartNotes(c.part, s.song);
        for (int save = 0; save < 2; ++save) {
            DrumMachine changed = read->machine;
            changed.swing = 10 + save;
            const auto kept = s.drums.saveDrumPart(changed, read->unknownLines, c.part, s.song);
            EXPECT_EQ(kept.has_value(), save == 0) << save;
            EXPECT_TRUE(!kept || kept->notes) << save;
        }
        EXPECT_TRUE(LibraryDocument::damagedCopies(file).empty()) << "kept once";
        RecentlyDeleted deleted(s.library);
        const auto items = deleted.recentlyDeleted();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, c.part.title + " \u2013 saved notes");
        const fs::path back = deleted.restore(items[0]);
        EXPECT_EQ(readFile(back), notes);
        const fs::path drumCopy = back.parent_path() / (back.stem().string() + ".drums.damaged");
        EXPECT_EQ(readFile(drumCopy), cut);
        const auto restored = partTitled(s.meta(), c.part.title + " \u2013 saved notes");
        ASSERT_TRUE(restored);
        EXPECT_FALSE(s.drums.readDrumFile(*restored, s.song)) << "no grid";
        EXPECT_EQ(s.songParts.readPartNotes(*restored, s.song), savedNotes);

        SongMeta meta = s.meta();
        std::erase_if(meta.parts,
                      [&](const InstrumentPart& p) { return p.file == back.filename(); });
        s.setMeta(meta);
        fs::remove(back);
        fs::remove(drumCopy);
        writeFile(file, whole);
        writeFile(midi, notes);
        bool wholeDiffers = true;
        EXPECT_TRUE(s.drums.readDrumFile(c.part, s.song, &wholeDiffers));
        EXPECT_FALSE(wholeDiffers);
    }
}

// A file edited by hand that plays all its MIDI file holds, and more, reads; its bytes are
// kept before the first save writes over them, once. Cadrillo's own files keep nothing.
TEST(DrumParts, AHandEditThatLosesNoNoteReadsAndIsKeptBeforeTheFirstSave) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    const fs::path file = s.parts() / "Beat 1.drums";
    DrumMachine m = DrumMachine::starter();
    m.swing = 10;
    s.drums.saveDrumPart(m, {}, beat, s.song);
    EXPECT_FALSE(fs::exists(s.parts() / "Beat 1.drums.damaged")) << "its own file";

    std::string text = readFile(file);
    const std::string crash = "Crash       ----------------\n";
    ASSERT_NE(text.find(crash), std::string::npos);
    const std::string edited =
        text.replace(text.find(crash), crash.size(), "crash  x--- ---- ---- ----\n");
    writeFile(file, edited);
    const auto read = s.drums.readDrumFile(beat, s.song);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->machine.step("A", DrumVoice::crash, 0), DrumStep::on);
    for (const std::int64_t swing : {20, 30}) {
        DrumMachine changed = read->machine;
        changed.swing = swing;
        s.drums.saveDrumPart(changed, {}, beat, s.song);
    }
    // It plays more than its MIDI file holds: its bytes are kept with the saved notes in
    // Recently Deleted, and not a second time beside the part.
    EXPECT_TRUE(LibraryDocument::damagedCopies(file).empty());
    const auto items = RecentlyDeleted(s.library).recentlyDeleted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(readFile(items[0].wrapper / "Beat 1.drums.damaged"), edited);

    // A hand edit that plays what its MIDI file holds is kept beside the part, once.
    std::string spaced = readFile(file);
    const std::string kick = "Kick        ";
    ASSERT_NE(spaced.find(kick), std::string::npos);
    spaced.replace(spaced.find(kick), kick.size(), "kick  ");
    writeFile(file, spaced);
    for (const std::int64_t swing : {40, 50}) {
        DrumMachine changed = read->machine;
        changed.swing = swing;
        s.drums.saveDrumPart(changed, {}, beat, s.song);
    }
    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums.damaged"), spaced);
    EXPECT_EQ(LibraryDocument::damagedCopies(file).size(), 1u);
    EXPECT_EQ(RecentlyDeleted(s.library).recentlyDeleted().size(), 1u);
}

// Every session that finds the beat's MIDI file touched elsewhere keeps those notes once, in
// Recently Deleted, with no copy left beside the part; restored, the entries are parts of
// notes told apart by their titles, none of them a grid.
TEST(DrumParts, SavedNotesOfEachSessionAreKeptOnceAndTheirRestoresAreToldApart) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    const fs::path file = s.parts() / "Beat 1.drums";
    for (const int velocity : {100, 110}) {
        std::vector<PartNote> touched = s.songParts.readPartNotes(beat, s.song);
        for (PartNote& note : touched)
            note.velocity = static_cast<std::uint8_t>(velocity);
        s.songParts.savePartNotes(touched, std::nullopt, beat, s.song);
        const auto read = s.drums.readDrumFile(beat, s.song);
        ASSERT_TRUE(read);
        DrumMachine changed = read->machine;
        changed.swing = velocity - 90;
        const auto kept = s.drums.saveDrumPart(changed, read->unknownLines, beat, s.song);
        ASSERT_TRUE(kept) << velocity;
        EXPECT_TRUE(kept->notes);
        EXPECT_EQ(kept->title, "Beat 1 \u2013 saved notes");
    }
    EXPECT_TRUE(LibraryDocument::damagedCopies(file).empty()) << "no second copy";

    RecentlyDeleted deleted(s.library);
    for (const DeletedItem& item : deleted.recentlyDeleted())
        deleted.restore(item);
    std::multiset<std::uint8_t> velocities;
    std::vector<std::string> titles;
    for (const InstrumentPart& part : s.meta().parts) {
        titles.push_back(part.title);
        if (part.id == beat.id) continue;
        EXPECT_FALSE(s.drums.readDrumFile(part, s.song)) << part.title;
        const auto notes = s.songParts.readPartNotes(part, s.song);
        ASSERT_FALSE(notes.empty());
        velocities.insert(notes.front().velocity);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Beat 1", "Beat 1 \u2013 saved notes",
                                                "Beat 1 \u2013 saved notes 2"}));
    EXPECT_EQ(velocities, (std::multiset<std::uint8_t>{100, 110}));
    EXPECT_TRUE(deleted.recentlyDeleted().empty());
}

// Hostile lines are read in time proportional to them. A chain longer than a record can
// hold is a damaged file; a row far longer than its pattern reads, and the first save
// writes files that read back, the long row kept beside them.
TEST(DrumParts, AHostileLineIsReadInItsOwnTimeAndNothingUnreadableIsWritten) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    const fs::path file = s.parts() / "Beat 1.drums";
    const std::string whole = readFile(file);
    writeFile(file, testsupport::withMillionEntryChain(whole));
    EXPECT_THROW(s.drums.readDrumFile(beat, s.song), LibraryError);

    writeFile(file, testsupport::withLongKickRow(whole));
    const auto read = s.drums.readDrumFile(beat, s.song);
    ASSERT_TRUE(read);
    EXPECT_GT(read->machine.pattern("A")->rows.at(DrumVoice::kick).size(), 2'000'000u);
    const std::string midi = readFile(s.parts() / beat.file);
    s.drums.saveDrumPart(read->machine, read->unknownLines, beat, s.song);
    EXPECT_EQ(readFile(file), whole);
    EXPECT_EQ(readFile(s.parts() / beat.file), midi);
    EXPECT_TRUE(s.drums.readDrumFile(beat, s.song));
    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums.damaged").size(),
              whole.size() + (std::size_t{2} << 20));
}

// The steps a change replaces are kept in Recently Deleted as the part's files were; put
// back, they are a part of their own beside the changed one, byte for byte.
TEST(DrumParts, ABeatKeptInRecentlyDeletedComesBackBesideThePartByteForByte) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    DrumMachine steps = DrumMachine::starter();
    steps.setStep("A", DrumVoice::cowbell, 6, DrumStep::accent, fourFour);
    s.drums.saveDrumPart(steps, {"# by hand"}, beat, s.song);
    const std::string drumBytes = readFile(s.parts() / "Beat 1.drums");
    const std::string midiBytes = readFile(s.parts() / "Beat 1.mid");

    s.drums.keepInRecentlyDeleted(beat, s.song);
    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums"), drumBytes) << "copied, not moved";
    steps.useDrummer("A", 9);
    s.drums.saveDrumPart(steps, {}, beat, s.song);
    const std::string drummer = readFile(s.parts() / "Beat 1.drums");

    RecentlyDeleted deleted(s.library);
    const auto items = deleted.recentlyDeleted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Beat 1");
    ASSERT_TRUE(items[0].part);
    EXPECT_NE(items[0].part->id, beat.id);
    const fs::path restored = deleted.restore(items[0]);
    EXPECT_EQ(restored, s.parts() / "Beat 1 2.mid");
    EXPECT_EQ(readFile(s.parts() / "Beat 1 2.drums"), drumBytes);
    EXPECT_EQ(readFile(restored), midiBytes);
    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums"), drummer) << "the part's own file stays";

    const SongMeta song = s.meta();
    ASSERT_EQ(song.parts.size(), 2u);
    const InstrumentPart& back = song.parts[1];
    EXPECT_EQ(back.title, "Beat 1 2") << "told apart from the part it was kept from";
    EXPECT_EQ(back.file, "Beat 1 2.mid");
    const auto read = s.drums.readDrumFile(back, s.song);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->machine.step("A", DrumVoice::cowbell, 6), DrumStep::accent);
    EXPECT_EQ(read->unknownLines, std::vector<std::string>{"# by hand"});
}

// Holding more than the record is no damage: a chain made longer by hand reads whole.
TEST(DrumParts, AHandMadeChainLongerThanTheRecordReadsWhole) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    DrumMachine longer = DrumMachine::starter();
    longer.chain = {"A", "A", "A"};
    writeFile(s.parts() / "Beat 1.drums", DrumFile::write(longer, {"# three times"}, fourFour));
    const auto read = s.drums.readDrumFile(beat, s.song);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->machine, longer);
    EXPECT_EQ(partTitled(s.meta(), "Beat 1")->bars, 1) << "reading writes no record";
}

// The record's bars never say more than the drum file holds, even when a save stops between
// the two writes: a shorter machine's bars are recorded before its drum file is written.
TEST(DrumParts, ASaveThatCantWriteTheRecordLeavesTheDrumFileReadable) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    DrumMachine m = DrumMachine::starter();
    m.chain = {"A", "A", "A"};
    s.drums.saveDrumPart(m, {}, beat, s.song);
    const InstrumentPart three = *partTitled(s.meta(), "Beat 1");
    ASSERT_EQ(three.bars, 3);
    const std::string before = readFile(s.parts() / "Beat 1.drums");

    // Root writes anywhere, so the save runs as nobody, who may change neither "song.json"
    // nor the song folder it would be replaced in; the "parts" folder stays writable.
    testsupport::handOverToNobody(s.dir.path());
    fs::permissions(s.song / "song.json", fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(s.song, fs::perms::owner_read | fs::perms::owner_exec);
    const int outcome = testsupport::asNobody([&] {
        m.chain = {"A"};
        try {
            s.drums.saveDrumPart(m, {}, three, s.song);
        } catch (...) {
            return 0;
        }
        return 1;
    });
    fs::permissions(s.song, fs::perms::owner_all);
    EXPECT_EQ(outcome, 0) << "1: the record was written";
    EXPECT_EQ(partTitled(s.meta(), "Beat 1")->bars, 3);
    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums"), before);
    EXPECT_TRUE(s.drums.readDrumFile(three, s.song));
}

// A save whose MIDI file can't be written puts the drum file back as it was: a drum file
// ahead of its MIDI file would read as one that lost notes, and the beat would stay shut.
TEST(DrumParts, ASaveThatCantWriteTheMIDIFileLeavesTheBeatAsItWas) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, false, 1);
    s.drums.saveDrumPart(DrumMachine::starter(), {}, beat, s.song);
    const InstrumentPart stored = *partTitled(s.meta(), "Beat 1");
    const fs::path midi = s.parts() / stored.file;
    const std::string before = readFile(s.parts() / "Beat 1.drums");
    // Nothing can replace a folder that holds something.
    fs::remove(midi);
    fs::create_directories(midi / "in the way");

    DrumMachine fewer = DrumMachine::starter();
    auto& kick = fewer.patterns.front().rows.begin()->second;
    kick.assign(kick.size(), DrumStep::off);
    EXPECT_ANY_THROW(s.drums.saveDrumPart(fewer, {}, stored, s.song));
    EXPECT_EQ(readFile(s.parts() / "Beat 1.drums"), before);
}

// A pattern name holding "@" comes only from a file edited elsewhere. Each save reads the
// file first, as the drum page does: the region keeps its bar, and the file does not grow.
TEST(DrumParts, APatternNameHoldingAtKeepsItsRegionSaveAfterSave) {
    DrumSong s;
    const InstrumentPart beat = s.drums.createDrumPart(s.song, true, 5);
    const fs::path file = s.parts() / "Beat 1.drums";
    std::string text = readFile(file);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"[A] ", "[Verse@2] "},
                                   {"Regions: A@1\n", "Regions: Verse@2@5\n"}}) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    }
    // Both files, as the program that moved the region wrote them.
    writeFile(file, text);
    s.songParts.savePartNotes(DrumFile::parse(text).machine.notes(fourFour), std::nullopt, beat,
                              s.song);

    std::vector<std::string> saves;
    for (int save = 1; save <= 3; ++save) {
        const InstrumentPart record = *partTitled(s.meta(), "Beat 1");
        const auto read = s.drums.readDrumFile(record, s.song);
        ASSERT_TRUE(read) << save;
        EXPECT_EQ(read->machine.regions, (std::vector<DrumRegion>{{"Verse@2", 4}})) << save;
        s.drums.saveDrumPart(read->machine, read->unknownLines, record, s.song);
        saves.push_back(readFile(file));
    }
    EXPECT_EQ(saves[0], text);
    EXPECT_EQ(saves[1], saves[0]);
    EXPECT_EQ(saves[2], saves[0]);
    EXPECT_EQ(partTitled(s.meta(), "Beat 1")->bars, 12);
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
