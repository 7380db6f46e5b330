// The part edit queue over real files: an edit shows at once and its write follows off
// the main thread, writes of one part land in the order they were made, whatever files
// they touch, and a write that fails is shown and leaves the files as they were.

#include <future>

#include "app/parts/PartEditQueue.h"
#include "app/testing/PartsFixture.h"
#include "core/score/ScoreSettingsFile.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using EditQueue = PartsTest;

TEST_F(EditQueue, AnEditShowsAtOnceAndItsWriteFollowsOffTheMainThread) {
    // This is the one read of the part's files that the queue tests start from. The edits that
    // follow work on what it gave.
    notes();
    const std::string before = readFile(midiFile());
    // The pool is held busy, so the write cannot have run when the edit returns.
    std::promise<void> release;
    // With one thread, taken by a task that waits, a write given to the pool has to queue behind
    // it.
    pool.setMaxThreadCount(1);
    // share() gives a future that can be copied along with the lambda, which a plain std::future
    // can't be.
    pool.start([wait = release.get_future().share()] { wait.wait(); });
    parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", part().id, song().id());
    EXPECT_EQ(notes(), moved(startNotes(), 1));
    EXPECT_TRUE(parts->undoHistory().canUndo(part(), song()));
    EXPECT_TRUE(parts->edits().isWriting(keys.id));
    EXPECT_EQ(readFile(midiFile()), before) << "nothing written on the main thread";
    // Must come before the await: the write can't start while the only thread is held, so the
    // queue would never become idle.
    release.set_value();
    await(parts->edits().whenIdle());
    EXPECT_FALSE(parts->edits().isWriting(keys.id));
    // A library of the test's own reads the file back, so the result doesn't come from what the
    // parts model holds in memory.
    Library library = *model->library();
    EXPECT_EQ(SongParts(library).readPartNotes(part(), songFolder), moved(startNotes(), 1));
    EXPECT_FALSE(parts->undoHistory().hasUnsavedChanges(part(), song()));
}

TEST_F(EditQueue, EditsMadeQuicklyLandInTheOrderTheyWereMade) {
    notes();
    // Notes, the sidecar, the score settings and the controller events of one part, each
    // edit made before the write of the one before ended.
    for (int step = 1; step <= 12; ++step)
        parts->applyEdit(moved(startNotes(), step / 4.0), {}, "Move Notes", part().id, song().id());
    // Changes the sidecar but adds no step to the undo history, which matters for the count of
    // entries below.
    parts->settings().setDefaultNote(PartNote(60, QuarterNotes(0), QuarterNotes(2), 44), part().id,
                                     song().id());
    ScoreMarks marks;
    marks.dynamics.push_back(DynamicMark{ScoreTicks(0), 0, Dynamic::mf});
    parts->applyScoreEdit(marks, "Add Dynamic", part().id, song().id());
    const ControllerEvent sustain{ControllerKind::cc(64), QuarterNotes(1), 127};
    // One edit with both controller events and notes. Its move of 5 replaces the last step's 12 /
    // 4.0 = 3, so 5 is what the file must hold at the end.
    parts->applyControllerEdit({sustain}, moved(startNotes(), 5), "Draw Sustain", part().id,
                               song().id());
    // The pair ends in the state it started from. If the two writes landed the wrong way round,
    // the file would keep the undone state, without the sustain event and with the notes at 3.
    parts->undoHistory().undo(part().id, song().id());
    parts->undoHistory().redo(part().id, song().id());
    await(parts->edits().whenIdle());

    Library library = *model->library();
    const SongParts stored(library);
    EXPECT_EQ(stored.readPartNotes(part(), songFolder), moved(startNotes(), 5));
    EXPECT_EQ(stored.readPartMIDI(part(), songFolder), std::vector{sustain});
    EXPECT_EQ(stored.readPartExtras(part(), songFolder).defaultNote->velocity, 44);
    EXPECT_EQ(ScoreFile::load(part(), songFolder, library).marks, marks);
    // The one read is notes() at the top. Had a write been taken for an outside change, the count
    // would be higher.
    EXPECT_EQ(parts->fileReads(keys.id), 1) << "its own writes are not read back";
    EXPECT_FALSE(parts->undoHistory().hasUnsavedChanges(part(), song()));
    // 12 note edits, the score edit and the controller edit make 14. Undo and redo move through
    // the entries and add none.
    EXPECT_EQ(parts->undoHistory().history(keys.id)->entries().size(), 14u);
    const auto history = [&] {
        std::vector<fs::path> kept;
        // Iterating a folder that doesn't exist throws, so a missing history folder has to be
        // asked about first. It counts as nothing kept.
        if (fs::exists(songFolder / "parts" / ".history"))
            for (const auto& entry :
                 fs::recursive_directory_iterator(songFolder / "parts" / ".history"))
                if (entry.is_regular_file()) kept.push_back(entry.path());
        return kept;
    };
    EXPECT_EQ(history(), std::vector<fs::path>{}) << "its own writes are not kept as another's";
}

TEST_F(EditQueue, AWriteThatFailsIsShownAndTheFilesAreReadAsTheyAre) {
    notes();
    // This first edit is written normally, so there is an undo history and a good file before the
    // failure.
    parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", part().id, song().id());
    await(parts->edits().whenIdle());
    // The MIDI file's place is taken by a folder: no file can be written there.
    fs::remove(midiFile());
    // The file has to be removed first, since a folder can't be made where a file stands.
    fs::create_directory(midiFile());
    parts->applyEdit(moved(startNotes(), 2), {}, "Move Notes", part().id, song().id());
    await(parts->edits().whenIdle());

    EXPECT_NE(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(midiFile()));
    // Neither the failed move of 2 nor the saved move of 1 is shown any more: a folder can't be
    // read as a MIDI file, so there are no notes to give.
    EXPECT_EQ(parts->notes(part(), song()), std::nullopt) << "the files are read as they are";
    EXPECT_EQ(parts->undoHistory().history(keys.id), nullptr)
        << "a history that no longer matches the files goes";
}

