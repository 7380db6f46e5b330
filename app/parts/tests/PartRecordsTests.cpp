// A part's record changes, written through the song's record at once, the part's file and
// playback kept in step; deleting a part; replacing its notes.

#include "app/library/LibrarySelection.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartRecords.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using Records = PartsTest;

// Reads the part back from the song's saved metadata instead of the model, so the expectations see
// what was really stored. An unknown id gives a default part, which then fails the comparisons
// instead of stopping the test.
InstrumentPart storedPart(const Library& given, const fs::path& song, const UUID& id) {
    for (const InstrumentPart& p : given.readSongMeta(song).meta.parts)
        if (p.id == id) return p;
    return {};
}

// The expected positions assume two quarters a second: one second of playing reaches quarter 2,
// and half a second more reaches 3 if the transport goes on, or 1 if the change sent it back to
// the start.
TEST_F(Records, ALengthRestartsTheSongARenameOrANewSoundDoesNot) {
    const struct {
        const char* change;
        std::function<void(PartRecords&, const InstrumentPart&, const SongNode&)> apply;
        bool restarts;
    } cases[] = {
        {"rename", [](PartRecords& r, auto& p, auto& s) { r.rename(p.id, s.id(), "Piano"); },
         false},
        // A new sound comes in at the next bar line: the transport goes on.
        {"preset",
         [](PartRecords& r, auto& p, auto& s) {
             r.setPreset(p.id, s.id(), InstrumentPreset::organ);
         },
         false},
        {"bars", [](PartRecords& r, auto& p, auto& s) { r.setBars(p.id, s.id(), 8); }, true},
    };
    soundsIn({InstrumentPreset::organ});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        parts->player().playPart(song(), std::nullopt);
        play(1);
        ASSERT_NEAR(parts->player().transport().value(), 2, 0.05);
        // Taken before the change, so that a different stamp afterwards proves this change rewrote
        // the part's file.
        const auto file = stampOf(songFolder / "parts" / keys.file);
        c.apply(parts->records(), part(keys.id), song());
        written();
        EXPECT_NE(stampOf(songFolder / "parts" / keys.file), file) << "the file follows";
        play(0.5);
        EXPECT_NEAR(parts->player().transport().value(), c.restarts ? 1 : 3, 0.05);
        parts->player().stop();
    }
    // The cases change the same part one after another and nothing is put back, so the stored part
    // must carry all three changes at the end.
    const InstrumentPart stored = storedPart(*model->library(), songFolder, keys.id);
    EXPECT_EQ(stored.title, "Piano");
    EXPECT_EQ(stored.preset(), InstrumentPreset::organ);
    EXPECT_EQ(stored.bars, 8);
}

// A new length restarts ordinary playback, but here the changed part is being recorded, or sounds
// as the click. One second and then half a second must again end at quarter 3, where a restart
// would give 1.
TEST_F(Records, NeitherTheRecordedPartNorTheClickPartRestartsAndAMutedClickPartStops) {
    const InstrumentPart beat = addPart("Beat", InstrumentPreset::standardKit,
                                        {PartNote(37, QuarterNotes(0), QuarterNotes(0.25), 120)});
    parts->recording().startRecording(part().id, song().id());
    play(1);
    parts->records().setBars(part(keys.id).id, song().id(), 8);
    play(0.5);
    EXPECT_NEAR(parts->player().transport().value(), 3, 0.05) << "going on";
    parts->recording().finishRecording();

    metronome->startClick(1);
    ASSERT_TRUE(parts->player().playBeatAsClick(beat, song(), QuarterNotes(4)));
    play(1);
    parts->records().setPreset(part(beat.id).id, song().id(), InstrumentPreset::roomKit);
    play(0.5);
    EXPECT_NEAR(parts->player().transport().value(), 3, 0.05) << "going on";
    EXPECT_EQ(parts->playing(), PartsModel::Playing::part(beat.id));
    // Unlike the new sound before it, muting ends the playing: the song's beat part no longer
    // counts as playing at all.
    parts->records().updatePart(part(beat.id).id, song().id(),
                                [](InstrumentPart& p) { p.muted = true; });
    EXPECT_EQ(parts->playing(), std::nullopt);
}

