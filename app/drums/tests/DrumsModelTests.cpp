// The one change path of drum parts on a real library: what reaches the drum file and the
// MIDI file, what becomes an undo step, and how reads, refreshes and failures treat the
// cached grids and histories.

#include <algorithm>
#include <tuple>

#include <sys/stat.h>

#include "app/drums/tests/DrumsFixture.h"
#include "core/drums/tests/DrumFileCuts.h"
#include "core/library/LibraryDocument.h"
#include "core/library/RecentlyDeleted.h"
#include "core/testing/OtherUser.h"

namespace cadrillo::testsupport {
namespace {

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string withoutMeterLine(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Meter:", 0) != 0) out += line + "\n";
    return out;
}

TEST_F(DrumsTest, SwingIsStoredAsAWholePercentRoundingHalvesUp) {
    struct Case {
        double given;
        std::int64_t stored;
    };
    for (const Case c : {Case{12.5, 13}, Case{12.4, 12}, Case{35, 35}}) {
        drums->setSwing(beat(), song(), "Swing", c.given);
        EXPECT_EQ(stored().swing, c.stored) << c.given;
        EXPECT_EQ(cached().swing, c.stored) << c.given;
        EXPECT_NE(drumText().find("Swing: " + std::to_string(c.stored)), std::string::npos);
    }
    EXPECT_EQ(steps(), 3u);
}

TEST_F(DrumsTest, AnUnchangedMachineWritesNothingAndRecordsNoStep) {
    const std::string text = drumText();
    const auto written = fs::last_write_time(drumFile());
    const auto midiWritten = fs::last_write_time(midiFile("Beat 1"));
    drums->setSwing(beat(), song(), "Swing", static_cast<double>(cached().swing));
    drums->moveInChain(beat(), song(), "Move in Chain", 0, -1);
    drums->removeFromChain(beat(), song(), "Remove from Chain", 5);
    change("Steps", [](DrumMachine&) {});
    EXPECT_EQ(drumText(), text);
    EXPECT_EQ(fs::last_write_time(drumFile()), written);
    EXPECT_EQ(fs::last_write_time(midiFile("Beat 1")), midiWritten);
    EXPECT_EQ(drums->history(beatID), nullptr);
}

TEST_F(DrumsTest, AStepReachesBothFilesAndUndoAndRedoWriteThemBack) {
    const DrumMachine original = stored();
    const TimeSignature meter = song().meta.timeSignature;
    ASSERT_EQ(original.step("A", DrumVoice::kick, 2), DrumStep::off);
    change("Steps", [&](DrumMachine& m) { m.cycleStep("A", DrumVoice::kick, 2, meter); });
    EXPECT_EQ(stored().step("A", DrumVoice::kick, 2), DrumStep::on);
    EXPECT_EQ(stored(), cached());
    // Step j of a 16th grid starts 240·j ticks in; a plain hit has velocity 90.
    EXPECT_TRUE(hasLine(midoWritten("Beat 1"), "36 480 120 90"));
    EXPECT_EQ(drums->undoName(beatID), "Steps");
    EXPECT_FALSE(drums->canRedo(beatID));

    drums->undo(beat(), song());
    EXPECT_EQ(stored(), original);
    EXPECT_FALSE(hasLine(midoWritten("Beat 1"), "36 480 120 90"));
    EXPECT_EQ(drums->undoName(beatID), std::nullopt);
    EXPECT_EQ(drums->redoName(beatID), "Steps");

    drums->redo(beat(), song());
    EXPECT_EQ(stored().step("A", DrumVoice::kick, 2), DrumStep::on);
    EXPECT_TRUE(hasLine(midoWritten("Beat 1"), "36 480 120 90"));

    // After an undo a new change drops the step that could have been redone.
    drums->undo(beat(), song());
    drums->setSwing(beat(), song(), "Swing", 20);
    EXPECT_FALSE(drums->canRedo(beatID));
    EXPECT_EQ(drums->redoName(beatID), std::nullopt);
    EXPECT_EQ(drums->undoName(beatID), "Swing");
    EXPECT_EQ(steps(), 1u);
}

TEST_F(DrumsTest, TheHistoryKeepsTheLatestTwoHundredSteps) {
    for (int i = 0; i < 201; ++i)
        drums->setSwing(beat(), song(), "Swing", i % 2 == 0 ? 10 : 20);
    EXPECT_EQ(steps(), 200u);
    while (drums->canUndo(beatID))
        drums->undo(beat(), song());
    // The first change (0 to 10) was dropped, so undo stops at 10.
    EXPECT_EQ(stored().swing, 10);
}

TEST_F(DrumsTest, ANonUTF8FileStaysUnreadableUntilRepairedAndReloaded) {
    const std::string good = drumText();
    writeFile(drumFile(), "Swing: 10\n\xff\xfe\n");
    EXPECT_FALSE(drums->machine(beat(), song()).has_value());
    EXPECT_FALSE(drums->hasGrid(beat(), song()));
    EXPECT_TRUE(drums->unreadableGrids().contains(beatID));
    change("Steps", [](DrumMachine& m) { m.swing = 30; });
    drums->undo(beat(), song());
    EXPECT_EQ(readFile(drumFile()), "Swing: 10\n\xff\xfe\n");

    writeFile(drumFile(), good);
    EXPECT_FALSE(drums->machine(beat(), song()).has_value()) << "read again only when asked";
    drums->reloadGrid(beatID);
    EXPECT_TRUE(drums->hasGrid(beat(), song()));
    EXPECT_FALSE(drums->unreadableGrids().contains(beatID));
}

// A file cut short by a copy or a sync, or something else under the drum file's name, is
// damaged: no grid, the notice, and neither the drum file nor the beat's notes touched.
TEST_F(DrumsTest, AnEmptyOrGarbledDrumFileIsUnreadableAndNothingIsWritten) {
    settle();
    const std::string good = drumText();
    const std::string notes = readFile(midiFile("Beat 1"));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{{"empty", ""},
                                  {"blank", "\n \t\r\n"},
                                  {"zeros", std::string(512, '\0')},
                                  {"junk", "PK\x03\x04 ~~ tempo=120 ~~\n<html><body>\n"}};
    for (const Case& c : cases) {
        writeFile(drumFile(), c.bytes);
        drums->reloadGrid(beatID);
        EXPECT_FALSE(drums->machine(beat(), song()).has_value()) << c.what;
        EXPECT_TRUE(drums->unreadableGrids().contains(beatID)) << c.what;
        change("Steps", [](DrumMachine& m) { m.swing = 30; });
        drums->undo(beat(), song());
        settle();
        EXPECT_EQ(readFile(drumFile()), c.bytes) << c.what;
        EXPECT_EQ(readFile(midiFile("Beat 1")), notes) << c.what;
        EXPECT_FALSE(model->errorMessage().has_value()) << c.what;
    }
    writeFile(drumFile(), good);
    drums->reloadGrid(beatID);
    EXPECT_TRUE(drums->hasGrid(beat(), song()));
    EXPECT_FALSE(drums->unreadableGrids().contains(beatID));
    settle();
    EXPECT_EQ(drumText(), good);
    EXPECT_EQ(readFile(midiFile("Beat 1")), notes);
}

// A drum file cut short (a copy, a sync or a power cut that stopped part-way) still holds a
// line or two of a drum file, but less than its part's record says. Opening the part shows
// the "can't be read" notice and writes nothing: no drum file, no MIDI file, no record.
TEST_F(DrumsTest, OpeningAPartWhoseDrumFileWasCutShortWritesNothing) {
    // The starter chained twice, and an 8-bar Drummer part.
    change("Add to Chain", [](DrumMachine& m) { m.chain = {"A", "A"}; });
    const UUID drummerID = [&] {
        Library library = *model->library();
        return DrumParts(library).createDrumPart(songFolder, true, 11).id;
    }();
    loadLibraryNow(*model);
    settle();
    for (const UUID& id : {beatID, drummerID}) {
        const InstrumentPart record = part(id);
        const fs::path file =
            songFolder / "parts" / (fs::path(record.file).stem().string() + ".drums");
        const std::string whole = readFile(file);
        ASSERT_GT(midoWritten(record.title).size(), 20u) << record.title << " plays notes";
        for (const auto& [what, bytes] : drumFileCuts(whole)) {
            writeFile(file, bytes);
            const auto before = folderContents(songFolder);
            drums->reloadGrid(id);
            EXPECT_FALSE(drums->machine(part(id), song()).has_value())
                << record.title << ", " << what;
            EXPECT_TRUE(drums->unreadableGrids().contains(id)) << record.title << ", " << what;
            settle();
            EXPECT_EQ(folderContents(songFolder), before) << record.title << ", " << what;
            EXPECT_FALSE(model->errorMessage().has_value()) << record.title << ", " << what;
        }
        writeFile(file, whole);
        drums->reloadGrid(id);
        EXPECT_TRUE(drums->hasGrid(part(id), song())) << record.title;
    }
}

// A whole file made by hand whose chain is longer than its record's bars is shown as it is;
// opening it writes nothing, and the user's first change records the machine's bars.
TEST_F(DrumsTest, AHandMadeChainLongerThanItsRecordIsShownAndWrittenOnlyAtAChange) {
    std::string text = drumText();
    const std::string chain = "Chain: A\n";
    ASSERT_NE(text.find(chain), std::string::npos);
    text.replace(text.find(chain), chain.size(), "chain: A A A A\n# four times through\n");
    writeFile(drumFile(), text);
    const auto before = folderContents(songFolder);
    drums->reloadGrid(beatID);
    const auto grid = drums->machine(beat(), song());
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->machine.chain, (std::vector<std::string>{"A", "A", "A", "A"}));
    EXPECT_EQ(grid->machine.bars(), 4);
    EXPECT_EQ(beat().bars, 1);
    settle();
    EXPECT_EQ(folderContents(songFolder), before);

