// The commit path of the parts model: writes, undo and redo over real part files, and the
// history dropped once the files change outside the model.

#include <functional>

#include "app/testing/PartsFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using Commits = PartsTest;

// Builds the lines a file's midoNotes() are compared with: the number 960 first, then one line per
// note with pitch, start, length and velocity, where times are quarters times 960, rounded. A note
// of pitch 60 at 1.5 quarters, 0.25 long, with velocity 90 becomes "60 1440 240 90". The lines
// follow the order of the notes given, so that order counts in a comparison too.
std::vector<std::string> midoOf(const std::vector<PartNote>& notes) {
    std::vector<std::string> lines = {"960"};
    for (const PartNote& n : notes)
        lines.push_back(std::to_string(n.pitch) + " " +
                        std::to_string(std::llround(n.start.value() * 960)) + " " +
                        std::to_string(std::llround(n.length.value() * 960)) + " " +
                        std::to_string(n.velocity));
    return lines;
}

TEST_F(Commits, EqualRoundedNotesWriteNothingButKeepTheSelection) {
    const auto before = stampOf(midiFile());
    // A shift of 1e-5 quarters is 0.0096 of a 960th, so it rounds away and the edit equals what is
    // stored. The selection it brings is new, though, and has to be taken over all the same.
    parts->applyEdit(moved(notes(), 1e-5), {1}, "Move Notes", part().id, song().id());
    written();
    EXPECT_EQ(stampOf(midiFile()), before);
    // A null history means that no step was ever recorded for the part, which is stricter than an
    // empty undo.
    EXPECT_EQ(parts->undoHistory().history(keys.id), nullptr);
    EXPECT_EQ(parts->settings().selection(keys), (std::set<std::int64_t>{1}));
}

TEST_F(Commits, TwoEditsAndTwoUndosWriteTheFirstStateBack) {
    const std::vector<PartNote> first = notes();
    // Both edits start from the same first notes, so the second ends at a shift of 2, not 3.
    parts->applyEdit(moved(first, 1), {0}, "Move Notes", part().id, song().id());
    parts->applyEdit(moved(first, 2), {0}, "Move Notes", part().id, song().id());
    written();
    EXPECT_EQ(midoNotes(midiFile()), midoOf(moved(first, 2)));
    EXPECT_TRUE(parts->undoHistory().canUndo(part(), song()));
    parts->undoHistory().undo(part().id, song().id());
    written();
    EXPECT_EQ(midoNotes(midiFile()), midoOf(moved(first, 1)));
    parts->undoHistory().undo(part().id, song().id());
    // The model's notes are compared before written() and the file only after it: undo changes the
    // notes at once, while the file is looked at once the write is through.
    EXPECT_EQ(notes(), first);
    written();
    EXPECT_EQ(midoNotes(midiFile()), midoOf(first));
    EXPECT_FALSE(parts->undoHistory().canUndo(part(), song()));
    EXPECT_TRUE(parts->undoHistory().canRedo(part(), song()));
    EXPECT_TRUE(parts->settings().selection(keys).empty()) << "undo empties the selection";

    parts->undoHistory().redo(part().id, song().id());
    EXPECT_EQ(notes(), moved(first, 1));
    // Two undos and one redo leave one step done and one that could be redone. This commit takes
    // the place of the redoable one, so the history holds the first move and this one: two
    // entries.
    parts->applyEdit(moved(first, 3), {}, "Move Notes", part().id, song().id());
    EXPECT_FALSE(parts->undoHistory().canRedo(part(), song()))
        << "a commit drops what could be redone";
    EXPECT_EQ(parts->undoHistory().history(keys.id)->entries().size(), 2u);
}

TEST_F(Commits, TheHistoryKeepsTwoHundredSteps) {
    // The steps lie an eighth of a quarter apart, 120 in 960ths, so no edit rounds to the one
    // before it and each of the 201 is recorded.
    for (int i = 1; i <= 201; ++i)
        parts->applyEdit(moved(startNotes(), i / 8.0), {}, "Move Notes", part().id, song().id());
    EXPECT_EQ(parts->undoHistory().history(keys.id)->entries().size(), 200u);
    // Undoing steps 201 down to 2 ends on the state that step 1 made, a shift of 1/8. The start
    // notes are out of reach because step 1 itself was dropped.
    for (int i = 0; i < 200; ++i)
        parts->undoHistory().undo(part().id, song().id());
    EXPECT_FALSE(parts->undoHistory().canUndo(part(), song()));
    EXPECT_EQ(notes(), moved(startNotes(), 1 / 8.0)) << "the oldest step went";
}