// The part is deleted in the middle of a take. The deletion has to end the recording and the
// click, and the played key must not reach the part's file, not even the copy kept after deletion.
TEST_F(Records, DeletingThePartBeingRecordedIntoWritesNothing) {
    const std::string bytes = readFile(midiFile());
    parts->recording().startRecording(part().id, song().id());
    play(0.01);
    clock->advance(std::chrono::seconds(3));
    // Key 72 is never released, so the take still holds an open note when the part goes.
    parts->recording().keyDown(72, 90, keys, true);
    clock->advance(std::chrono::seconds(1));
    parts->records().deletePart(keys.id, song().id());
    EXPECT_EQ(parts->recording().recordingPartID(), std::nullopt);
    EXPECT_FALSE(metronome->isPlaying());
    written();
    std::vector<std::string> kept;
    // The whole library is searched by file name, wherever the deletion moved the file. Comparing
    // lists checks two things at once: exactly one such file is left, and its bytes are those from
    // before the recording.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "Lib"))
        if (entry.path().filename() == keys.file) kept.push_back(readFile(entry.path()));
    EXPECT_EQ(kept, std::vector{bytes}) << "only the old notes, in Recently Deleted";
}

// With no part named, the schedule covers the song and leaves the muted bass out. Naming the bass
// schedules it in spite of the mute, and without the other part.
TEST_F(Records, AMutedPartPlaysAloneOnly) {
    const InstrumentPart bass = addPart("Bass", InstrumentPreset::bass,
                                        {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)});
    parts->records().updatePart(bass.id, song().id(), [](InstrumentPart& p) { p.muted = true; });
    settle();
    const auto ids = [](const std::vector<PartsPlayer::Entry>& entries) {
        std::vector<UUID> out;
        for (const auto& e : entries)
            out.push_back(e.id);
        return out;
    };
    EXPECT_EQ(ids(parts->player().playbackSchedule(song(), std::nullopt)), std::vector{keys.id});
    EXPECT_EQ(ids(parts->player().playbackSchedule(song(), bass.id)), std::vector{bass.id});
    parts->player().playPart(song(), std::nullopt);
    // While the whole song plays, a muted part has no play position, although the transport is
    // running.
    EXPECT_EQ(parts->player().playPosition(part("Bass"), song()), std::nullopt);
}

TEST_F(Records, DeletingTheShownPartSelectsItsSong) {
    parts->sidebar = &models->selection;
    // An edit made first gives the part an undo history, so the last check can show that deletion
    // drops it.
    parts->applyEdit(startNotes(), {0}, "Move", part().id, song().id());
    models->selection.setSelection(SidebarItem::part(songID, keys.id));
    parts->records().deletePart(keys.id, song().id());
    settle();
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(songID));
    EXPECT_TRUE(song().parts().empty());
    EXPECT_FALSE(fs::exists(songFolder / "parts" / keys.file));
    EXPECT_EQ(parts->undoHistory().history(keys.id), nullptr);
}

TEST_F(Records, ReplacedNotesLeaveNothingToUndo) {
    parts->applyEdit({PartNote(61, QuarterNotes(0), QuarterNotes(1), 90)}, {}, "Move", part().id,
                     song().id());
    ASSERT_TRUE(parts->undoHistory().canUndo(part(), song()));
    // The controllers are handed over in the wrong order, quarter 2 before quarter 1, and must
    // come back sorted by time.
    const ControllerEvent late{ControllerKind::cc(64), QuarterNotes(2), 127},
        early{ControllerKind::cc(64), QuarterNotes(1), 0};
    // Replacing goes round the undo history: the earlier edit can't be undone any more, since its
    // step belonged to notes that are gone.
    parts->records().replaceNotes({PartNote(62, QuarterNotes(0.5), QuarterNotes(1), 90)},
                                  {late, early}, part(), song());
    EXPECT_FALSE(parts->undoHistory().canUndo(part(), song()));
    EXPECT_EQ(notes(), std::vector{PartNote(62, QuarterNotes(0.5), QuarterNotes(1), 90)});
    EXPECT_EQ(parts->controllers(part(), song()), (std::vector{early, late}));
}

}  // namespace
}  // namespace cadrillo