    drums->setSwing(beat(), song(), "Swing", 20);
    EXPECT_EQ(beat().bars, 4);
    EXPECT_NE(drumText().find("Chain: A A A A\n# four times through\n"), std::string::npos);
    EXPECT_EQ(drums->undoName(beatID), "Swing");
}

// The file was cut after its grid was read: the change saved over it keeps its bytes.
TEST_F(DrumsTest, AChangeSavedOverADrumFileCutShortKeepsItBesideAsDamaged) {
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    const std::string cut = drumText().substr(0, drumText().find("Kick") + 16);
    writeFile(drumFile(), cut);
    drums->setSwing(beat(), song(), "Swing", 25);
    EXPECT_EQ(stored().swing, 25);
    EXPECT_EQ(readFile(fs::path(drumFile()) += ".damaged"), cut);
}

// Junk that took the file's place after its grid was read is kept beside it before a
// change of that grid is written.
TEST_F(DrumsTest, AChangeSavedOverAGarbledFileKeepsItBesideAsDamaged) {
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    const std::string junk = "PK\x03\x04 not a beat\n";
    writeFile(drumFile(), junk);
    drums->setSwing(beat(), song(), "Swing", 25);
    EXPECT_EQ(stored().swing, 25);
    EXPECT_EQ(readFile(fs::path(drumFile()) += ".damaged"), junk);
}

// Root reads every file, so the refused reads run as nobody in a child process.
TEST_F(DrumsTest, ADrumFileThatMayNotBeReadKeepsBothFilesAndSaysSoInPlainWords) {
    settle();
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    const std::string text = drumText();
    const std::string notes = readFile(midiFile("Beat 1"));
    handOverToNobody(dir.path());
    ::chmod(drumFile().c_str(), 0);
    const int outcome = asNobody([&] {
        int failures = 0;
        // An edit of the grid read before: nothing is written over a file not read.
        change("Steps", [](DrumMachine& m) { m.swing = 30; });
        const QString said = model->errorMessage().value_or(QString());
        if (said != QStringLiteral("Cadrillo isn't allowed to read \u201CBeat 1.drums\u201D, "
                                   "so nothing was changed. Check the file's permissions, "
                                   "then try again."))
            failures |= 1;
        if (steps() != 0) failures |= 2;
        drums->reloadGrid(beatID);
        if (drums->machine(beat(), song())) failures |= 4;
        if (!drums->unreadableGrids().contains(beatID)) failures |= 8;
        settle();
        ::chmod(drumFile().c_str(), 0644);
        drums->reloadGrid(beatID);
        if (!drums->hasGrid(beat(), song())) failures |= 16;
        return failures;
    });
    EXPECT_EQ(outcome, 0) << "1: not in plain words, 2: a step recorded, 4: a grid read, "
                             "8: not marked unreadable, 16: not read once readable";
    EXPECT_EQ(drumText(), text);
    EXPECT_EQ(readFile(midiFile("Beat 1")), notes);
}

TEST_F(DrumsTest, ADrumKitPartWithoutADrumFileHasNoGridAndIsNotUnreadable) {
    const InstrumentPart kit = addPart("Kit", InstrumentPreset::standardKit, {});
    EXPECT_FALSE(drums->hasGrid(kit, song()));
    EXPECT_FALSE(drums->unreadableGrids().contains(kit.id));
    EXPECT_EQ(drums->currentPattern(kit, song()), "A");
    // A piano part beside a drum file is no drum part either.
    EXPECT_FALSE(drums->hasGrid(part("Keys"), song()));
}

// Opening never writes: the grid is read in the song's meter, and the file takes it with the
// user's first change.
TEST_F(DrumsTest, AFileWithoutAMeterLineTakesTheSongsMeterAtTheFirstChange) {
    const std::string text = withoutMeterLine(drumText());
    writeFile(drumFile(), text);
    ASSERT_TRUE(drums->machine(beat(), song()).has_value());
    settle();
    EXPECT_EQ(drumText(), text);
    EXPECT_EQ(drums->machine(beat(), song())->meter, song().meta.timeSignature);
    EXPECT_EQ(drums->history(beatID), nullptr);

    drums->setSwing(beat(), song(), "Swing", 20);
    EXPECT_NE(drumText().find("Meter: 4/4\n"), std::string::npos);
    EXPECT_EQ(drums->undoName(beatID), "Swing");
}

// A file in another meter than the song's is shown refitted to the song's, and written so
// only when the user changes it.
TEST_F(DrumsTest, AFileInAnotherMeterIsShownInTheSongsAndWrittenSoAtTheFirstChange) {
    const TimeSignature waltz{3, 4};
    DrumMachine machine = stored();
    const std::string text = DrumFile::write(machine, {}, waltz);
    // Both files, as a program working in 3/4 wrote them.
    writeFile(drumFile(), text);
    {
        Library library = *model->library();
        SongParts(library).savePartNotes(DrumFile::parse(text).machine.notes(waltz), std::nullopt,
                                         beat(), songFolder);
    }
    const auto before = folderContents(songFolder);
    const auto grid = drums->machine(beat(), song());
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->machine, DrumFile::parse(text).machine.withMeter(waltz, {4, 4}));
    settle();
    EXPECT_EQ(folderContents(songFolder), before);

