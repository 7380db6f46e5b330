/*
 * Runs DAWLibraryFiles against real folders, following edits from applyEdits to the session and
 * clip files on disk and back. The tests hold it to a few rules: an edit list applies wholly or
 * not at all, a session moves on by one revision per applied list, an expected revision must match
 * the stored one, and bytes that don't read are not written over. Notes are read back both by the
 * project's own code and by mido, and failures are brought about with a file size limit, cut files
 * and a huge JSON file.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <latch>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/library/LibraryDocument.h"
#include "core/library/RecentlyDeleted.h"
#include "core/model/JSONValue.h"
#include "core/model/MIDIFile.h"
#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/DAWSessionCache.h"
#include "core/multitrack/tests/DAWTestSession.h"
#include "core/testing/FileSizeLimit.h"
#include "core/testing/HugeJSON.h"
#include "core/testing/Mido.h"

namespace cadrillo {
namespace {

using testsupport::clip;
using testsupport::FileSizeLimit;
using testsupport::lane;
using testsupport::midiWithNotes;
using testsupport::SessionLibrary;
using testsupport::uuidFrom;

constexpr const char* keysLaneID = "AAAAAAAA-0000-0000-0000-000000000002";
constexpr const char* takeID = "DDDDDDDD-0000-0000-0000-000000000001";

// The smallest edit that changes the session without touching a clip file, for tests that care
// only about revisions and refusals.
DAWEdit mute(bool on) {
    DAWLaneFields f;
    f.muted = on;
    return DAWEdit::setLane(uuidFrom(keysLaneID), f);
}

// A session with one instrument lane.
struct KeysSession : SessionLibrary {
    KeysSession() {
        apply({DAWEdit::addLane(
            lane(keysLaneID, DAWLaneKind::instrument, InstrumentPreset::grandPiano), 0, {})});
    }
};

TEST(DAWLibraryFiles, AppliesOnlyAgainstTheStoredRevision) {
    KeysSession s;
    DAWSession stored = s.session();
    // Writing the session directly stores the revision as given, which fixes a known number for
    // the steps below.
    stored.revision = 7;
    s.files->writeSession(stored);
    const std::string before = s.sessionBytes();

    // Caught by hand because the message matters too, and EXPECT_THROW checks only the type.
    try {
        s.files->applyEdits({mute(true)}, 6, true);
        ADD_FAILURE() << "applied against an old revision";
    } catch (const DAWError& e) {
        EXPECT_STREQ(e.what(), "This session changed. Reload it and try again.");
    }
    EXPECT_EQ(s.sessionBytes(), before);

    const DAWApplyResult result = s.files->applyEdits({mute(true)}, 7, true);
    EXPECT_EQ(result.session.revision, 8);
    EXPECT_EQ(s.session().revision, 8);
    // Revision 7 was right one line of work ago; the apply above stored 8, so the same number is
    // now refused.
    EXPECT_THROW(s.files->applyEdits({mute(false)}, 7, true), DAWError);
    // Without an expected revision the test is skipped.
    EXPECT_EQ(s.files->applyEdits({mute(false)}, std::nullopt, true).session.revision, 9);

    // What was written is what the next read gives, from the cache.
    const auto file = s.sessionFolder() / std::string(DAWSession::fileName);
    // The lookup uses the file's stamp as it is now, so a hit proves that the cache was filled for
    // the bytes last written and not for an earlier state.
    const auto cached =
        DAWSessionCache::shared().session(file.string(), *DAWSessionCache::stamp(file));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->revision, 9);
}

TEST(DAWLibraryFiles, OfTwoAppliesAgainstOneRevisionExactlyOneWins) {
    KeysSession s;
    const std::int64_t revision = s.session().revision;
    // Both threads wait here until the other is ready, so that the two applies overlap as closely
    // as possible.
    std::latch start(2);
    std::vector<std::string> outcomes(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            // Each thread has its own object for the same folder. The check of the revision and
            // the write must therefore exclude each other across objects, and a lock held inside
            // one of them would not be enough.
            DAWLibraryFiles files(s.library, s.files->folder(), s.song);
            start.arrive_and_wait();
            try {
                files.applyEdits({mute(i == 0)}, revision, true);
                // The vector has its full size before the threads start and each writes only its
                // own element, so no lock is needed here.
                outcomes[static_cast<std::size_t>(i)] = "won";
            } catch (const DAWError& e) {
                outcomes[static_cast<std::size_t>(i)] = e.what();
            }
        });
    for (auto& t : threads)
        t.join();
    // Either thread may win. Sorting makes the result the same both ways, with the capital "T" of
    // the refusal ahead of "won".
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"This session changed. Reload it and try again.", "won"}));
    // One step and not two: the losing apply must not raise the revision.
    EXPECT_EQ(s.session().revision, revision + 1);
}

TEST(DAWLibraryFiles, AFailedWritePutsBackTheClipFilesAndKeepsTheRevision) {
    KeysSession s;
    const std::string small = midiWithNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)});
    // Direct file writes are refused when the last argument is true, as RefusedListsWriteNothing
    // shows, so these lists pass false.
    s.apply({DAWEdit::fileWrite("a.mid", small), DAWEdit::fileWrite("b.mid", small),
             DAWEdit::fileWrite("c.mid", small)},
            false);
    const std::string sessionBefore = s.sessionBytes();
    const auto clipsBefore = s.clipFiles();
    const std::int64_t revision = s.session().revision;

    const std::string changed = midiWithNotes({PartNote(62, QuarterNotes(0), QuarterNotes(2), 90)});
    const std::string large(64 * 1024, 'x');
    struct Case {
        const char* what;
        std::vector<DAWEdit> edits;
    };
    // By the time a later write fails, earlier files may already be gone or changed. Afterwards
    // "a.mid" must be back, "b.mid" must hold its old bytes, and the new "d.mid" or "new.mid" must
    // not be left behind.
    const std::vector<Case> cases{
        {"the third clip file fails",
         {DAWEdit::fileWrite("a.mid", std::nullopt), DAWEdit::fileWrite("b.mid", changed),
          DAWEdit::fileWrite("c.mid", large), DAWEdit::fileWrite("d.mid", small)}},
        // Every clip file is small: "session.json" is the write that fails.
        {"session.json fails",
         {DAWEdit::fileWrite("a.mid", std::nullopt), DAWEdit::fileWrite("b.mid", changed),
          DAWEdit::fileWrite("new.mid", small), mute(true),
          DAWEdit::addLane(DAWLane(UUID::random(), DAWLaneKind::audio, std::string(4000, 'n'),
                                   InstrumentPreset::grandPiano, 0, false, false),
                           0, {})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // 2048 bytes leave room for the small clip files, but not for the 65536 bytes of
            // "c.mid" or for a session holding a lane name of 4000 letters. The inner braces end
            // the limit before the checks below.
            FileSizeLimit limit(2048);
            EXPECT_ANY_THROW(s.files->applyEdits(c.edits, revision, false));
        }
        // Comparing the bytes, and not just the parsed session, also catches a rewrite that
        // happens to mean the same.
        EXPECT_EQ(s.sessionBytes(), sessionBefore);
        EXPECT_EQ(s.clipFiles(), clipsBefore);
        EXPECT_EQ(s.session().revision, revision);
    }
}

// A Drummer clip's file cut at every byte, as a copy, a sync or a power cut that stopped
// there leaves it, or edited by hand. What reads as a clip (cut at a line break, or inside
// its seed) takes the next Drummer change, and its bytes are kept beside it before that
// change writes over them, once; what can't be read refuses the change and stays as it is.
TEST(DAWLibraryFiles, EveryCutOfADrummerClipFileKeepsItsBytesBeforeTheNextDrummerChange) {
    SessionLibrary s;
    constexpr const char* drumLaneID = "AAAAAAAA-0000-0000-0000-000000000003";
    constexpr const char* beatID = "BBBBBBBB-0000-0000-0000-000000000003";
    s.apply({DAWEdit::addLane(lane(drumLaneID, DAWLaneKind::drummer, InstrumentPreset::standardKit),
                              0, {clip(beatID, drumLaneID, 0, 32, "beat.drums")})});
    const UUID beat = uuidFrom(beatID);
    // Starts from the settings the new clip's file already holds, so only the seed and the
    // complexity differ from it.
    DAWDrummerJSON groove(s.files->drummerSettings(s.session().clips.at(0)));
    groove.seed = 4242;
    groove.complexity = 7;
    s.apply({DAWEdit::setDrummer(beat, groove)});
    const fs::path file = s.sessionFolder() / "beat.drums";
    const std::string whole = readFile(file);
    ASSERT_NE(whole.find("Seed: 4242\n"), std::string::npos);
    // 14 is the length of "Drummer: Rock" with its line break, so the cut falls exactly after that
    // line.
    const std::string afterStyle = whole.substr(0, whole.find("Drummer: Rock\n") + 14);
    // Adding 8 keeps "Seed: 42" of "Seed: 4242". The cut still reads, but with another seed, so a
    // damaged file can pass for a sound one.
    const std::string insideSeed = whole.substr(0, whole.find("Seed: 4242") + 8);
    ASSERT_TRUE(DAWDrumsContent::read(afterStyle)) << "a cut at a line break reads";
    ASSERT_TRUE(DAWDrumsContent::read(insideSeed));
    // Both cuts read as a clip and yet aren't what the writer would produce. That difference is
    // what decides whether the old bytes are kept.
    EXPECT_FALSE(DAWDrumsContent::isOwnForm(afterStyle));
    EXPECT_FALSE(DAWDrumsContent::isOwnForm(insideSeed));
    EXPECT_TRUE(DAWDrumsContent::isOwnForm(whole));

    DAWDrummerJSON change = groove;
    change.complexity = 3;
    // Both ends are included: size 0 is an empty file and the last round is the whole one.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const std::string cut = whole.substr(0, size);
        SCOPED_TRACE("cut at byte " + std::to_string(size) + ":\n" + cut);
        writeFile(file, cut);
        const bool reads = DAWDrumsContent::read(cut).has_value();
        if (reads) {
            // The change must go through and land in the file, not just be accepted.
            EXPECT_NO_THROW(s.apply({DAWEdit::setDrummer(beat, change)}));
            EXPECT_EQ(DAWDrumsContent::read(readFile(file))->settings.complexity, 3);
        } else {
            EXPECT_THROW(s.apply({DAWEdit::setDrummer(beat, change)}), DAWError);
            // Reading the settings refuses as well, so a caller isn't handed defaults in place of
            // the clip's real ones.
            EXPECT_THROW((void)s.files->drummerSettings(s.session().clips.at(0)), DAWError);
        }
        const auto copies = LibraryDocument::damagedCopies(file);
        // Copies are matched by content and not by name, since the point is that the exact cut
        // bytes can be found again.
        const bool kept = std::any_of(copies.begin(), copies.end(),
                                      [&](const fs::path& copy) { return readFile(copy) == cut; });
        // A cut that leaves what Cadrillo itself writes (the whole file, or all but its
        // tempo, which the change stamps from the session) is that file.
        EXPECT_TRUE(DAWDrumsContent::isOwnForm(cut) || readFile(file) == cut || kept);
        // A second change keeps nothing more.
        if (reads) {
            // The complexity goes to 4 so that this is a real change, then back to 3 for the next
            // round. After the first change the file is in the writer's own form, so there is
            // nothing left to save.
            change.complexity = 4;
            s.apply({DAWEdit::setDrummer(beat, change)});
            change.complexity = 3;
            EXPECT_EQ(LibraryDocument::damagedCopies(file).size(), copies.size());
        }
        // Clears the copies and restores the whole file, so that no round can pass because of a
        // copy from an earlier one.
        for (const fs::path& copy : copies)
            fs::remove(copy);
        writeFile(file, whole);
    }
}

TEST(DAWLibraryFiles, RefusedListsWriteNothing) {
    KeysSession s;
    const std::string before = s.sessionBytes();
    EXPECT_EQ(s.refusalOf({DAWEdit::fileWrite("a.mid", "x")}, true),
              "That change can't be made from here.");
    // The first edit is valid by itself. The unknown lane in the second must refuse the whole
    // list, so the mute isn't stored either.
    EXPECT_EQ(s.refusalOf({mute(true), DAWEdit::removeLane(UUID::random())}),
              "That lane isn't in this session.");
    EXPECT_EQ(s.sessionBytes(), before);
}

TEST(DAWLibraryFiles, ReadsAndStampsClipFiles) {
    KeysSession s;
    // The names are a path out of the folder, a hidden file, the session's own file and an ending
    // that isn't a clip's. Each is refused by name before it matters whether the file exists.
    for (const char* name : {"../x.mid", ".x.mid", "session.json", "x.wav"}) {
        try {
            (void)s.files->readClipFile(name);
            ADD_FAILURE() << name;
        } catch (const DAWError& e) {
            EXPECT_STREQ(e.what(), "That file name isn't allowed.");
        }
        // For the same names clipStamp answers nullopt where readClipFile throws, so a caller
        // asking for a stamp needs no handler.
        EXPECT_EQ(s.files->clipStamp(name), std::nullopt) << name;
    }
    // An allowed name with no file behind it isn't an error at this level. It becomes one in
    // clipNotes below, where a clip depends on the file, and that error carries the clip's id.
    EXPECT_EQ(s.files->readClipFile("none.mid"), std::nullopt);
    EXPECT_EQ(s.files->clipStamp("none.mid"), std::nullopt);
    const DAWClip missing =
        clip("CCCCCCCC-0000-0000-0000-000000000001", keysLaneID, 0, 4, "none.mid");
    try {
        (void)s.files->clipNotes(missing);
        ADD_FAILURE();
    } catch (const DAWError& e) {
        EXPECT_EQ(e, DAWError::unreadableClip(missing.id));
    }

    MIDIFile two(noteTicksPerQuarter, std::nullopt, std::nullopt,
                 {MIDIFile::Track{}, MIDIFile::Track{}});
    // The first track holds the later and higher note, so the order checked below can only be the
    // order of the tracks: notes are neither sorted by time nor by pitch.
    two.tracks[0].notes = {PartNote(60, QuarterNotes(1), QuarterNotes(1), 90)};
    two.tracks[1].notes = {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)};
    const auto bytes = two.encoded();
    writeFile(s.sessionFolder() / "two.mid", std::string(bytes.begin(), bytes.end()));
    DAWClip both = missing;
    both.file = "two.mid";
    const auto notes = s.files->clipNotes(both);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].pitch, 60);
    EXPECT_EQ(notes[1].pitch, 40);

    const auto stamp = s.files->clipStamp("two.mid");
    ASSERT_TRUE(stamp);
    // The full path is the key and also opens the stamp, so two files can't share a stamp even if
    // the rest of it were equal.
    EXPECT_EQ(stamp->key, (s.sessionFolder() / "two.mid").string());
    EXPECT_TRUE(stamp->stamp.starts_with(stamp->key + "|"));
    (void)s.files->readClipFile("two.mid");
    // Reading a file must not change its stamp, or each read would make cached results look out of
    // date.
    EXPECT_EQ(s.files->clipStamp("two.mid"), stamp);
    // One added byte is enough to give a new stamp.
    writeFile(s.sessionFolder() / "two.mid", std::string(bytes.begin(), bytes.end()) + "x");
    EXPECT_NE(s.files->clipStamp("two.mid"), stamp);

    // An audio clip never reaches the disk.
    const DAWClip audio =
        clip("CCCCCCCC-0000-0000-0000-000000000002", keysLaneID, 0, 4, "two.mid", uuidFrom(takeID));
    // "two.mid" exists and holds notes, so the refusal comes from the take id on the clip and not
    // from a missing file.
    EXPECT_THROW((void)s.files->clipNotes(audio), DAWError);
    EXPECT_THROW((void)s.files->drummerSettings(audio), DAWError);
}

// Notes as pitch, start and end tick, and velocity, in that order: what any reader of a file
// must give back.
using TickNote = std::tuple<int, std::int64_t, std::int64_t, int>;

std::vector<TickNote> ticksOf(const std::vector<PartNote>& notes) {
    std::vector<TickNote> out;
    for (const PartNote& n : notes) {
        // A file stores whole ticks, so the note is rounded before its end is worked out; both
        // sides of a comparison then round the same way.
        const PartNote r = n.roundedToTicks();
        const auto tick = [](QuarterNotes q) {
            // The product can fall just short of a whole number in floating point; a plain cast
            // would then lose a tick.
            return std::llround(q.value() * noteTicksPerQuarter);
        };
        out.emplace_back(r.pitch, tick(r.start), tick(r.start + r.length), r.velocity);
    }
    // The order of notes, within a track or across tracks, is no part of what must be preserved.
    std::sort(out.begin(), out.end());
    return out;
}

// What mido pairs up in every track of the file.
std::vector<TickNote> midoNotes(const std::filesystem::path& file) {
    std::vector<TickNote> out;
    const JSONValue dump = testsupport::midoDump(file);
    for (const JSONValue& track : *dump.find("tracks")->asArray())
        for (const JSONValue& note : *track.find("notes")->asArray()) {
            // Elements 1 to 4 are the pitch, start, end and velocity in the order of TickNote.
            // Element 0 isn't compared.
            const JSONArray& n = *note.asArray();
            const auto whole = [&](std::size_t i) { return std::llround(*n[i].asNumber()); };
            out.emplace_back(static_cast<int>(whole(1)), whole(2), whole(3),
                             static_cast<int>(whole(4)));
        }
    std::sort(out.begin(), out.end());
    return out;
}

PartNote at(int pitch, double start, double length, int velocity = 90) {
    return PartNote(pitch, QuarterNotes(start), QuarterNotes(length),
                    static_cast<std::uint8_t>(velocity));
}

// Within one track a note-off ends the oldest open note of its pitch, so a note inside a
// longer one of the same pitch must not share its track.
TEST(DAWLibraryFiles, EveryOverlapOfNotesReadsBackAsSaved) {
    // Note i runs from i/16 to 8 - i/16: the first from 0 to 8, the second from 0.0625 to 7.9375,
    // the last from 3.0625 to 4.9375. Each lies strictly inside the one before, and velocities 40
    // to 89 tell them apart.
    std::vector<PartNote> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back(at(60, i * 0.0625, 8 - i * 0.125, 40 + i));
    // Different velocities make a wrong pairing visible. Were "nested" kept in one track, the
    // note-off at 2 would end the older note, giving 0 to 2 at velocity 100 and 1 to 4 at velocity
    // 50 in place of 0 to 4 and 1 to 2.
    const struct {
        const char* shape;
        std::vector<PartNote> notes;
    } shapes[] = {
        {"plain", {at(60, 0, 1)}},
        {"touching", {at(60, 0, 1, 100), at(60, 1, 1, 50)}},
        {"chords", {at(60, 0, 2), at(64, 0, 2), at(67, 0, 2), at(60, 2, 2), at(65, 2, 2)}},
        {"staggered", {at(60, 0, 2, 100), at(60, 1, 2, 50)}},
        {"three staggered", {at(60, 0, 2, 100), at(60, 1, 2, 70), at(60, 1.5, 2, 40)}},
        {"same start", {at(60, 0, 4, 100), at(60, 0, 1, 50)}},
        {"same end", {at(60, 0, 4, 100), at(60, 2, 2, 50)}},
        {"exact copies", {at(60, 0, 2, 100), at(60, 0, 2, 100)}},
        {"nested", {at(60, 0, 4, 100), at(60, 1, 1, 50)}},
        {"three nested", {at(60, 0, 8, 100), at(60, 1, 6, 70), at(60, 2, 1, 40)}},
        {"a one-tick note inside", {at(60, 0, 4, 100), at(60, 1, 1.0 / 960, 50)}},
        {"two pitches nested",
         {at(60, 0, 4, 100), at(60, 1, 1, 50), at(64, 0, 4, 100), at(64, 2, 1, 50)}},
        {"nested under a chord",
         {at(60, 0, 4, 100), at(64, 0, 4, 100), at(67, 0, 4, 100), at(60, 1, 1, 50)}},
        {"fifty nested", fifty},
    };
    KeysSession s;
    const DAWClip keys =
        clip("CCCCCCCC-0000-0000-0000-000000000001", keysLaneID, 0, 16, "keys.mid");
    s.apply({DAWEdit::addClip(keys)});
    for (const auto& c : shapes) {
        SCOPED_TRACE(c.shape);
        s.apply({DAWEdit::setNotes(keys.id, c.notes)});
        // Checked by both readers: the project's own could undo a mistake of the writer, while
        // mido reads the file as other programs would.
        EXPECT_EQ(ticksOf(s.files->clipNotes(keys)), ticksOf(c.notes));
        EXPECT_EQ(midoNotes(s.sessionFolder() / keys.file), ticksOf(c.notes));
        // Every track of the file is the lane's sound, and saving again adds none.
        const MIDIFile midi = MIDIFile::parse(readFile(s.sessionFolder() / keys.file));
        for (const auto& track : midi.tracks)
            EXPECT_EQ(track.program, midi.tracks.front().program);
        // Saves exactly what was read. If layers were split again on each save, the track count
        // would grow every time the clip is edited.
        s.apply({DAWEdit::setNotes(keys.id, s.files->clipNotes(keys))});
        EXPECT_EQ(MIDIFile::parse(readFile(s.sessionFolder() / keys.file)).tracks.size(),
                  midi.tracks.size());
    }
}

TEST(DAWLibraryFiles, ASplitDividesTheNotesOfEveryLayer) {
    KeysSession s;
    const DAWClip keys = clip("CCCCCCCC-0000-0000-0000-000000000001", keysLaneID, 0, 8, "keys.mid");
    const UUID right = uuidFrom("CCCCCCCC-0000-0000-0000-000000000002");
    // The last two notes lie inside the first and share its pitch, so the file needs more than one
    // track and the split has to reach them all.
    s.apply({DAWEdit::addClip(keys),
             DAWEdit::setNotes(keys.id, {at(60, 0, 8, 100), at(60, 1, 1, 70), at(60, 5, 1, 40)})});
    // The cut is at quarter 4. The long note is shortened to end there and doesn't go on in the
    // right clip; the note at 5 moves over and now starts at 5 - 4 = 1.
    s.apply({DAWEdit::splitClip(keys.id, QuarterNotes(4), right)});

    EXPECT_EQ(ticksOf(s.files->clipNotes(s.session().clips.at(0))),
              ticksOf({at(60, 0, 4, 100), at(60, 1, 1, 70)}));
    EXPECT_EQ(ticksOf(s.files->clipNotes(s.session().clips.at(1))), ticksOf({at(60, 1, 1, 40)}));
}

TEST(DAWLibraryFiles, ListsNamesAndFindsSessions) {
    SongMeta meta(UUID::random(), "Tide");
    meta.bpm = MeterBPM(60);
    meta.timeSignature = TimeSignature{6, 8};
    SessionLibrary s(meta);
    Library& library = s.library;
    const auto& song = s.song;
    const auto daw = DAWLibraryFiles::dawFolder(song);

    // A 6/8 song at 60 dotted-quarter... beats of an eighth: 30 quarter notes a minute.
    EXPECT_EQ(s.session().bpm, QuarterBPM(30));
    EXPECT_EQ(s.session().timeSignature, (TimeSignature{6, 8}));
    EXPECT_EQ(s.session().name, "Mix");

    // 10 is created before 2, so neither creation order nor plain text order gives the list
    // expected below.
    for (const char* name : {"Session 10", "Session 2"})
        DAWLibraryFiles::createSession(library, std::string(name), song);
    // A hidden folder and a loose file aren't sessions and must not be listed. "Broken" has no
    // session file but is still listed, so the user can see it and delete it.
    std::filesystem::create_directories(daw / ".trash");
    std::filesystem::create_directories(daw / "Broken");
    writeFile(daw / "notes.txt", "x");
    std::vector<std::string> names;
    for (const auto& row : DAWLibraryFiles::listSessions(library, song))
        names.push_back(row.name);
    // Numbers inside names compare by value, which puts "Session 2" ahead of "Session 10".
    EXPECT_EQ(names, (std::vector<std::string>{"Broken", "Mix", "Session 2", "Session 10"}));
    EXPECT_EQ(DAWLibraryFiles::listSessions(library, song).front(),
              (DAWSessionSummary{"Broken", std::nullopt, "Broken", 0, 0, false}));

    EXPECT_EQ(DAWLibraryFiles::defaultSessionName(daw), "Session 1");
    DAWLibraryFiles::createSession(library, std::nullopt, song);
    // A plain file in other letters takes up the number too. With 1 just created, 2 already there
    // and 3 blocked, the next free name is "Session 4".
    writeFile(daw / "SESSION 3", "");
    EXPECT_EQ(DAWLibraryFiles::createSession(library, std::nullopt, song).folder, "Session 4");
    EXPECT_EQ(DAWLibraryFiles::createSession(library, std::string("Mix"), song).folder, "Mix 2");
    // Nothing usable is left of dots and spaces, so a fallback name is used; the slash below
    // becomes a dash, as it can't be part of a folder name.
    EXPECT_EQ(DAWLibraryFiles::createSession(library, std::string(" ... "), song).folder,
              "Untitled");
    EXPECT_EQ(DAWLibraryFiles::createSession(library, std::string("a/b"), song).folder, "a-b");

    // Renaming: its own name in other letters moves it; a taken name gets a number.
    DAWLibraryFiles mix2(library, "Mix 2", song);
    // "Mix" belongs to another session, so the search goes on to "Mix 2". That is this session's
    // own folder, which doesn't count as taken, so it stays where it is.
    EXPECT_EQ(mix2.renameSession("Mix"), "Mix 2");
    // A fresh object is made under the current folder name for each step, since the folder has
    // moved after this rename.
    EXPECT_EQ(DAWLibraryFiles(library, "Mix 2", song).renameSession("MIX 2"), "MIX 2");
    EXPECT_TRUE(std::filesystem::is_directory(daw / "MIX 2"));
    EXPECT_EQ(DAWLibraryFiles(library, "MIX 2", song).readSession().name, "MIX 2");

    // The sessions that play a take.
    s.apply({DAWEdit::addLane(lane(keysLaneID, DAWLaneKind::audio, InstrumentPreset::grandPiano), 0,
                              {clip("CCCCCCCC-0000-0000-0000-000000000001", keysLaneID, 0, 4,
                                    "Take 1.m4a", uuidFrom(takeID))})});
    EXPECT_EQ(DAWLibraryFiles::sessionsUsingTake(library, uuidFrom(takeID), song),
              (std::vector<std::string>{"Mix"}));
    // A 4-quarter clip in 6/8 (bars of 3 quarters) covers 2 bars.
    for (const auto& row : DAWLibraryFiles::listSessions(library, song))
        if (row.folder == "Mix") {
            EXPECT_EQ(row, (DAWSessionSummary{"Mix", s.session().id, "Mix", 1, 2, true}));
        }

    // Deleting moves the folder to Recently Deleted under a title naming the song; a
    // damaged session is named after its folder.
    DAWLibraryFiles(library, "Session 2", song).deleteSession();
    DAWLibraryFiles(library, "Broken", song).deleteSession();
    std::vector<std::string> titles;
    for (const auto& item : RecentlyDeleted(library).recentlyDeleted())
        titles.push_back(item.title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Broken (DAW session in Tide)",
                                                "Session 2 (DAW session in Tide)"}));
    EXPECT_FALSE(std::filesystem::exists(daw / "Session 2"));
    try {
        // A deleted session is reported as missing, which callers can tell apart from one that is
        // there but doesn't read.
        DAWLibraryFiles(library, "Session 2", song).readSession();
        ADD_FAILURE();
    } catch (const DAWError& e) {
        EXPECT_EQ(e, DAWError::missing());
    }
}

TEST(DAWLibraryFiles, ASessionThatDoesNotReadIsNeverOverwritten) {
    KeysSession s;
    const auto file = s.sessionFolder() / std::string(DAWSession::fileName);
    // This is valid JSON but no session, as its id is a number, so the refusal has to come from
    // reading the fields.
    writeFile(file, "{\"id\": 3}");
    try {
        s.files->applyEdits({mute(true)}, std::nullopt, true);
        ADD_FAILURE();
    } catch (const DAWError& e) {
        EXPECT_EQ(e, DAWError::unreadable());
    }
    // A complete new session doesn't get past the check either: writeSession looks at what is on
    // disk before it replaces it.
    EXPECT_THROW(s.files->writeSession(DAWSession(UUID::random(), "New", QuarterBPM(120), {4, 4})),
                 DAWError);
    EXPECT_EQ(readFile(file), "{\"id\": 3}");
}

TEST(DAWLibraryFiles, AHugeSessionFileIsDamagedAtOnceAndKept) {
    KeysSession s;
    const auto file = s.sessionFolder() / std::string(DAWSession::fileName);
    // The file opens like a real session with an id and a name, so a look at its beginning alone
    // would not turn it down.
    testsupport::writeHugeJSON(file,
                               R"({"id":"AAAAAAAA-0000-0000-0000-000000000009","name":"Huge",)");
    const auto size = std::filesystem::file_size(file);
    // Makes sure that the file is large enough for the memory check below to mean something.
    ASSERT_GT(size, 50'000'000u);

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    try {
        s.files->readSession();
        ADD_FAILURE() << "read a session past the bounds of a record";
    } catch (const DAWError& e) {
        EXPECT_EQ(e, DAWError::unreadable());
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // The peak counts even if the memory was freed again before this point. Linux gives it in
    // kilobytes, so the allowed growth is 100 MiB, which rules out building the whole file as a
    // JSON tree.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);

    // Listed under its folder's name, and never written over.
    const auto sessions = DAWLibraryFiles::listSessions(s.library, s.song);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].name, s.folder);
    EXPECT_THROW(s.files->applyEdits({mute(true)}, std::nullopt, true), DAWError);
    // The size stands in for the content here, which spares reading the huge file back.
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

}  // namespace
}  // namespace cadrillo
