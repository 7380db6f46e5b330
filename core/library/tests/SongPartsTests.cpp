/*
 * Checks how the instrument parts of a song are kept on disk: a MIDI file for the sounding notes
 * and controller events, a hidden JSON sidecar for muted notes and quantise offsets, and a record
 * in the song's metadata. Many tests create a part through SongParts, save notes to it and then
 * look at both what SongParts reads back and the raw files. Others damage, misname or delete files
 * and check that a refused step leaves everything as it was. Two tests act as another user and
 * have to be started as root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <tuple>

#include "core/library/DeletionRecord.h"
#include "core/library/LibraryError.h"
#include "core/library/ScoreFile.h"
#include "core/library/SongParts.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/MIDIFile.h"
#include "core/testing/Mido.h"
#include "core/testing/OtherUser.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::entryCount;
using testsupport::SongLibrary;

namespace {

// Start and length are in quarter notes. Velocity and quantise offset keep the defaults of
// PartNote, and some expectations rest on that, such as the velocity of 100 in the mido dump.
PartNote note(std::uint8_t pitch, double start, double length = 1, bool muted = false) {
    PartNote n;
    n.pitch = pitch;
    n.start = QuarterNotes(start);
    n.length = QuarterNotes(length);
    n.muted = muted;
    return n;
}

// Encodes the file without going through SongParts, so a test can plant a valid MIDI file, or
// compare against one, independently of the save it is checking.
std::string midiWithOneNote() {
    MIDIFile file(960, QuarterTempo(120.0), TimeSignature{},
                  {MIDIFile::Track{"x", 0, 0, {note(60, 0)}, {}}});
    const auto bytes = file.encoded();
    return std::string(bytes.begin(), bytes.end());
}

// With the error code overloads a folder that does not exist gives an empty list instead of
// throwing, which is the state before anything was deleted.
std::vector<fs::path> wrappers(const SongLibrary& s) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(s.recentlyDeleted(), ec), end; !ec && it != end;
         it.increment(ec))
        out.push_back(it->path());
    return out;
}

}  // namespace

TEST(NextPartTitle, CountsOnlyTitlesOfPartAndANumber) {
    auto parts = [](std::vector<std::string> titles) {
        std::vector<InstrumentPart> out;
        for (auto& t : titles)
            out.emplace_back(UUID::random(), t, t + ".mid");
        return out;
    };
    // In the second case only "Part 2" counts, since the others differ in case or have something
    // after the number, so 3 comes next. Gaps are not filled: 1 and 3 give 4. Extra spaces and a
    // sign are accepted, and a negative number counts as it is, so -4 gives -3. Twenty nines are
    // too large and are ignored. The last case must step past both titles without wrapping at the
    // signed 64-bit limit.
    const struct {
        std::vector<std::string> titles;
        std::string next;
    } cases[] = {
        {{}, "Part 1"},
        {{"Part 2", "part 7", "Part 3a", "Part 5 extra"}, "Part 3"},
        {{"Part 1", "Part 3"}, "Part 4"},
        {{"  Part   +6 "}, "Part 7"},
        {{"Part -4"}, "Part -3"},
        {{"Part 99999999999999999999"}, "Part 1"},
        {{"Part 9223372036854775807", "Part 9223372036854775808"}, "Part 9223372036854775809"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextPartTitle(parts(c.titles)), c.next);
}

TEST(SongParts, CreatesPartsUnderFreeNamesWithTheSongsTempo) {
    SongLibrary s;
    SongMeta meta = s.meta();
    meta.bpm = MeterBPM(120);
    meta.timeSignature = TimeSignature{6, 8};
    s.setMeta(meta);
    // The placeholder reserves "Bass.mid", so the part's file becomes "Bass 2.mid" while its title
    // stays "Bass".
    writeFile(s.parts() / ".Bass.mid.icloud", "");

    const InstrumentPart bass =
        SongParts(s.library).createPart("Bass", InstrumentPreset::bass, s.song);
    EXPECT_EQ(bass.file, "Bass 2.mid");
    EXPECT_EQ(bass.title, "Bass");
    const InstrumentPart untitled =
        SongParts(s.library).createPart(std::nullopt, InstrumentPreset::organ, s.song);
    EXPECT_EQ(untitled.title, "Part 1");
    EXPECT_EQ(untitled.file, "Part 1.mid");

    EXPECT_EQ(s.meta().parts, (std::vector<InstrumentPart>{bass, untitled}));
    const MIDIFile midi = MIDIFile::parse(readFile(s.parts() / "Bass 2.mid"));
    EXPECT_TRUE(midi.tracks.empty());
    ASSERT_TRUE(midi.quarterBPM);
    // In 6/8 the song's tempo counts eighths, so 120 of them a minute make 60 quarter notes a
    // minute, and MIDI tempo is based on quarters.
    EXPECT_NEAR(midi.quarterBPM->value(), 60.0, 0.01);
    EXPECT_EQ(midi.timeSignature, (TimeSignature{6, 8}));

    // The placeholder is not among the names, and a song folder that does not exist gives no names
    // instead of an error. The set keeps the check independent of the order in which they come.
    const auto names = SongParts::partFileNames(s.song);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"Bass 2.mid", "Part 1.mid"}));
    EXPECT_TRUE(SongParts::partFileNames(s.song / "missing").empty());
}

TEST(SongParts, SavesAndReadsNotesWithOffsetsMutedNotesAndControllers) {
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Keys", InstrumentPreset::standardKit, s.song);
    // Not on a tick: at 960 ticks a quarter this start is tick 960.0096. It is stored as tick 960
    // and so reads back as exactly 1.0.
    PartNote late = note(64, 1.00001);
    late.quantizeOffset = QuarterNotes(0.25);
    const std::vector<ControllerEvent> events{{ControllerKind::cc(64), QuarterNotes(2.0), 127}};
    SongParts(s.library).savePartNotes({note(67, 3), late, note(50, 0.5, 2, true)}, events, part,
                                       s.song);

    const MIDIFile midi = MIDIFile::parse(readFile(s.parts() / part.file));
    ASSERT_EQ(midi.tracks.size(), 1u);
    // Channel 9, counted from zero, is the General MIDI drum channel. A kit goes there and gets no
    // program, unlike a melodic instrument.
    EXPECT_EQ(midi.tracks[0].channel, 9);
    EXPECT_FALSE(midi.tracks[0].program);
    EXPECT_EQ(midi.tracks[0].name, "Keys");
    // Three notes were saved, but the muted one is kept in the sidecar, so a player that knows
    // only MIDI does not sound it.
    EXPECT_EQ(midi.tracks[0].notes.size(), 2u);

    PartNote storedLate = note(64, 1.0);
    storedLate.quantizeOffset = QuarterNotes(0.25);
    // The notes went in as 67, 64, 50 and come back by start time, with the muted note from the
    // sidecar merged into its place.
    const std::vector<PartNote> expected{note(50, 0.5, 2, true), storedLate, note(67, 3)};
    EXPECT_EQ(SongParts(s.library).readPartNotes(part, s.song), expected);

    // Without events the stored ones stay; the sidecar is not rewritten for the same notes.
    const fs::path sidecar = s.parts() / PartExtras::fileName(part.file);
    // The added newline changes the bytes but not what the JSON says, so it survives only if the
    // save leaves the file alone.
    const std::string sameButReformatted = readFile(sidecar) + "\n";
    writeFile(sidecar, sameButReformatted);
    SongParts(s.library).savePartNotes(expected, std::nullopt, part, s.song);
    EXPECT_EQ(SongParts(s.library).readPartMIDI(part, s.song), events);
    EXPECT_EQ(readFile(sidecar), sameButReformatted);

    // An empty list removes the events; no muted notes or offsets left removes the sidecar.
    SongParts(s.library).savePartNotes({note(67, 3)}, std::vector<ControllerEvent>{}, part, s.song);
    EXPECT_TRUE(SongParts(s.library).readPartMIDI(part, s.song).empty());
    EXPECT_FALSE(fs::exists(sidecar));
}

// A MIDI note-off names a channel and a pitch but not which note it ends. Two sounding notes of
// one pitch on one track are therefore ambiguous, and the save has to spread some of them over
// more tracks to get every length and velocity back.
TEST(SongParts, OverlappingNotesOfOnePitchReadBackUnchanged) {
    auto at = [](double start, double length, int velocity) {
        PartNote n = note(60, start, length);
        n.velocity = static_cast<std::uint8_t>(velocity);
        return n;
    };
    // The expected track counts follow from pairing the earliest note-on with the first note-off.
    // "staggered" runs 0 to 2 and 1 to 3, which that pairing gets right on one track. "inside"
    // runs 0 to 4 and 1 to 2, which it would turn into 0 to 2 and 1 to 4, so the inner note needs
    // a second track. In "two inside one" the inner notes, 1 to 2 and 4 to 6, don't overlap and
    // share that second track.
    const struct {
        const char* shape;
        std::vector<PartNote> notes;
        std::size_t tracks;
    } cases[] = {
        {"inside", {at(0, 4, 100), at(1, 1, 50)}, 2},
        {"inside, listed inner first", {at(1, 1, 50), at(0, 4, 100)}, 2},
        {"staggered", {at(0, 2, 100), at(1, 2, 50)}, 1},
        {"same start", {at(0, 4, 100), at(0, 1, 50)}, 1},
        {"same end", {at(0, 4, 100), at(2, 2, 50)}, 1},
        {"three deep", {at(0, 8, 100), at(1, 6, 70), at(2, 1, 40)}, 3},
        {"two inside one", {at(0, 8, 100), at(1, 1, 70), at(4, 2, 40)}, 2},
        {"end meets start", {at(0, 1, 100), at(1, 1, 50)}, 1},
    };
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Keys", InstrumentPreset::grandPiano, s.song);
    // Makes the saved and the read list comparable: the file holds nothing finer than a tick, and
    // the notes may come back in another order than given. Pitch is left out of the order because
    // the notes here all have pitch 60.
    auto sorted = [](std::vector<PartNote> notes) {
        for (auto& n : notes)
            n = n.roundedToTicks();
        std::sort(notes.begin(), notes.end(), [](const PartNote& a, const PartNote& b) {
            return std::tie(a.start, a.length, a.velocity) <
                   std::tie(b.start, b.length, b.velocity);
        });
        return notes;
    };
    // The cases save into the same part, so each save also has to drop the tracks of the one
    // before, for instance when "two inside one" needs two after "three deep" used three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        SongParts(s.library).savePartNotes(c.notes, std::nullopt, part, s.song);
        EXPECT_EQ(sorted(SongParts(s.library).readPartNotes(part, s.song)), sorted(c.notes));
        const MIDIFile midi = MIDIFile::parse(readFile(s.parts() / part.file));
        EXPECT_EQ(midi.tracks.size(), c.tracks);
        // The extra tracks must carry the same name, channel and program, or the spread notes
        // would sound as a different instrument.
        for (const auto& track : midi.tracks) {
            EXPECT_EQ(track.name, "Keys");
            EXPECT_EQ(track.channel, midi.tracks.front().channel);
            EXPECT_EQ(track.program, midi.tracks.front().program);
        }
    }
}

TEST(SongParts, AMutedExactCopyOfASoundingNoteReadsBackBesideIt) {
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Keys", InstrumentPreset::grandPiano, s.song);
    // Compared below without sorting, so this is also the order expected back: at one start and
    // pitch the sounding note comes before its muted copy. The last note is longer than the
    // sounding 64, so it is not an exact copy but still has to stay apart from it.
    const std::vector<PartNote> notes{note(60, 0, 2), note(60, 0, 2, true), note(64, 1),
                                      note(64, 1, 1, true), note(64, 1, 2, true)};
    SongParts(s.library).savePartNotes(notes, std::nullopt, part, s.song);
    EXPECT_EQ(SongParts(s.library).readPartNotes(part, s.song), notes);

    // An independent reader finds the sounding ones alone in the MIDI file.
    const JSONValue dump = testsupport::midoDump(s.parts() / part.file);
    std::vector<std::vector<long>> sounding;
    for (const auto& track : *dump.find("tracks")->asArray())
        for (const auto& n : *track.find("notes")->asArray()) {
            // JSON numbers arrive as floating point; rounding them to whole numbers allows an
            // exact comparison.
            std::vector<long> fields;
            for (const auto& field : *n.asArray())
                fields.push_back(std::lround(*field.asNumber()));
            sounding.push_back(fields);
        }
    std::sort(sounding.begin(), sounding.end());
    // The third and fourth numbers are start and end ticks at 960 a quarter: pitch 64 starts at
    // quarter 1, tick 960, and ends one quarter later at 1920. None of the three muted notes is
    // here.
    EXPECT_EQ(sounding,
              (std::vector<std::vector<long>>{{0, 60, 0, 1920, 100}, {0, 64, 960, 1920, 100}}));
}

TEST(SongParts, AMIDIFileBeyondTheBoundIsRefusedAndKept) {
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Keys", InstrumentPreset::grandPiano, s.song);
    const fs::path file = s.parts() / part.file;
    // A readable file whose trailing bytes the reader would skip.
    writeFile(file, midiWithOneNote());
    // One byte above the bound. The note data in front is still valid, so nothing but the size can
    // cause the refusal.
    fs::resize_file(file, SongParts::maxMIDIFileSize + 1);

    const LibraryError refusal = LibraryError::tooLarge(part.file);
    // Expects exactly this error from the step, then looks at the file size, because a save that
    // went through would have replaced the file with a much smaller one.
    auto expectRefused = [&](const std::function<void()>& step) {
        try {
            step();
            ADD_FAILURE() << "not refused";
        } catch (const LibraryError& e) {
            EXPECT_EQ(e, refusal);
        }
        EXPECT_EQ(fs::file_size(file), SongParts::maxMIDIFileSize + 1);
    };
    SongParts parts(s.library);
    expectRefused([&] { parts.readPartNotes(part, s.song); });
    expectRefused([&] { parts.readPartMIDI(part, s.song); });
    expectRefused([&] { parts.savePartNotes({note(60, 0)}, std::nullopt, part, s.song); });
    // With a list of events given, the stored ones need not be carried over, yet the save is
    // refused all the same.
    expectRefused(
        [&] { parts.savePartNotes({note(60, 0)}, std::vector<ControllerEvent>{}, part, s.song); });
    // The size alone would not show changed contents, so the first bytes are compared with the
    // file that was planted.
    std::string start(midiWithOneNote().size(), '\0');
    std::ifstream(file, std::ios::binary).read(start.data(), std::ssize(start));
    EXPECT_EQ(start, midiWithOneNote());
}

TEST(SongParts, AnUndecodableSidecarIsKeptAsDamagedAndTheSaveGoesOn) {
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Lead", InstrumentPreset::synthLead, s.song);
    const fs::path sidecar = s.parts() / PartExtras::fileName(part.file);
    writeFile(sidecar, "{ not json");
    // Takes the name under which a damaged sidecar is normally kept. The save has to pick a
    // numbered name then, since overwriting would lose the older copy.
    writeFile(s.parts() / PartExtras::damagedFileName(part.file), "older damage");

    SongParts(s.library).savePartNotes({note(60, 0, 1, true)}, std::nullopt, part, s.song);

    EXPECT_EQ(readFile(s.parts() / (PartExtras::damagedFileName(part.file) + " 2")), "{ not json");
    EXPECT_EQ(readFile(s.parts() / PartExtras::damagedFileName(part.file)), "older damage");
    EXPECT_EQ(SongParts(s.library).readPartNotes(part, s.song),
              (std::vector<PartNote>{note(60, 0, 1, true)}));

    // A sidecar that cannot be read at all (here a folder) fails the save and stays.
    fs::remove(sidecar);
    fs::create_directory(sidecar);
    EXPECT_ANY_THROW(
        SongParts(s.library).savePartNotes({note(61, 0, 1, true)}, std::nullopt, part, s.song));
    EXPECT_TRUE(fs::is_directory(sidecar));
}

// A part of eight notes, one of them muted, whose MIDI file or sidecar is then emptied,
// garbled or made unreadable, saved with one sounding and one muted note. A save that
// can't read what it needs fails with every file as it was; one that can keeps the bytes
// it replaces beside the new sidecar.
TEST(SongParts, ASaveReadsAllItNeedsBeforeItWritesAnything) {
    const std::function<void(const fs::path&)> empty = [](const fs::path& f) { writeFile(f, ""); };
    const std::function<void(const fs::path&)> garbled = [](const fs::path& f) {
        writeFile(f, "MThd { not json");
    };
    const std::function<void(const fs::path&)> unreadable = [](const fs::path& f) {
        fs::permissions(f, fs::perms::none);
    };
    const std::function<void(const fs::path&)> folder = [](const fs::path& f) {
        fs::remove(f);
        fs::create_directory(f);
    };
    // A sidecar that can be read but not decoded is set aside and the save goes on; one whose
    // bytes can't be read can't be set aside, so the save must fail. A MIDI file that doesn't
    // parse fails it too, even when its bytes are readable: the events are passed as std::nullopt,
    // so the stored ones have to be taken over from that file.
    const struct {
        const char* name;
        bool sidecar;  // else the MIDI file
        std::function<void(const fs::path&)> damage;
        bool saved;
    } cases[] = {
        {"empty sidecar", true, empty, true},
        {"garbled sidecar", true, garbled, true},
        {"unreadable sidecar", true, unreadable, false},
        {"a folder for the sidecar", true, folder, false},
        {"empty MIDI file", false, empty, false},
        {"garbled MIDI file", false, garbled, false},
        {"unreadable MIDI file", false, unreadable, false},
    };
    ASSERT_EQ(::geteuid(), 0u) << "needs root to act as another user";
    const std::vector<PartNote> saved{note(60, 0), note(62, 1, 1, true)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SongLibrary s;
        const InstrumentPart part =
            SongParts(s.library).createPart("Keys", InstrumentPreset::grandPiano, s.song);
        std::vector<PartNote> eight;
        // Pitches 60 to 67 at quarters 0 to 7. The last is muted, so the MIDI file holds seven
        // notes and there is a sidecar to damage.
        for (int i = 0; i < 8; ++i)
            eight.push_back(note(static_cast<std::uint8_t>(60 + i), i, 1, i == 7));
        SongParts(s.library).savePartNotes(eight, std::nullopt, part, s.song);
        const fs::path damaged =
            s.parts() / (c.sidecar ? PartExtras::fileName(part.file) : part.file);
        const std::string before = readFile(damaged);
        c.damage(damaged);
        // Taken after the damage: a refused save must leave exactly these bytes, and an accepted
        // one must keep the damaged sidecar among them.
        const auto kept = testsupport::folderContents(s.parts());

        // As an ordinary user, to whom a file without read permission is unreadable.
        testsupport::handOverToNobody(s.dir.path());
        const int outcome = testsupport::asNobody([&] {
            SongParts(s.library).savePartNotes(saved, std::nullopt, part, s.song);
            return 0;
        });
        if (!c.saved) {
            // The step itself returns nothing but 0, so 126 stands for a save that threw.
            EXPECT_EQ(outcome, 126) << "refused";
            EXPECT_EQ(testsupport::folderContents(s.parts()), kept) << "every file as it was";
            continue;
        }
        ASSERT_EQ(outcome, 0);
        EXPECT_EQ(SongParts(s.library).readPartNotes(part, s.song), saved);
        EXPECT_EQ(readFile(s.parts() / PartExtras::damagedFileName(part.file)),
                  kept.at(PartExtras::fileName(part.file)))
            << "what the sidecar held is kept beside it";
        // Makes sure the damage really changed the sidecar; otherwise the check above could pass
        // with an ordinary one.
        EXPECT_NE(before, kept.at(PartExtras::fileName(part.file)));
    }
}

TEST(SongParts, StoredNamesThatLeaveTheFolderCountAsMissing) {
    for (const std::string name : {"../../x.mid", "..", "", "a/b", "../Demo.cwso/parts/y.mid"}) {
        SCOPED_TRACE(name);
        SongLibrary s;
        // What the names would reach if they were joined.
        const std::string outside = midiWithOneNote();
        writeFile(s.library.root() / "x.mid", outside);
        writeFile(s.parts() / "a" / "b", outside);
        writeFile(s.parts() / "y.mid", outside);
        // Written straight into the song's metadata, because createPart chooses the file name
        // itself and would not produce such a record.
        InstrumentPart part(UUID::random(), "Odd", name);
        SongMeta meta = s.meta();
        meta.parts.push_back(part);
        s.setMeta(meta);

        // Reading treats such a name like a file that is not there and reports the usual system
        // error, so callers need no extra case. Writing, further down, names the real reason with
        // unsafeFileName.
        try {
            SongParts(s.library).readPartNotes(part, s.song);
            ADD_FAILURE() << "read a part file";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        }
        EXPECT_THROW(SongParts(s.library).readPartMIDI(part, s.song), fs::filesystem_error);
        // Extras are optional, so a name that leads nowhere gives the defaults here, not an error.
        EXPECT_EQ(SongParts(s.library).readPartExtras(part, s.song), PartExtras{});
        EXPECT_FALSE(ScoreFile::url(part, s.song));
        try {
            SongParts(s.library).savePartNotes({note(70, 0, 1, true)}, std::nullopt, part, s.song);
            ADD_FAILURE() << "wrote a part file";
        } catch (const LibraryError& e) {
            EXPECT_EQ(e.kind(), LibraryError::Kind::unsafeFileName);
        }
        EXPECT_THROW(SongParts(s.library).updatePartExtras(
                         part, s.song, [](PartExtras& x) { x.gate = GateTime::legato(); }),
                     LibraryError);

        // Deleting has to work even so, or the record could not be got rid of. Only the record
        // goes: no file belongs to it, so nothing is moved and no Recently Deleted folder appears.
        SongParts(s.library).deletePart(part, s.song);
        EXPECT_TRUE(s.meta().parts.empty());
        EXPECT_FALSE(fs::exists(s.recentlyDeleted()));
        EXPECT_EQ(readFile(s.library.root() / "x.mid"), outside);
        EXPECT_EQ(readFile(s.parts() / "a" / "b"), outside);
        EXPECT_EQ(entryCount(s.parts()), 2u);  // "a" and "y.mid", nothing added
    }
}

TEST(SongParts, DeletingAPartMovesItsFilesIntoOneWrapper) {
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Beat", InstrumentPreset::standardKit, s.song);
    const InstrumentPart other =
        SongParts(s.library).createPart("Keys", InstrumentPreset::organ, s.song);
    // The muted note makes the save write a sidecar, so that there is one to move along.
    SongParts(s.library).savePartNotes({note(36, 0, 1, true)}, std::nullopt, part, s.song);
    writeFile(s.parts() / "Beat.drums", "drums");
    writeFile(s.parts() / "Beat.score", "score");

    SongParts(s.library).deletePart(part, s.song);

    EXPECT_EQ(s.meta().parts, (std::vector<InstrumentPart>{other}));
    const auto ws = wrappers(s);
    ASSERT_EQ(ws.size(), 1u);
    for (const auto* name :
         {"Beat.mid", ".Beat.mid.cadrillo.json", "Beat.drums", "Beat.score", "deleted.json"})
        EXPECT_TRUE(fs::exists(ws[0] / name)) << name;
    EXPECT_EQ(SongParts::partFileNames(s.song), (std::vector<std::string>{"Keys.mid"}));
    const DeletionRecord record = DeletionRecord::decode(readFile(ws[0] / "deleted.json"));
    EXPECT_EQ(record.title, "Beat");
    EXPECT_EQ(record.itemName, "Beat.mid");
    EXPECT_EQ(record.originalParent, "Band.cwpr/Demo.cwso/parts");
    // The whole part is stored with the deletion, because its record is taken out of the song at
    // the same time.
    EXPECT_EQ(record.part, part);
    EXPECT_FALSE(record.tab);
}

TEST(SongParts, DeletingAPartWithoutItsMIDIFileMovesOnlyTheDrumFile) {
    SongLibrary s;
    // Recorded by hand instead of through createPart, so there is no MIDI file for it.
    InstrumentPart part(UUID::random(), "Beat", "Beat.mid");
    SongMeta meta = s.meta();
    meta.parts.push_back(part);
    s.setMeta(meta);
    writeFile(s.parts() / "Beat.drums", "drums");
    writeFile(s.parts() / ".Beat.mid.cadrillo.json", "{}");

    SongParts(s.library).deletePart(part, s.song);

    const auto ws = wrappers(s);
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_TRUE(fs::exists(ws[0] / "Beat.drums"));
    // Without its MIDI file the sidecar is not moved, and the deletion record holds no part,
    // unlike that of a complete deletion.
    EXPECT_TRUE(fs::exists(s.parts() / ".Beat.mid.cadrillo.json"));
    EXPECT_FALSE(DeletionRecord::decode(readFile(ws[0] / "deleted.json")).part);
    EXPECT_TRUE(s.meta().parts.empty());

    // Nothing on disk at all: only the record goes.
    meta = s.meta();
    meta.parts.push_back(part);
    s.setMeta(meta);
    fs::remove(s.parts() / ".Beat.mid.cadrillo.json");
    SongParts(s.library).deletePart(part, s.song);
    // Still the one wrapper from the first deletion: with no file to move, no new one is made.
    EXPECT_EQ(wrappers(s).size(), 1u);
    EXPECT_TRUE(s.meta().parts.empty());
}

TEST(SongParts, AFailedCompanionMoveMovesBackWhatMoved) {
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Beat", InstrumentPreset::standardKit, s.song);
    SongParts(s.library).savePartNotes({note(36, 0, 1, true)}, std::nullopt, part, s.song);
    writeFile(s.parts() / "Beat.drums", "drums");
    writeFile(s.parts() / "Beat.score", "score");
    // The deletion runs as nobody, who owns everything but the score settings file: in
    // a sticky folder only a file's owner may move it, so that move alone fails.
    ASSERT_EQ(::geteuid(), 0u) << "needs root to act as another user";
    // Has to come before the two changes of owner below, which it would otherwise undo.
    testsupport::handOverToNobody(s.dir.path());
    // The folder goes to root as well, because the owner of a sticky folder may move any file in
    // it, and then the move of the score file would succeed.
    ASSERT_EQ(::lchown(s.parts().c_str(), 0, 0), 0);
    ASSERT_EQ(::lchown((s.parts() / "Beat.score").c_str(), 0, 0), 0);
    // Full permissions let nobody move its own files out of a folder that it no longer owns; only
    // the sticky bit holds back the score file.
    fs::permissions(s.parts(), fs::perms::all | fs::perms::sticky_bit);

    const int outcome = testsupport::asNobody([&] {
        try {
            SongParts(s.library).deletePart(part, s.song);
        } catch (const fs::filesystem_error& error) {
            // Only the refused move counts as the expected failure. Another error would mean that
            // the deletion stopped somewhere else and the moving back was not tested.
            return error.code() == std::errc::operation_not_permitted ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(outcome, 0) << "1: nothing failed, 2: another failure";

    EXPECT_EQ(s.meta().parts, (std::vector<InstrumentPart>{part}));
    for (const auto* name : {"Beat.mid", ".Beat.mid.cadrillo.json", "Beat.drums", "Beat.score"})
        EXPECT_TRUE(fs::exists(s.parts() / name)) << name;
    // The wrapper made for the deletion must go too, or an empty entry would stay in Recently
    // Deleted.
    EXPECT_TRUE(wrappers(s).empty());
}

TEST(SongParts, UpdatePartChangesOnlyTheMatchingRecord) {
    SongLibrary s;
    const InstrumentPart part =
        SongParts(s.library).createPart("Keys", InstrumentPreset::organ, s.song);
    const SongMeta before = s.meta();
    // An id that matches no part is not an error: the change is not applied and the metadata stays
    // equal.
    SongParts(s.library).updatePart(UUID::random(), s.song,
                                    [](InstrumentPart& p) { p.title = "Changed"; });
    EXPECT_EQ(s.meta(), before);
    SongParts(s.library).updatePart(part.id, s.song, [](InstrumentPart& p) { p.muted = true; });
    EXPECT_TRUE(s.meta().parts.at(0).muted);
}