    drums->setSwing(beat(), song(), "Swing", 20);
    EXPECT_TRUE(drumText().starts_with("Meter: 4/4\n"));
    drums->undo(beat(), song());
    EXPECT_EQ(drumText(), text) << "undo puts the beat back as it was written";
    EXPECT_EQ(cached(), grid->machine) << "and shows the grid as before";
}

// The song's meter changes from 4/4 to 3/4: the page shows the beat in 3/4 and says so.
// The first step clicked writes it in 3/4, after the beat in 4/4 went to Recently Deleted,
// and its Undo writes the beat back as it was, fourth beats and all.
TEST_F(DrumsTest, AMeterChangeKeepsTheBeatAsItWasAndItsFirstChangeIsOneUndoStep) {
    settle();
    change("Paint Steps", [&](DrumMachine& m) {
        m.setStep("A", DrumVoice::crash, 12, DrumStep::accent, TimeSignature::fourFour);
    });
    const std::string beat4 = drumText();
    const std::string notes4 = readFile(midiFile("Beat 1"));
    {
        Library library = *model->library();
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
            meta.timeSignature = {3, 4};
        });
    }
    loadLibraryNow(*model);
    makeDrums();
    const TimeSignature waltz{3, 4};
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    EXPECT_EQ(drums->notice(beatID),
              QStringLiteral("This beat was written in 4/4. Your first change keeps it as it was "
                             "in Recently Deleted."));
    change("Paint Steps",
           [&](DrumMachine& m) { m.setStep("A", DrumVoice::kick, 1, DrumStep::on, waltz); });
    EXPECT_TRUE(drumText().starts_with("Meter: 3/4\n"));
    EXPECT_EQ(stored().step("A", DrumVoice::crash, 12), DrumStep::off) << "the fourth beat went";
    Library library = *model->library();
    auto items = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Beat 1 \u2013 as it was in 4/4") << "named for what it holds";
    EXPECT_EQ(readFile(items[0].wrapper / "Beat 1.drums"), beat4);
    EXPECT_EQ(drums->notice(beatID),
              QStringLiteral("The beat as it was is in Recently Deleted as \u201CBeat 1 \u2013 as "
                             "it was in 4/4\u201D."));
    EXPECT_TRUE(LibraryDocument::damagedCopies(drumFile()).empty()) << "kept once";
    EXPECT_EQ(readFile(items[0].wrapper / "Beat 1.mid"), notes4);

    ASSERT_EQ(drums->undoName(beatID), "Paint Steps");
    drums->undo(beat(), song());
    EXPECT_EQ(drumText(), beat4);
    EXPECT_EQ(readFile(midiFile("Beat 1")), notes4);
    EXPECT_TRUE(RecentlyDeleted(library).recentlyDeleted().empty()) << "the beat is back";
    EXPECT_TRUE(drums->hasGrid(beat(), song()));
    EXPECT_NE(drums->notice(beatID), std::nullopt);
    EXPECT_FALSE(drums->canUndo(beatID));
    drums->redo(beat(), song());
    EXPECT_TRUE(drumText().starts_with("Meter: 3/4\n"));
    EXPECT_EQ(stored().step("A", DrumVoice::kick, 1), DrumStep::on);
    items = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(readFile(items[0].wrapper / "Beat 1.drums"), beat4);
}