TEST_F(Commits, ATextOnlyUndoRewritesTheMIDIFileAndPutsTheTextsBack) {
    // The marks are committed before the texts, so the one undo below takes back the text step
    // alone and has marks it must leave in place.
    ScoreMarks marks;
    marks.dynamics.push_back(DynamicMark{ScoreTicks(0), 0, Dynamic::f});
    parts->applyScoreEdit(marks, "Dynamic", part().id, song().id());
    ScoreTexts texts;
    texts.chords.push_back(ChordSymbolMark{ScoreTicks(48), "C"});
    parts->applyScoreTextEdit(texts, "Chord Symbol", part().id, song().id());
    EXPECT_EQ(parts->scores().scoreSettings(part(), song()).texts, texts);

    // The commits' own write has to be through before the stamp is taken, or it could pass for the
    // write of the undo.
    written();
    const auto before = stampOf(midiFile());
    parts->undoHistory().undo(part().id, song().id());
    written();
    // The notes are the same before and after this undo, so only the stamp can show that the file
    // was written.
    EXPECT_NE(stampOf(midiFile()), before) << "the MIDI file was written again";
    EXPECT_EQ(midoNotes(midiFile()), midoOf(startNotes()));
    const ScoreSettings settings = parts->scores().scoreSettings(part(), song());
    EXPECT_EQ(settings.texts, ScoreTexts{});
    EXPECT_EQ(settings.marks, marks) << "the marks stay as they are";
    EXPECT_FALSE(parts->undoHistory().hasUnsavedChanges(part(), song()));
}

TEST_F(Commits, AnOutsideChangeDropsTheHistory) {
    // Two edits and one undo leave a step on either side, one to undo and one to redo. Without
    // both, the checks after the outside change would hold even if the history had been kept.
    parts->applyEdit(moved(startNotes(), 1), {0, 1}, "Move Notes", part().id, song().id());
    parts->applyEdit(moved(startNotes(), 2), {}, "Move Notes", part().id, song().id());
    parts->undoHistory().undo(part().id, song().id());
    written();
    // Another program shortens every note in place.
    const ToolOutput out =
        runTool({"/usr/bin/python3", "-c",
                 "import mido, sys\n"
                 "f = mido.MidiFile(sys.argv[1])\n"
                 "for t in f.tracks:\n"
                 "    for m in t:\n"
                 "        if m.type in ('note_on', 'note_off') and m.time > 0: m.time -= 1\n"
                 "f.save(sys.argv[1])\n",
                 midiFile().string()});
    // If the script failed, the file would be unchanged and the checks below would speak of
    // nothing, so the test ends here.
    ASSERT_EQ(out.status, 0);
    reloadFromOutside();

    EXPECT_TRUE(parts->undoHistory().hasUnsavedChanges(part(), song()));
    EXPECT_FALSE(parts->undoHistory().canUndo(part(), song()));
    EXPECT_FALSE(parts->undoHistory().canRedo(part(), song()));
    // This edit starts from the notes as reread from the changed file, not from the start notes.
    parts->applyEdit(moved(notes(), 4), {}, "Move Notes", part().id, song().id());
    // The pointer is null for a part without a history, so it is checked before the next line goes
    // through it.
    ASSERT_NE(parts->undoHistory().history(keys.id), nullptr);
    EXPECT_EQ(parts->undoHistory().history(keys.id)->entries().size(), 1u) << "a new history";
}

