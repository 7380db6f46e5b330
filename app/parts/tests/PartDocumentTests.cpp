// The part's document over real files: a part edit writes only the part's own files and
// loads nothing, keeps what another writer stores in the song's record at the same time,
// and the MIDI file is read again only after it changed.

#include "app/parts/PartRecords.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using Documents = PartsTest;

// Three changes are made, and the second undoes the first, so the notes end where they began while
// the default note stays changed. The song's record is compared as whole text, so rewriting it
// with even one different byte would show.
TEST_F(Documents, ANotesEditWritesOnlyThePartsFilesAndLoadsNothing) {
    const fs::path record = songFolder / "song.json";
    const std::string before = readFile(record);
    // Reading the part and settling come before the counter is connected, so a load that ends in
    // this settle() is not counted.
    notes();
    settle();
    int loads = 0;
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", part().id, song().id());
    parts->undoHistory().undo(part().id, song().id());
    parts->settings().setDefaultNote(PartNote(60, QuarterNotes(0), QuarterNotes(1), 50), part().id,
                                     song().id());
    // Asked before settle(), because a reload that started and ended inside it would no longer be
    // running. The count of loads below covers that case.
    EXPECT_EQ(model->reloadsRunning(), 0);
    settle();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(readFile(record), before);
    EXPECT_EQ(notes(), startNotes());
}

TEST_F(Documents, EditsWhileAnotherWriterChangesTheSongsRecordKeepBothChanges) {
    // A copy of the model's library plays the other writer: it changes the key in the song's
    // folder, and the model is not told.
    Library theirs = *model->library();
    const auto change = [&](std::string key) {
        theirs.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) { meta.key = key; });
    };
    // The model's snapshot still has the song as it was: no load in between.
    change("E minor");
    // A key is written before each of the three edits. An edit that stored the model's old
    // snapshot of the song would bring an earlier key back: setBars() below, for one, would lose
    // "A minor".
    parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", part().id, song().id());
    change("G major");
    parts->records().rename(part().id, song().id(), "Piano");
    change("A minor");
    parts->records().setBars(part(keys.id).id, song().id(), 6);
    settle();

    // Read from the folder, not from the model's snapshot, so this shows what both writers left on
    // disk.
    const SongMeta stored = model->library()->readSongMeta(songFolder).meta;
    EXPECT_EQ(stored.key, "A minor");
    // Stops the test here if no part is stored, since front() of an empty vector is undefined.
    ASSERT_EQ(stored.parts.size(), 1u);
    EXPECT_EQ(stored.parts.front().title, "Piano");
    EXPECT_EQ(stored.parts.front().bars, 6);
    EXPECT_EQ(SongParts(theirs).readPartNotes(stored.parts.front(), songFolder),
              moved(startNotes(), 1));
    EXPECT_EQ(song().meta.key, "A minor") << "the library was read again in the background";
    EXPECT_EQ(part(keys.id).title, "Piano");
}

TEST_F(Documents, TheMIDIFileIsReadOnceAfterAnOutsideChangeAndNotAgainPerEdit) {
    EXPECT_EQ(notes(), startNotes());
    EXPECT_EQ(parts->fileReads(keys.id), 1);
    // Each step moves the start notes, not the result of the step before, so the last edit leaves
    // a move of 3, not 1 + 2 + 3 = 6.
    for (int step = 1; step <= 3; ++step)
        parts->applyEdit(moved(startNotes(), step), {}, "Move Notes", part().id, song().id());
    parts->applyControllerEdit({{ControllerKind::cc(64), QuarterNotes(1), 127}}, std::nullopt,
                               "Draw Sustain", part().id, song().id());
    // Takes back the controller edit, the newest one, so the notes stay at step 3.
    parts->undoHistory().undo(part().id, song().id());
    reloadFromOutside();
    EXPECT_EQ(notes(), moved(startNotes(), 3));
    EXPECT_EQ(parts->fileReads(keys.id), 1) << "its own writes and a load read nothing";

    std::vector<UUID> dropped;
    // Collects every part reported as changed. Comparing the list with exactly one id also checks
    // that the part is reported once.
    QObject::connect(parts.get(), &PartsModel::filesChanged,
                     [&](UUID partID) { dropped.push_back(partID); });
    Library library = *model->library();
    const std::vector<PartNote> outside{PartNote(72, QuarterNotes(0), QuarterNotes(4), 100)};
    // Saved through a separate library, past the parts model, so the model can learn of it only
    // from the files.
    SongParts(library).savePartNotes(outside, std::nullopt, keys, songFolder);
    reloadFromOutside();
    EXPECT_EQ(dropped, std::vector{keys.id});
    EXPECT_EQ(notes(), outside) << "the outside change is noticed";
    EXPECT_EQ(parts->controllers(part(), song()), std::vector<ControllerEvent>{});
    EXPECT_EQ(parts->fileReads(keys.id), 2);
    for (int step = 1; step <= 3; ++step)
        parts->applyEdit(moved(outside, step), {}, "Move Notes", part().id, song().id());
    reloadFromOutside();
    EXPECT_EQ(notes(), moved(outside, 3));
    EXPECT_EQ(parts->fileReads(keys.id), 2);
}

TEST_F(Documents, AnOutsideChangeToTheScoreSettingsOrSidecarIsNoticedAlone) {
    ScoreMarks marks;
    marks.dynamics.push_back(DynamicMark{ScoreTicks(0), 0, Dynamic::f});
    parts->applyScoreEdit(marks, "Add Dynamic", part().id, song().id());
    EXPECT_EQ(parts->settings().defaultNote(part(), song()).velocity, 80);
    // Counted after the default note was asked for, so the reads up to here are not taken for
    // reads caused by the outside change.
    const std::int64_t reads = parts->fileReads(keys.id);

    Library library = *model->library();
    // Only the part's extras are changed. The marks and the notes must come back as they were, and
    // the three questions below together may cost one read.
    SongParts(library).updatePartExtras(keys, songFolder, [](PartExtras& extras) {
        extras.defaultNote = PartNote(60, QuarterNotes(0), QuarterNotes(2), 33);
    });
    reloadFromOutside();
    EXPECT_EQ(parts->settings().defaultNote(part(), song()).velocity, 33);
    EXPECT_EQ(parts->scores().scoreSettings(part(), song()).marks, marks);
    EXPECT_EQ(notes(), startNotes());
    EXPECT_EQ(parts->fileReads(keys.id), reads + 1) << "what was read is read again once";
}

}  // namespace
}  // namespace cadrillo