TEST_F(DrumsTest, ReadingAFileWithoutAMeterLineNeverOverwritesAnEditOrAnOutsideWrite) {
    writeFile(drumFile(), withoutMeterLine(drumText()));
    ASSERT_TRUE(drums->machine(beat(), song()).has_value());
    // A second read before the save runs starts no second save.
    drums->reloadGrid(beatID);
    ASSERT_TRUE(drums->machine(beat(), song()).has_value());
    drums->setSwing(beat(), song(), "Swing", 40);
    settle();
    EXPECT_EQ(stored().swing, 40);
    EXPECT_EQ(drums->undoName(beatID), "Swing");

    // Nor one written by another program meanwhile.
    makeDrums();
    writeFile(drumFile(), withoutMeterLine(drumText()));
    ASSERT_TRUE(drums->machine(beat(), song()).has_value());
    DrumMachine edited = stored();
    edited.swing = 50;
    const std::string outside =
        withoutMeterLine(DrumFile::write(edited, {}, song().meta.timeSignature));
    writeFile(drumFile(), outside);
    settle();
    EXPECT_EQ(drumText(), outside);
}

TEST_F(DrumsTest, ARefreshDropsTheHistoryOnlyOfAFileChangedElsewhere) {
    drums->setSwing(beat(), song(), "Swing", 20);
    drums->clearGrids();
    EXPECT_EQ(cached().swing, 20);
    EXPECT_EQ(drums->undoName(beatID), "Swing");

    DrumMachine edited = stored();
    edited.swing = 45;
    writeFile(drumFile(), DrumFile::write(edited, {}, song().meta.timeSignature));
    drums->clearGrids();
    EXPECT_EQ(cached().swing, 45);
    EXPECT_EQ(drums->history(beatID), nullptr);
}

TEST_F(DrumsTest, AFailedWriteIsReportedAndRecordsOrMovesNothing) {
    drums->setSwing(beat(), song(), "Swing", 20);
    const DrumMachine before = cached();
    // A folder where the drum file was cannot be written over.
    fs::remove(drumFile());
    fs::create_directory(drumFile());
    drums->setSwing(beat(), song(), "Swing", 30);
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(cached(), before);

    model->setErrorMessage(std::nullopt);
    drums->undo(beat(), song());
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(drums->undoName(beatID), "Swing") << "the step stays to be undone";
    EXPECT_FALSE(drums->canRedo(beatID));
    EXPECT_EQ(cached(), before);
}

TEST_F(DrumsTest, UseDrummerGivesThePatternAFreshSeed) {
    drums->useDrummer(beat(), song(), "Drummer", "A");
    const DrumMachine machine = stored();
    const DrumPattern* pattern = machine.pattern("A");
    ASSERT_TRUE(pattern && pattern->drummer);
    EXPECT_EQ(pattern->drummer->seed, 1001u);
    EXPECT_EQ(pattern->drummer->tempo, song().meta.bpm) << "the song tempo is stamped in";
    EXPECT_EQ(drums->undoName(beatID), "Drummer");
}

// The library window reads every drum file again after a refresh (the folder watch makes
// one after each save): the step that turned the pattern over must still be there.
TEST_F(DrumsTest, TurningAPatternOverToTheDrummerIsOneStepThatUndoesByteForByte) {
    const TimeSignature meter = song().meta.timeSignature;
    change("Steps",
           [&](DrumMachine& m) { m.setStep("A", DrumVoice::kick, 3, DrumStep::accent, meter); });
    const std::string steps = drumText();
    const std::string stepNotes = readFile(midiFile("Beat 1"));

    drums->useDrummer(beat(), song(), "Drummer", "A");
    const std::string drummer = drumText();
    const std::string drummerNotes = readFile(midiFile("Beat 1"));
    ASSERT_TRUE(stored().hasRegions()) << "a chain of Drummer patterns plays as regions";
    drums->clearGrids();
    ASSERT_TRUE(cached().hasRegions());
    EXPECT_EQ(drums->undoName(beatID), "Drummer");

    drums->undo(beat(), song());
    EXPECT_EQ(drumText(), steps);
    EXPECT_EQ(readFile(midiFile("Beat 1")), stepNotes);
    drums->clearGrids();
    EXPECT_EQ(drums->redoName(beatID), "Drummer");
    drums->redo(beat(), song());
    EXPECT_EQ(drumText(), drummer);
    EXPECT_EQ(readFile(midiFile("Beat 1")), drummerNotes);
    drums->clearGrids();
    drums->undo(beat(), song());
    EXPECT_EQ(drumText(), steps);
    EXPECT_EQ(drums->undoName(beatID), "Steps");
}

// The steps the Drummer replaces go to Recently Deleted as the drum file was, under a
// title that says what they are, to outlive the undo history, and the page's line says
// where they went; when they can't be kept there, the pattern is not turned over.
TEST_F(DrumsTest, TurningAPatternOverToTheDrummerKeepsItsStepsInRecentlyDeletedFirst) {
    settle();
    const std::string before = drumText();
    const fs::path deleted = dir / "Lib" / "Recently Deleted";
    fs::remove_all(deleted);
    writeFile(deleted, "a file where the folder would be");
    drums->useDrummer(beat(), song(), "Drummer", "A");
    EXPECT_EQ(drumText(), before);
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(model->errorMessage().has_value());

    fs::remove(deleted);
    model->setErrorMessage(std::nullopt);
    drums->useDrummer(beat(), song(), "Drummer", "A");
    EXPECT_TRUE(stored().hasRegions());
    EXPECT_EQ(drums->undoName(beatID), "Drummer");
    Library library = *model->library();
    const auto items = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Beat 1 \u2013 steps before the Drummer");
    ASSERT_TRUE(items[0].part);
    EXPECT_EQ(items[0].part->title, items[0].title) << "restored, it is told from the part";
    EXPECT_EQ(readFile(items[0].wrapper / "Beat 1.drums"), before);
    EXPECT_EQ(drums->notice(beatID),
              QStringLiteral("The steps before the Drummer are in Recently Deleted as "
                             "\u201CBeat 1 \u2013 steps before the Drummer\u201D."));
}