TEST_F(Commits, AFileChangedElsewhereSinceItWasReadIsKeptBeforeACommitWritesOverIt) {
    // Called for its effect: the model reads the file now, so the write below happens behind its
    // back.
    notes();
    const fs::path file = midiFile();
    // A copy of the library writes the part's file without going through the parts model, as
    // another program would.
    Library library = *model->library();
    SongParts(library).savePartNotes({PartNote(72, QuarterNotes(0), QuarterNotes(4), 100)},
                                     std::nullopt, keys, songFolder);
    // The bytes are taken before the commit, since afterwards they can only be found among the
    // kept versions.
    const std::string theirs = readFile(file);
    parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", part().id, song().id());
    written();
    EXPECT_EQ(midoNotes(file), midoOf(moved(startNotes(), 1)));
    // Collects the contents of the regular files at any depth under the history folder, leaving
    // out the folders themselves. Comparing contents rather than names keeps the test free of how
    // versions are named.
    const auto kept = [&] {
        std::vector<std::string> versions;
        for (const auto& entry :
             fs::recursive_directory_iterator(songFolder / "parts" / ".history"))
            if (entry.is_regular_file()) versions.push_back(readFile(entry.path()));
        return versions;
    };
    EXPECT_EQ(kept(), std::vector{theirs});
    // This commit finds the file as the model's last write left it, so there is nothing foreign to
    // keep and the one version stays alone.
    parts->applyEdit(moved(startNotes(), 2), {}, "Move Notes", part().id, song().id());
    written();
    EXPECT_EQ(kept(), std::vector{theirs}) << "its own writes are not kept";
}

TEST_F(Commits, ControllerEventsAreStoredByPositionAndAnEqualEditRecordsNothing) {
    // The later event is handed over first, so the order read back can only come from sorting by
    // position.
    const ControllerEvent late{ControllerKind::cc(1), QuarterNotes(2), 90},
        early{ControllerKind::cc(1), QuarterNotes(1), 30};
    parts->applyControllerEdit({late, early}, std::nullopt, "Draw Modulation", part().id,
                               song().id());
    EXPECT_EQ(parts->controllers(part(), song()), (std::vector{early, late}));
    written();
    // Reads the file through a library copy, so the order is checked on disk and not just in the
    // model's memory.
    Library library = *model->library();
    EXPECT_EQ(SongParts(library).readPartMIDI(part(), songFolder), (std::vector{early, late}));
    // The same events, already in order, together with the notes the part already has: neither
    // half differs, so the entry count stays at one.
    parts->applyControllerEdit({early, late}, notes(), "Draw Modulation", part().id, song().id());
    EXPECT_EQ(parts->undoHistory().history(keys.id)->entries().size(), 1u);
}

TEST_F(Commits, NewNotesWithNewMarksLeaveNothingUnsaved) {
    ScoreMarks marks;
    marks.dynamics.push_back(DynamicMark{ScoreTicks(0), 0, Dynamic::p});
    // Marks and notes go in as one edit, and the next line asks without a written() in between:
    // nothing may count as unsaved even straight after the commit.
    parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", part().id, song().id(), marks);
    EXPECT_FALSE(parts->undoHistory().hasUnsavedChanges(part(), song()));
    EXPECT_TRUE(parts->undoHistory().canUndo(part(), song()));
    EXPECT_EQ(parts->scores().scoreSettings(part(), song()).marks, marks);
}

TEST_F(Commits, UnreadableNotesAndAMissingLibraryCommitNothing) {
    fs::remove(midiFile());
    writeFile(songFolder / "parts" / keys.file, "not MIDI");
    reloadFromOutside();
    // Unreadable notes are nullopt, not an empty list, so that an edit can tell a broken file from
    // a part without notes.
    EXPECT_EQ(parts->notes(part(), song()), std::nullopt);
    parts->applyEdit(startNotes(), {}, "Move Notes", part().id, song().id());
    EXPECT_EQ(parts->undoHistory().history(keys.id), nullptr);
    EXPECT_FALSE(parts->undoHistory().hasUnsavedChanges(part(), song()));
}