TEST_F(EditQueue, AWriteWhoseSidecarCantBeReadWritesNothingAndSaysSoInPlainWords) {
    notes();
    const std::string midi = readFile(midiFile());
    // Unreadable once the part was read: the edit is shown, its write finds the sidecar.
    const fs::path sidecar = songFolder / "parts" / PartExtras::fileName(keys.file);
    // Made after notes() has read the part. Had it been there earlier, the part would already have
    // been unreadable and there would be no edit to write.
    fs::create_directory(sidecar);
    parts->applyEdit({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)}, {}, "Delete Notes",
                     part().id, song().id());
    await(parts->edits().whenIdle());

    EXPECT_EQ(readFile(midiFile()), midi) << "the MIDI file is not written before the sidecar "
                                             "it needs is read";
    EXPECT_TRUE(fs::is_directory(sidecar));
    // The expected text comes from the same function as the queue's, so this checks which part and
    // file are named. The wording itself is spelled out in the next test.
    EXPECT_EQ(model->errorMessage(), QString::fromStdString(PartEditQueue::unsavedMessage(
                                         part(), PartExtras::fileName(keys.file))));
    EXPECT_EQ(parts->unreadable(part(), song()), PartUnreadable::sidecar);
}

TEST_F(EditQueue, AFailedWriteNamesTheFileAsThePartsPageDoes) {
    // Each case names a file in the parts folder, an edit whose write needs that file, and the
    // full message expected when it can't be used.
    struct Case {
        std::string file;
        std::function<void()> edit;
        QString message;
    };
    const auto noteEdit = [this] {
        parts->applyEdit({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)}, {}, "Delete Notes",
                         part().id, song().id());
    };
    const auto scoreEdit = [this] {
        ScoreMarks marks;
        marks.dynamics.push_back(DynamicMark{ScoreTicks(0), 0, Dynamic::mf});
        parts->applyScoreEdit(marks, "Add Dynamic", part().id, song().id());
    };
    const std::string file = keys.file;
    // Cuts at the last dot, so a name such as "a.b.mid" gives "a.b" and its score settings file
    // would be "a.b.score".
    const std::string stem = file.substr(0, file.rfind('.'));
    for (const Case& c :
         {Case{file, noteEdit,
               QString::fromStdString("\u201CKeys\u201D couldn't be saved: its MIDI file, \u201C" +
                                      file + "\u201D, couldn't be read or written.")},
          Case{PartExtras::fileName(file), noteEdit,
               QString::fromStdString("\u201CKeys\u201D couldn't be saved: its settings file, "
                                      "\u201C" +
                                      PartExtras::fileName(file) +
                                      "\u201D, couldn't be read or written.")},
          Case{stem + ".score", scoreEdit,
               QString::fromStdString("\u201CKeys\u201D couldn't be saved: its score settings "
                                      "file, \u201C" +
                                      stem + ".score\u201D, couldn't be read or written.")}}) {
        SCOPED_TRACE(c.file);
        notes();
        // In the file's place once the part was read, a folder: no file can be read there.
        const fs::path taken = songFolder / "parts" / c.file;
        // Removing a path that doesn't exist is no error for fs::remove, so the same steps serve a
        // file the part doesn't have yet.
        fs::remove(taken);
        fs::create_directory(taken);
        c.edit();
        await(parts->edits().whenIdle());
        EXPECT_EQ(model->errorMessage(), c.message);
        EXPECT_TRUE(fs::is_directory(taken));
        // The rest of the loop undoes this case for the next one. The folder goes, and the message
        // is cleared so that the next case can't pass on an old one.
        fs::remove(taken);
        model->setErrorMessage(std::nullopt);
        Library library = *model->library();
        // Puts the MIDI file back, which the first case removed, with the notes every case starts
        // from. The reload then lets the model notice it.
        SongParts(library).savePartNotes(startNotes(), std::nullopt, keys, songFolder);
        reloadFromOutside();
    }
}

TEST_F(EditQueue, AWriteForAPartDeletedMeanwhileWritesNothing) {
    notes();
    std::promise<void> release;
    pool.setMaxThreadCount(1);
    pool.start([wait = release.get_future().share()] { wait.wait(); });
    parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", part().id, song().id());
    // Kept before the part is deleted, for the check at the end.
    const fs::path file = midiFile();
    Library library = *model->library();
    // Deleted while the write still waits behind the blocked thread, so the write finds the part
    // gone when it runs.
    SongParts(library).deletePart(part(), songFolder);
    release.set_value();
    await(parts->edits().whenIdle());
    EXPECT_FALSE(fs::exists(file)) << "no file comes back for a deleted part";
    // A part deleted meanwhile is not a failed save, so the user is told nothing.
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(EditQueue, WritesStillWaitingWhenTheModelEndsAreWritten) {
    notes();
    for (int step = 1; step <= 3; ++step)
        parts->applyEdit(moved(startNotes(), step), {}, "Move Notes", part().id, song().id());
    // Nothing is awaited: the file is read straight after the model is destroyed, so the
    // destructor itself has to see the waiting writes through, up to the last move of 3.
    parts.reset();
    Library library = *model->library();
    EXPECT_EQ(SongParts(library).readPartNotes(part(), songFolder), moved(startNotes(), 3));
}

}  // namespace
}  // namespace cadrillo