// Trying the Drummer and taking it back leaves nothing in Recently Deleted: the undo takes
// the copy back with the switch, a redo keeps one again, and a switch kept stays kept.
TEST_F(DrumsTest, UndoingTheDrummerSwitchTakesItsCopyBackFromRecentlyDeleted) {
    settle();
    Library library = *model->library();
    const auto listed = [&] { return RecentlyDeleted(library).recentlyDeleted().size(); };
    const std::string steps = drumText();
    for (int attempt = 0; attempt < 3; ++attempt) {
        drums->useDrummer(beat(), song(), "Drummer", "A");
        ASSERT_EQ(listed(), 1u) << attempt;
        drums->undo(beat(), song());
        EXPECT_EQ(listed(), 0u) << attempt;
        EXPECT_EQ(drums->notice(beatID), std::nullopt) << attempt;
        EXPECT_EQ(drumText(), steps);
    }
    drums->redo(beat(), song());
    ASSERT_EQ(listed(), 1u);
    EXPECT_NE(drums->notice(beatID), std::nullopt);
    drums->setSwing(beat(), song(), "Swing", 20);
    drums->undo(beat(), song());
    EXPECT_EQ(listed(), 1u) << "the switch is still in effect";
    drums->undo(beat(), song());
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(drumText(), steps);
}

// Root writes anywhere, so the refused write runs as nobody in a child process.
TEST_F(DrumsTest, ASaveThatFailsNamesTheFileInPlainWords) {
    settle();
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    handOverToNobody(dir.path());
    const fs::path folder = songFolder / "parts";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const QString expected = QStringLiteral(
        "\u201CBeat 1\u201D couldn't be saved: its drum file, \u201CBeat 1.drums\u201D, "
        "couldn't be read or written.");
    const int outcome = asNobody([&] {
        drums->setSwing(beat(), song(), "Swing", 30);
        return model->errorMessage() == expected ? 0 : 1;
    });
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(outcome, 0) << "not the file, in plain words";
    EXPECT_EQ(stored().swing, 0);
}

// A switch to the Drummer that can't be saved replaces nothing, so it leaves no copy to
// restore as a second part. Root writes anywhere: the refused save runs as nobody.
TEST_F(DrumsTest, ADrummerSwitchThatCantBeSavedLeavesNothingInRecentlyDeleted) {
    settle();
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    handOverToNobody(dir.path());
    const fs::path folder = songFolder / "parts";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const int outcome = asNobody([&] {
        drums->useDrummer(beat(), song(), "Drummer", "A");
        if (!model->errorMessage()) return 1;
        Library library = *model->library();
        return RecentlyDeleted(library).recentlyDeleted().empty() ? 0 : 2;
    });
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(outcome, 0) << "1: no failure was said; 2: a copy was left";
    EXPECT_FALSE(stored().hasRegions());
}

// A name may begin with a combining mark; the blank before it on the Chain line is no
// part of it. Each save is read back as the library window does after a refresh.
TEST_F(DrumsTest, APatternNamedFromACombiningMarkStaysInTheChainSaveAfterSave) {
    const std::string name = "\u0301B";
    change("New Pattern", [&](DrumMachine& m) {
        m.addPattern(1);
        m.chain = {"A", "B"};
        m.renamePattern("B", name);
    });
    ASSERT_EQ(cached().chain, (std::vector<std::string>{"A", name}));
    drums->clearGrids();
    drums->setSwing(beat(), song(), "Swing", 10);
    drums->clearGrids();
    drums->setSwing(beat(), song(), "Swing", 20);
    drums->clearGrids();
    EXPECT_EQ(cached().chain, (std::vector<std::string>{"A", name}));
    EXPECT_NE(drumText().find("Chain: A " + name + "\n"), std::string::npos);
    EXPECT_EQ(steps(), 3u) << "each read found what was written";

    change("Move in Chain", [](DrumMachine& m) { std::swap(m.chain[0], m.chain[1]); });
    drums->clearGrids();
    EXPECT_EQ(cached().chain, (std::vector<std::string>{name, "A"}));
    EXPECT_NE(drumText().find("Chain: " + name + " A\n"), std::string::npos);
}

TEST_F(DrumsTest, EditDrummerChangesOnlyADrummerPatternOfTheName) {
    DrumMachine machine = DrumMachine::drummerStarter(5);
    machine.patterns.push_back(DrumPattern("S", 1, {{DrumVoice::kick, {DrumStep::on}}}));
    const std::string drummerName = machine.patterns.front().name;
    const auto bump = [](DrummerSettings& s) {
        s.complexity = 77;
        s.generator = 1;
    };
    for (const char* name : {"S", "missing"}) {
        std::vector<DrumPattern> patterns = machine.patterns;
        DrumsModel::editDrummer(patterns, name, bump);
        EXPECT_EQ(patterns, machine.patterns) << name;
    }
    std::vector<DrumPattern> patterns = machine.patterns;
    DrumsModel::editDrummer(patterns, drummerName, bump);
    EXPECT_EQ(patterns.front().drummer->complexity, 77);
    EXPECT_EQ(patterns.front().drummer->generator, DrummerSettings::currentGenerator);
}

TEST_F(DrumsTest, TheShownPatternIsTheSelectedOneWhileItExists) {
    change("New Pattern", [](DrumMachine& m) { m.addPattern(1); });
    EXPECT_EQ(drums->currentPattern(beat(), song()), "A");
    drums->selectPattern(beatID, "B");
    EXPECT_EQ(drums->currentPattern(beat(), song()), "B");
    change("Delete Pattern", [](DrumMachine& m) { m.deletePattern("B"); });
    EXPECT_EQ(drums->currentPattern(beat(), song()), "A");
}