TEST_F(Commits, APartWhoseFilesCantBeReadSaysWhichRefusesEditsAndIsReadAgainOnRequest) {
    // A copy of the record, used through every reload below in place of a fresh lookup.
    const InstrumentPart record = part();
    const fs::path partsFolder = songFolder / "parts";
    const fs::path sidecar = partsFolder / PartExtras::fileName(record.file);
    const std::string good = readFile(midiFile());
    // Each case breaks one file and names the reason expected. An absent MIDI file has a reason of
    // its own, while an empty or garbled one counts as unreadable MIDI. The folder stands at the
    // sidecar's path, so something exists there that can't be read as a file.
    const struct {
        const char* name;
        std::function<void()> damage;
        PartUnreadable why;
    } cases[] = {
        {"missing MIDI file", [&] { fs::remove(partsFolder / record.file); },
         PartUnreadable::midiMissing},
        {"empty MIDI file", [&] { writeFile(partsFolder / record.file, ""); },
         PartUnreadable::midi},
        {"garbled MIDI file", [&] { writeFile(partsFolder / record.file, "MThd x"); },
         PartUnreadable::midi},
        {"a folder for the sidecar", [&] { fs::create_directory(sidecar); },
         PartUnreadable::sidecar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        reloadFromOutside();
        EXPECT_EQ(parts->notes(record, song()), std::nullopt);
        EXPECT_EQ(parts->unreadable(record, song()), c.why);
        // Taken after the damage, so that the refused edit is measured against the broken folder:
        // it may neither mend nor overwrite anything.
        const auto kept = folderContents(partsFolder);
        parts->applyEdit(moved(startNotes(), 1), {}, "Move Notes", record.id, songID);
        written();
        EXPECT_EQ(folderContents(partsFolder), kept) << "the edit is refused";
        EXPECT_EQ(parts->undoHistory().history(record.id), nullptr);

        // Mended: read again when asked, without waiting for a refresh of the library.
        fs::remove(sidecar);
        // The same two steps mend every case: removing a sidecar that isn't there does nothing,
        // and writing the good bytes over an intact MIDI file changes none of its contents.
        writeFile(partsFolder / record.file, good);
        parts->readAgain(record.id);
        settle();
        EXPECT_EQ(parts->notes(record, song()), startNotes());
        EXPECT_EQ(parts->unreadable(record, song()), std::nullopt);
    }
}

// A view that hears of the part's new notes may read the library again, which puts a new
// snapshot in place of the one the commit found the song in, and frees that one: each commit
// goes on with the song it began with, held, and writes what it was given.
TEST_F(Commits, ACommitOutlivesTheSnapshotItsListenerReplaces) {
    // Every case ends with the start notes moved by 1, so the checks after the run serve them all.
    const struct {
        const char* commit;
        std::function<void(PartsModel&, const UUID& part, const UUID& song)> run;
    } cases[] = {
        {"save",
         [](PartsModel& p, const UUID& part, const UUID& song) {
             EXPECT_TRUE(p.save(PartState{moved(startNotes(), 1), {}, std::nullopt, std::nullopt},
                                part, song));
         }},
        {"edit",
         [](PartsModel& p, const UUID& part, const UUID& song) {
             p.applyEdit(moved(startNotes(), 1), {}, "Move Notes", part, song);
         }},
        {"undo",
         [](PartsModel& p, const UUID& part, const UUID& song) {
             // Moves by 2, then by 1; the undo goes back to 2 and the redo to 1 again, so four
             // commits in a row meet the listener.
             p.applyEdit(moved(startNotes(), 2), {}, "Move Notes", part, song);
             p.applyEdit(moved(startNotes(), 1), {}, "Move Notes", part, song);
             p.undoHistory().undo(part, song);
             p.undoHistory().redo(part, song);
         }},
    };
    std::string key = "E minor";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commit);
        // Puts each pass back on the start notes, so that its commit has a change to make. It runs
        // before the listener is connected and so causes no reload.
        parts->applyEdit(startNotes(), {}, "Set Up", keys.id, songID);
        // Another writer's change, so the load makes a snapshot of its own.
        key = key == "E minor" ? "A minor" : "E minor";
        Library library = *model->library();
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) { meta.key = key; });
        // The load runs inside the signal, while the commit that sent it is still under way.
        const auto reload = QObject::connect(parts.get(), &PartsModel::notesChanged,
                                             [this] { loadLibraryNow(*model); });
        c.run(*parts, keys.id, songID);
        // Without this the next pass would set up with the old listener still connected and then
        // add a second one.
        QObject::disconnect(reload);
        // The new key was written behind the model's back, so seeing it here proves that the
        // listener did load the library.
        EXPECT_EQ(song().meta.key, key) << "the snapshot was replaced";
        EXPECT_EQ(notes(), moved(startNotes(), 1));
        EXPECT_EQ(midoWritten(), midoOf(moved(startNotes(), 1)));
    }
}

}  // namespace
}  // namespace cadrillo