TEST_F(DrumsTest, ASaveRefreshesItsSongInTheSnapshotWithoutLoadingTheLibrary) {
    int loads = 0;
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    const TimeSignature meter = song().meta.timeSignature;
    change("Pattern Length", [&](DrumMachine& m) { m.setBars("A", 2, meter); });
    EXPECT_EQ(beat().bars, 2);
    EXPECT_EQ(Library(*model->library()).readSongMeta(songFolder).meta, song().meta);
    EXPECT_EQ(loads, 0);
}

TEST_F(DrumsTest, AStepToggledLoadsNoLibraryOnTheMainThread) {
    int loads = 0;
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    const TimeSignature meter = song().meta.timeSignature;
    for (const DrumStep step : {DrumStep::accent, DrumStep::off})
        change("Step", [&](DrumMachine& m) { m.setStep("A", DrumVoice::kick, 2, step, meter); });
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(stored(), cached());
    EXPECT_EQ(loads, 0);
}

// Whether the MIDI file has a note of that pitch starting at that tick.
bool startsAt(const std::vector<std::string>& lines, int pitch, int tick) {
    const std::string prefix = std::to_string(pitch) + " " + std::to_string(tick) + " ";
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST_F(DrumsTest, TheDrumFileAndTheMIDIFileHoldWhatThePageShows) {
    const TimeSignature meter = song().meta.timeSignature;
    change("Steps", [&](DrumMachine& m) {
        m.setStep("A", DrumVoice::closedHat, 1, DrumStep::on, meter);
        m.setStep("A", DrumVoice::kick, 3, DrumStep::accent, meter);
        m.addPattern(1);
        m.chain = {"A", "B", "A"};
    });
    drums->setSwing(beat(), song(), "Swing", 35);
    const std::string text = drumText();
    EXPECT_NE(text.find("Swing: 35\n"), std::string::npos);
    EXPECT_NE(text.find("Chain: A B A\n"), std::string::npos);
    EXPECT_EQ(DrumFile::parse(text).machine, cached());

    // 960 ticks a quarter: step j at 240·j, every second 16th 56 later at swing 35.
    const auto lines = midoWritten("Beat 1");
    ASSERT_EQ(lines.front(), "960");
    for (const char* line : {"36 0 120 90", "42 296 120 90", "36 776 120 122", "38 960 120 90",
                             "42 480 120 90", "36 7680 120 90"})
        EXPECT_TRUE(hasLine(lines, line)) << line;
    EXPECT_FALSE(startsAt(lines, 36, 3840)) << "pattern B is empty";

    change("Steps", [&](DrumMachine& m) { m.setStepsPerBeat(3, meter); });
    const auto triplets = midoWritten("Beat 1");
    // Triplet step j at 320·j, unswung: the hats of 16ths 0, 4, 8 on triplets 0, 3, 6.
    for (const int tick : {0, 960, 1920})
        EXPECT_TRUE(startsAt(triplets, 42, tick)) << tick;
    EXPECT_TRUE(startsAt(triplets, 36, 0));
}

// Every cut point of a drum file, one byte after another, as a copy, a sync or a power cut
// that stopped there leaves it, and the edits people make by hand or in another program to
// the drum file or the part's MIDI file. The part opens as its grid (the notice only for
// what its reader can't read) and is changed as a user first can (a step clicked on, or a
// region added after the last). Every note its MIDI file held is then still in it or in
// the copy of both files in Recently Deleted, which a user can restore, and the drum
// file's bytes stay on disk, as the drum file, kept beside it or in that copy.
class DrumFileEditsTest : public DrumsTest {
  protected:
    struct Variant {
        std::string what;
        // The drum file and the notes of the MIDI file, made from the whole ones.
        std::function<std::string(const std::string&)> drumFile;
        std::function<std::vector<PartNote>(std::vector<PartNote>)> notes;
        // An edit, whose page says that the beat differs from its saved notes; a cut may
        // leave a beat that plays them all.
        bool edit = true;
    };

    static std::vector<PartNote> sorted(std::vector<PartNote> notes) {
        std::sort(notes.begin(), notes.end(), [](const PartNote& a, const PartNote& b) {
            return std::tuple(a.start, a.pitch, a.length, a.velocity) <
                   std::tuple(b.start, b.pitch, b.length, b.velocity);
        });
        return notes;
    }
    std::vector<PartNote> storedNotes(const UUID& id) const {
        Library library = *model->library();
        return sorted(SongParts(library).readPartNotes(part(id), songFolder));
    }
    fs::path drumFileOf(const UUID& id) const {
        return *DrumParts::drumFileURL(part(id), songFolder);
    }
    // The bytes of every file of that name in Recently Deleted that a user can restore.
    std::vector<std::string> restorable(const std::string& name) const {
        Library library = *model->library();
        std::vector<std::string> out;
        for (const DeletedItem& item : RecentlyDeleted(library).recentlyDeleted())
            if (item.part && fs::exists(item.wrapper / name))
                out.push_back(readFile(item.wrapper / name));
        return out;
    }

    // What a user first does on the page the part opens to; nothing on the notice.
    void firstChange(const UUID& id) {
        const auto grid = drums->machine(part(id), song());
        if (!grid) return;
        if (grid->machine.hasRegions()) {
            drums->regions().addRegion(part(id), song(), std::nullopt);
            return;
        }
        const std::string pattern = drums->currentPattern(part(id), song());
        const TimeSignature meter = song().meta.timeSignature;
        drums->change(part(id), song(), "Paint Steps", [&](DrumMachine& m) {
            const DrumPattern* p = m.pattern(pattern);
            const std::int64_t steps = p ? p->bars * m.stepsPerBar(meter) : 0;
            for (std::int64_t i = 0; i < steps; ++i) {
                if (m.step(pattern, DrumVoice::kick, i) != DrumStep::off) continue;
                m.setStep(pattern, DrumVoice::kick, i, DrumStep::on, meter);
                return;
            }
        });
    }

    // The whole file cut at every byte, then the variants given.
    std::vector<Variant> everyCut(const UUID& id, std::vector<Variant> variants) const {
        const std::size_t size = readFile(drumFileOf(id)).size();
        for (std::size_t at = 0; at <= size; ++at)
            variants.push_back({"cut at byte " + std::to_string(at),
                                [at](const std::string& whole) { return whole.substr(0, at); },
                                nullptr, false});
        return variants;
    }

    void openEach(const UUID& id, const std::vector<Variant>& variants) {
        const fs::path file = drumFileOf(id);
        const fs::path midi = songFolder / "parts" / part(id).file;
        const fs::path record = songFolder / "song.json";
        const std::string whole = readFile(file), notes = readFile(midi), json = readFile(record);
        const std::vector<PartNote> original = storedNotes(id);
        ASSERT_GT(original.size(), 10u);
        for (const Variant& v : variants) {
            const std::string bytes = v.drumFile ? v.drumFile(whole) : whole;
            writeFile(file, bytes);
            if (v.notes) {
                Library library = *model->library();
                SongParts(library).savePartNotes(v.notes(original), std::nullopt, part(id),
                                                 songFolder);
            }
            const std::string heldBytes = readFile(midi);
            const std::vector<PartNote> held = storedNotes(id);
            const auto before = folderContents(songFolder);
            drums->forgetPart(id);
            // By the record on disk, as the reader takes it: the snapshot may be older.
            const std::int64_t bars = [&] {
                Library library = *model->library();
                for (const InstrumentPart& p : library.readSongMeta(songFolder).meta.parts)
                    if (p.id == id) return p.bars;
                return std::int64_t{1};
            }();
            const bool reads = DrumFile::parseWhole(bytes, bars).has_value();
            const std::string at = part(id).title + ", " + v.what + ":\n" + bytes;
            EXPECT_EQ(drums->machine(part(id), song()).has_value(), reads) << at;
            EXPECT_EQ(drums->unreadableGrids().contains(id), !reads) << at;
            if (v.edit) {
                EXPECT_EQ(drums->notice(id), QString::fromUtf8(DrumsModel::differsText)) << at;
            }
            firstChange(id);
            settle();
            EXPECT_EQ(drums->canUndo(id), reads) << at << "\nthe first change is made";
            if (!reads) {
                EXPECT_EQ(folderContents(songFolder), before) << at;
            }

            const std::vector<PartNote> now = storedNotes(id);
            const auto midiCopies = restorable(midi.filename().string());
            EXPECT_TRUE(
                std::includes(now.begin(), now.end(), held.begin(), held.end(),
                              [](const PartNote& a, const PartNote& b) {
                                  return std::tuple(a.start, a.pitch, a.length, a.velocity) <
                                         std::tuple(b.start, b.pitch, b.length, b.velocity);
                              }) ||
                std::find(midiCopies.begin(), midiCopies.end(), heldBytes) != midiCopies.end())
                << at;
            auto copies = restorable(file.filename().string());
            // Kept with the saved notes, the drum file is their ".damaged" copy there.
            for (std::string& copy : restorable(file.filename().string() + ".damaged"))
                copies.push_back(std::move(copy));
            for (const fs::path& copy : LibraryDocument::damagedCopies(file))
                copies.push_back(readFile(copy));
            // The whole file is Cadrillo's own: the change is the user's, with its undo.
            EXPECT_TRUE(bytes == whole || readFile(file) == bytes ||
                        std::find(copies.begin(), copies.end(), bytes) != copies.end())
                << at;
            EXPECT_FALSE(model->errorMessage().has_value()) << at;

            for (const fs::path& copy : LibraryDocument::damagedCopies(file))
                fs::remove(copy);
            Library library = *model->library();
            RecentlyDeleted(library).emptyRecentlyDeleted();
            writeFile(file, whole);
            writeFile(midi, notes);
            writeFile(record, json);
        }
    }
};

// The row of the voice in a drum file's text, its steps changed.
std::string withRow(const std::string& text, const std::string& voice,
                    const std::function<void(std::string&)>& edit) {
    const auto begin = text.find("\n" + voice + " ") + 1;
    const auto end = text.find('\n', begin);
    const auto steps = text.find_first_not_of(' ', begin + voice.size());
    std::string row = text.substr(steps, end - steps);
    edit(row);
    return text.substr(0, steps) + row + text.substr(end);
}

// The number after the key ("Seed: ") changed to another.
std::string nudged(const std::string& text, const std::string& key, long by) {
    const auto value = text.find(key) + key.size();
    const auto end = text.find('\n', value);
    const long number = std::stol(text.substr(value, end - value));
    return text.substr(0, value) + std::to_string(number + by) + text.substr(end);
}

std::vector<PartNote> everyVelocity(std::vector<PartNote> notes, std::int64_t velocity) {
    for (PartNote& n : notes)
        n.velocity = velocity;
    return notes;
}

// As a user's library holds its starters: notes written at velocity 100 where an "x"
// plays 90, steps edited by hand, and swing set by hand on off-beat sixteenths.
TEST_F(DrumFileEditsTest, TheStarterOpensAsItsGridAfterEveryEditAndCut) {
    const TimeSignature meter = song().meta.timeSignature;
    change("Paint Steps",
           [&](DrumMachine& m) { m.setStep("A", DrumVoice::closedHat, 3, DrumStep::on, meter); });
    const auto row = [](std::function<void(std::string&)> edit) {
        return [edit](const std::string& t) { return withRow(t, "Kick", edit); };
    };
    openEach(
        beatID,
        everyCut(beatID,
                 {{"every velocity 100", nullptr,
                   [](std::vector<PartNote> n) { return everyVelocity(std::move(n), 100); }},
                  {"a step moved", row([](std::string& r) { std::swap(r[0], r[1]); }), nullptr},
                  {"a step removed", row([](std::string& r) { r[0] = '-'; }), nullptr},
                  {"a step added", row([](std::string& r) { r[2] = 'x'; }), nullptr},
                  {"a step accented", row([](std::string& r) { r[0] = 'X'; }), nullptr},
                  {"swing set by hand",
                   [](std::string t) { return t.replace(t.find("Swing: 0"), 8, "Swing: 40"); },
                   nullptr}}));
}

TEST_F(DrumFileEditsTest, EveryCutOfAChainedStarterKeepsEveryNoteOfItsMIDIFile) {
    change("Add to Chain", [](DrumMachine& m) { m.chain = {"A", "A"}; });
    openEach(beatID, everyCut(beatID, {}));
}

TEST_F(DrumFileEditsTest, AnEightBarDrummerPartOpensAsItsGridAfterEveryEditAndCut) {
    const UUID drummerID = [&] {
        Library library = *model->library();
        return DrumParts(library).createDrumPart(songFolder, true, 4242).id;
    }();
    loadLibraryNow(*model);
    settle();
    const auto notes = [](std::function<void(std::vector<PartNote>&)> edit) {
        return [edit](std::vector<PartNote> n) {
            edit(n);
            return n;
        };
    };
    openEach(
        drummerID,
        everyCut(drummerID,
                 {{"every velocity 100", nullptr,
                   [](std::vector<PartNote> n) { return everyVelocity(std::move(n), 100); }},
                  {"a note moved", nullptr,
                   notes([](auto& n) { n[3].start = n[3].start + QuarterNotes(0.25); })},
                  {"a note removed", nullptr, notes([](auto& n) { n.erase(n.begin() + 3); })},
                  {"a note added", nullptr, notes([](auto& n) {
                       n.push_back(PartNote(56, QuarterNotes(0.5), QuarterNotes(0.25), 90));
                   })},
                  {"a note accented", nullptr, notes([](auto& n) { n[3].velocity = 127; })},
                  {"its seed changed", [](const std::string& t) { return nudged(t, "Seed: ", 1); },
                   nullptr},
                  {"its complexity changed",
                   [](const std::string& t) { return nudged(t, "Complexity: ", 50); }, nullptr}}));
}

// The notes a hand-made file's MIDI file holds come back with Restore, as a part of notes
// of their own titled for them (the drum file beside it as its kept copy), and the page's
// line says where they went.
TEST_F(DrumsTest, TheNotesOfADifferingMIDIFileComeBackFromRecentlyDeleted) {
    settle();
    Library library = *model->library();
    SongParts(library).savePartNotes(everyVelocity(notes("Beat 1"), 100), std::nullopt, beat(),
                                     songFolder);
    const std::string saved = readFile(midiFile("Beat 1"));
    const std::string drumBytes = drumText();
    drums->reloadGrid(beatID);
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    EXPECT_EQ(drums->notice(beatID), QString::fromUtf8(DrumsModel::differsText));
    settle();
    EXPECT_TRUE(RecentlyDeleted(library).recentlyDeleted().empty()) << "opening never writes";

    drums->setSwing(beat(), song(), "Swing", 20);
    EXPECT_EQ(drums->notice(beatID),
              QStringLiteral("The saved notes are in Recently Deleted as \u201CBeat 1 \u2013 saved "
                             "notes\u201D."));
    drums->setSwing(beat(), song(), "Swing", 30);
    EXPECT_EQ(drums->notice(beatID), std::nullopt) << "said at the change that kept them";
    const auto items = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(items.size(), 1u) << "kept once, before the first write";
    EXPECT_EQ(items[0].title, "Beat 1 \u2013 saved notes");
    RecentlyDeleted(library).restore(items[0]);
    loadLibraryNow(*model);
    const InstrumentPart back = part("Beat 1 \u2013 saved notes");
    EXPECT_EQ(readFile(songFolder / "parts" / back.file), saved);
    EXPECT_FALSE(drums->hasGrid(back, song())) << "notes, not a grid that can't show them";
    const fs::path drumCopy = *DrumParts::drumFileURL(back, songFolder);
    EXPECT_EQ(readFile(fs::path(drumCopy) += ".damaged"), drumBytes);
    EXPECT_TRUE(LibraryDocument::damagedCopies(drumFile()).empty()) << "kept once";
    EXPECT_EQ(stored().swing, 30) << "the part keeps its change";
}

// A chain of a million entries is longer than a record can hold: a damaged file, shown
// with the notice and never written. A Kick row of 2 MB reads; the first change writes
// files that read back, the long row kept beside them.
TEST_F(DrumsTest, AHostileLineOpensAsItsLengthAllowsAndNothingUnreadableIsWritten) {
    settle();
    const std::string whole = drumText();
    writeFile(drumFile(), withMillionEntryChain(whole));
    const auto before = folderContents(songFolder);
    drums->reloadGrid(beatID);
    EXPECT_FALSE(drums->machine(beat(), song()).has_value());
    EXPECT_TRUE(drums->unreadableGrids().contains(beatID));
    drums->setSwing(beat(), song(), "Swing", 20);
    settle();
    EXPECT_EQ(folderContents(songFolder), before);

    writeFile(drumFile(), withLongKickRow(whole));
    drums->reloadGrid(beatID);
    ASSERT_TRUE(drums->hasGrid(beat(), song()));
    drums->setSwing(beat(), song(), "Swing", 20);
    settle();
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_EQ(stored().swing, 20);
    EXPECT_EQ(stored().pattern("A")->rows.at(DrumVoice::kick).size(), 16u);
    Library library = *model->library();
    EXPECT_TRUE(DrumParts(library).readDrumFile(beat(), songFolder));
    EXPECT_EQ(SongParts(library).readPartNotes(beat(), songFolder).size(),
              stored().notes(song().meta.timeSignature).size());
    EXPECT_TRUE(fs::exists(fs::path(drumFile()) += ".damaged"));
}

}  // namespace
}  // namespace cadrillo::testsupport
