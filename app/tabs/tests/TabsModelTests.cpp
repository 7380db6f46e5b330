// The tabs model on a real library: typing, moving and measure commands as they reach the
// tab file, the undo history through refreshes and outside writes, tab parts made,
// renamed and deleted in "song.json", and the practice settings kept in the defaults.

#include <algorithm>
#include <set>
#include <tuple>

#include "app/parts/PartRecording.h"
#include "app/parts/PartStepInput.h"
#include "app/tabs/tests/TabsFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/LibraryDocument.h"

namespace cadrillo::testsupport {
namespace {

using Kind = TabCommand::Kind;

// Lists the files at any depth under the tabs folder's ".history", in no particular order, so
// callers check the count before they index the result.
std::vector<fs::path> savedVersions(const fs::path& tabsFolder) {
    std::vector<fs::path> files;
    const fs::path history = tabsFolder / ".history";
    // The directory iterator throws on a missing folder, so no history folder has to count as no
    // versions.
    if (!fs::exists(history)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(history))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

// A second digit joins the first when it comes soon enough and the number stays within 24. 1 then
// 2 after 0.2 s gives 12, but 3 then 0 would give 30, so the 0 stands alone. 2 then 4 still joins
// after 0.6 s, while 1 then 2 after 0.7 s leaves just 2, which puts the limit between those two
// pauses.
TEST_F(TabsTest, DigitsTypedCloseTogetherJoinIntoOneFretUpTo24) {
    struct Key {
        int digit;
        double pauseBefore;
        int fret;  // stored after the key
    };
    const std::vector<std::vector<Key>> cases = {
        {{1, 0, 1}, {2, 0.2, 12}}, {{3, 0, 3}, {0, 0.2, 0}}, {{2, 0, 2}, {4, 0.6, 24}},
        {{2, 0, 2}, {5, 0.1, 5}},  {{1, 0, 1}, {2, 0.7, 2}},
    };
    for (const auto& keys : cases) {
        // The cases type on the same beat and string, so without this pause a case's first digit
        // could join the last one before it.
        wait(5);  // far from the last case's typing
        for (const Key& key : keys) {
            wait(key.pauseBefore);
            run(TabCommand::digit(key.digit));
            EXPECT_EQ(storedFret(0, 0, 1), key.fret) << key.digit << " after " << key.pauseBefore;
            // The model's copy and the file must agree after each key, not just at the end of a
            // number.
            EXPECT_EQ(state().part, stored());
        }
    }
    EXPECT_EQ(tabs->undoName(tabID), "Type Fret");
    EXPECT_EQ(storedMeta().tabs.size(), 1u);
}

// Typing a fret saves the tab without a whole library load on the main thread; a step
// typed in a part is news of that part's notes only, no change of what plays and none of
// the tabs.
TEST_F(TabsTest, AFretTypedLoadsNoLibraryAndAStepTypedInAPartLeavesTheTabsAlone) {
    // Loads the tab before the counting starts, so that the first read of its file is not part of
    // what is measured.
    state();
    int loads = 0;
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    // Calls the model directly because the fixture's run also settles, which would let the
    // background reload land before the count is checked. The file must already hold the fret at
    // this point.
    tabs->run(TabCommand::digit(3), ref(), song(), tabs->now());
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(storedFret(0, 0, 1), 3);
    // Lets the reload from the typed fret land first; its signals would otherwise be counted as
    // coming from the part's step.
    settle();
    int changes = 0;
    QObject::connect(tabs.get(), &TabsModel::changed, [&] { ++changes; });
    int playing = 0;
    std::vector<UUID> notesOf;
    QObject::connect(parts.get(), &PartsModel::playingChanged, [&] { ++playing; });
    QObject::connect(parts.get(), &PartsModel::notesChanged,
                     [&](const UUID& partID) { notesOf.push_back(partID); });
    const InstrumentPart keys = part();
    parts->steps().setStepInput(true, keys.id);
    parts->recording().keyDown(72, 100, keys, true);
    parts->recording().keyUp(72);
    settle();
    // Shows that the key press did type a step; without it the two zero counts below would also
    // pass if nothing had happened.
    EXPECT_EQ(notesOf, std::vector<UUID>{keys.id}) << "the step was typed";
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(changes, 0);
}

// No time passes between the two digits, so only the move to another string keeps them from
// joining into 12.
TEST_F(TabsTest, AFretOnAnotherStringStartsAFreshNumber) {
    run(TabCommand::digit(1));
    run(Kind::down);
    run(TabCommand::digit(2));
    EXPECT_EQ(storedFret(0, 0, 1), 1);
    EXPECT_EQ(storedFret(0, 0, 2), 2);
}

TEST_F(TabsTest, RightFromTheLastBeatAddsABeatOrAMeasure) {
    // A new guitar tab holds one full bar of four quarter rests in 4/4.
    ASSERT_EQ(stored().measures.size(), 1u);
    // Three moves go from beat 0 to beat 3, the last of the bar, without adding anything.
    for (int i = 0; i < 3; ++i)
        run(Kind::right);
    EXPECT_EQ(tabs->history(tabID), nullptr) << "moving inside the part records nothing";
    EXPECT_EQ(state().cursor, (TabCursor{0, 3, 1}));

    run(Kind::right);  // the bar is full: a new measure
    ASSERT_EQ(stored().measures.size(), 2u);
    EXPECT_EQ(stored().measures[1].beats.size(), 1u);
    EXPECT_EQ(tabs->undoName(tabID), "Add Beat");
    EXPECT_EQ(state().cursor, (TabCursor{1, 0, 1}));

    run(Kind::right);  // not full: one more beat in it
    ASSERT_EQ(stored().measures.size(), 2u);
    EXPECT_EQ(stored().measures[1].beats.size(), 2u);
    // Each added beat is a step of its own, whether or not it brought a new measure with it.
    EXPECT_EQ(tabs->history(tabID)->entries().size(), 2u);

    // Five moves lead from measure 1, beat 1 back to the first beat; the other five, and the up
    // from string 1, must stop at the edge and record nothing.
    for (int i = 0; i < 10; ++i)
        run(Kind::left);
    run(Kind::up);
    EXPECT_EQ(state().cursor, (TabCursor{0, 0, 1}));
    EXPECT_EQ(tabs->history(tabID)->entries().size(), 2u);
}

// Counts out of range are moved to the nearest limit rather than refused: 12 is stored as 8 and 1
// as 2, while 5 stays.
TEST_F(TabsTest, RepeatCountsStayWithinTwoAndEight) {
    for (const auto& [given, kept] : std::vector<std::pair<int, int>>{{12, 8}, {1, 2}, {5, 5}}) {
        run(TabCommand::repeatTimes(given));
        EXPECT_EQ(stored().measures[0].repeatEnd, kept) << given;
    }
    run(Kind::repeatEnd);  // a measure with a count loses its repeat end
    EXPECT_EQ(stored().measures[0].repeatEnd, std::nullopt);
    EXPECT_EQ(tabs->undoName(tabID), "Repeat End");
}

// After the insert there are two measures. The first delete leaves one, and the second removes
// that one too, so a bar of rests has to take its place. The 6/8 case starts from the four
// quarters left by the 4/4 case, so its six eighths can only come from the song's present meter.
TEST_F(TabsTest, DeletingTheOnlyMeasureLeavesABarOfRestsInTheSongsMeter) {
    struct Case {
        TimeSignature meter;
        std::size_t beats;
        int value;
    };
    for (const Case c : {Case{{4, 4}, 4, 4}, Case{{6, 8}, 6, 8}}) {
        ASSERT_TRUE(
            models->records.changeSong(songID, [&](SongMeta& m) { m.timeSignature = c.meter; }));
        // The commands are given the loaded song, so the new meter must be read back before they
        // run.
        loadLibraryNow(*model);
        run(TabCommand::digit(7));
        run(Kind::insertMeasure);
        run(Kind::deleteMeasure);
        run(Kind::deleteMeasure);
        const TabPart part = stored();
        ASSERT_EQ(part.measures.size(), 1u);
        ASSERT_EQ(part.measures[0].beats.size(), c.beats);
        for (const TabBeat& beat : part.measures[0].beats) {
            EXPECT_TRUE(beat.isRest());
            EXPECT_EQ(beat.duration.value, c.value);
        }
        EXPECT_EQ(tabs->undoName(tabID), "Delete Measure");
    }
}

// Of 201 toggles the first falls out of the history. Undoing the other 200, an even number, leads
// back to the state after that first toggle, which is dotted; one redo then takes the dot away.
TEST_F(TabsTest, OnlyTheNewest200StepsCanBeUndone) {
    for (int i = 0; i < 201; ++i)
        run(Kind::dot);
    ASSERT_TRUE(stored().measures[0].beats[0].duration.dotted);  // an odd number of toggles
    int undone = 0;
    // Runs until no step name is left rather than 200 times, so a history that is too long or too
    // short shows in the count.
    while (tabs->undoName(tabID)) {
        run(Kind::undo);
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    // The oldest step stays done: its dot is still in the file.
    EXPECT_TRUE(stored().measures[0].beats[0].duration.dotted);
    EXPECT_EQ(tabs->redoName(tabID), "Dot");
    run(Kind::redo);
    EXPECT_FALSE(stored().measures[0].beats[0].duration.dotted);
}

// Only the two typed frets become steps. The first undo takes back the 3 on string 3, the second
// the 5 on string 1, and each redo restores the note together with the cursor position that
// belongs to it.
TEST_F(TabsTest, UndoAndRedoWriteTheFileAndBringBackTheCursor) {
    run(TabCommand::digit(5));
    run(Kind::down);
    run(Kind::down);
    // Were this recorded as a step, the first undo below would take it back and leave the 3 in
    // place.
    run(TabCommand::techniqueOf(TabTechnique::vibrato));  // no note on string 3: nothing
    run(TabCommand::digit(3));
    EXPECT_EQ(tabs->undoName(tabID), "Type Fret");
    run(Kind::undo);
    EXPECT_EQ(storedFret(0, 0, 3), std::nullopt);
    EXPECT_EQ(storedFret(0, 0, 1), 5);
    run(Kind::undo);
    EXPECT_EQ(storedFret(0, 0, 1), std::nullopt);
    EXPECT_EQ(state().cursor.string, 1) << "the cursor as it was before the first step";
    run(Kind::undo);  // nothing left
    // The undo on an empty history must not disturb the steps waiting to be redone: both still
    // come back.
    run(Kind::redo);
    run(Kind::redo);
    EXPECT_EQ(storedFret(0, 0, 1), 5);
    EXPECT_EQ(storedFret(0, 0, 3), 3);
    EXPECT_EQ(state().cursor.string, 3);
    EXPECT_EQ(tabs->redoName(tabID), std::nullopt);
}

// A refresh forgets the loaded state, then compares by way of the file: text unchanged since the
// model's save keeps its undo steps, while an outside change drops both undo and redo. The cursor
// survives in either case.
TEST_F(TabsTest, ARefreshKeepsTheHistoryOfAnUnchangedFileAndAlwaysTheCursor) {
    run(TabCommand::digit(4));
    run(Kind::down);
    refresh();
    EXPECT_EQ(state().cursor.string, 2);
    EXPECT_EQ(tabs->undoName(tabID), "Type Fret");
    run(Kind::undo);
    EXPECT_EQ(storedFret(0, 0, 1), std::nullopt);
    run(Kind::redo);

    // Undo and redo have put the cursor back on string 1, where the fret was typed, so two moves
    // bring it to string 3.
    run(Kind::down);
    run(Kind::down);
    TabPart outside = stored();
    outside.measures[0].beats[2].setNote(TabNote(6, 9), 6);
    writeOutside(outside);
    refresh();
    EXPECT_EQ(state().cursor.string, 3) << "the cursor of the forgotten state";
    EXPECT_EQ(state().part, outside);
    EXPECT_EQ(tabs->undoName(tabID), std::nullopt);
    EXPECT_EQ(tabs->redoName(tabID), std::nullopt);
}

// The outside text is replaced by a save from a model that has not seen it, so the history folder
// is the one place left where it can be found.
TEST_F(TabsTest, AVersionAnotherWriterLeftIsKeptBeforeASaveOverwritesIt) {
    run(TabCommand::digit(3));
    EXPECT_TRUE(savedVersions(songFolder / "tabs").empty()) << "our own saves keep nothing";
    TabPart outside = stored();
    outside.measures[0].beats[1].setNote(TabNote(2, 7), 2);
    writeOutside(outside);
    // Read before the next save, as the kept version must match these bytes exactly and not merely
    // hold the same notes.
    const std::string outsideText = readFile(tabFile());

    run(Kind::down);
    run(TabCommand::digit(8));  // the model still holds its own state
    EXPECT_EQ(storedFret(0, 0, 2), 8);
    const auto versions = savedVersions(songFolder / "tabs");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(readFile(versions[0]), outsideText);
}

// With no state there is nothing for a typed fret to change, so the damaged bytes stay as they are
// instead of being replaced by a new tab.
TEST_F(TabsTest, AnUnreadableTabStaysSoUntilTheNextRefresh) {
    writeFile(tabFile(), "\xff\xfe not text");
    EXPECT_EQ(tabs->state(ref(), song()), std::nullopt);
    EXPECT_TRUE(tabs->unreadable().contains(tabID));
    run(TabCommand::digit(1));
    EXPECT_EQ(readFile(tabFile()), "\xff\xfe not text");

    writeOutside(TabPart("Guitar 1", Tuning::standard(), 0, InstrumentPreset::cleanGuitar,
                         {TabMeasure::rests(TimeSignature::fourFour)}));
    // The file is readable by now, but the failed read is remembered until the refresh forgets it.
    EXPECT_EQ(tabs->state(ref(), song()), std::nullopt);
    refresh();
    EXPECT_TRUE(tabs->state(ref(), song()).has_value());
}

TEST_F(TabsTest, ANewTabAddsTheTabsSectionAndIsShown) {
    // Takes the section out first, so that finding it in the order afterwards proves that the new
    // tab put it back.
    ASSERT_TRUE(models->records.changeSong(songID, [](SongMeta& m) { m.removeSection("tabs"); }));
    loadLibraryNow(*model);
    EXPECT_EQ(tabs->openTab(song())->id, tabID) << "without a choice the first tab";
    tabs->newTab(true, song());
    settle();
    const SongMeta meta = storedMeta();
    ASSERT_EQ(meta.tabs.size(), 2u);
    EXPECT_EQ(meta.tabs[1].title, "Bass 1");
    EXPECT_NE(std::find(meta.sectionOrder.begin(), meta.sectionOrder.end(), "tabs"),
              meta.sectionOrder.end());
    // Making a tab also chooses it; before that, openTab fell back to the first.
    EXPECT_EQ(tabs->openTab(song())->id, meta.tabs[1].id);
    EXPECT_EQ(TabFile::read(readFile(songFolder / "tabs" / meta.tabs[1].file)).stringCount(), 4);
}

// The rows build on each other: the first stores "Lead", and the two blank titles must leave that
// name standing. A title lives in three places, "song.json", the tab file and the loaded state,
// and they have to agree.
TEST_F(TabsTest, RenamingTrimsBlanksAndIgnoresAnEmptyTitle) {
    run(TabCommand::digit(2));
    for (const auto& [given, kept] : std::vector<std::pair<std::string, std::string>>{
             {"  Lead \t", "Lead"}, {" \t ", "Lead"}, {"", "Lead"}}) {
        tabs->rename(tabID, given, song());
        settle();
        EXPECT_EQ(storedMeta().tabs[0].title, kept) << given;
        EXPECT_EQ(stored().title, kept) << given;
        EXPECT_EQ(state().part.title, kept) << given;
    }
    // Saving writes the loaded part whole, so a state still holding the old title would bring it
    // back here.
    run(TabCommand::digit(4));  // a save keeps the new title
    EXPECT_EQ(stored().title, "Lead");
    EXPECT_EQ(tabs->undoName(tabID), "Type Fret");
}

TEST_F(TabsTest, DeletingATabMovesItToRecentlyDeleted) {
    run(TabCommand::digit(2));
    // Taken before the removal, since ref() reports a failure once the song has no record of the
    // tab.
    const std::string file = ref().file;
    tabs->remove(tabID, song());
    settle();
    EXPECT_TRUE(storedMeta().tabs.empty());
    EXPECT_FALSE(fs::exists(songFolder / "tabs" / file));
    Library library = *model->library();
    const auto items = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Guitar 1");
    // The loaded state and the undo steps go with the tab, so nothing is left under its id.
    EXPECT_FALSE(tabs->states().contains(tabID));
    EXPECT_EQ(tabs->history(tabID), nullptr);
    EXPECT_EQ(tabs->openTab(song()), std::nullopt);
}

// The command only opens a prompt holding the present text; the part changes when the prompt is
// committed, as one undo step. The prompt's chord flag decides whether the text goes to the beat
// or to the measure.
TEST_F(TabsTest, PromptsSetChordNamesAndSectionLabels) {
    run(Kind::chordName);
    ASSERT_TRUE(tabs->textPrompt().has_value());
    EXPECT_TRUE(tabs->textPrompt()->chord);
    EXPECT_EQ(tabs->textPrompt()->text, "");
    tabs->commitPrompt(*tabs->textPrompt(), "  Am7 ");
    settle();
    EXPECT_EQ(tabs->textPrompt(), std::nullopt);
    EXPECT_EQ(stored().measures[0].beats[0].chord, "Am7");
    EXPECT_EQ(tabs->undoName(tabID), "Chord Name");
    run(Kind::chordName);
    EXPECT_EQ(tabs->textPrompt()->text, "Am7");

    run(Kind::sectionLabel);
    EXPECT_FALSE(tabs->textPrompt()->chord);
    tabs->commitPrompt(*tabs->textPrompt(), " Verse ");
    settle();
    EXPECT_EQ(stored().measures[0].section, "Verse");
    EXPECT_EQ(tabs->undoName(tabID), "Section Label");
    // A label's words are joined by single blanks; a chord name is one word in the file.
    tabs->commitPrompt(TabTextPrompt{ref(), song().id(), false, ""}, " Verse \t  2\n Chorus ");
    tabs->commitPrompt(TabTextPrompt{ref(), song().id(), true, ""}, " C maj7 ");
    settle();
    EXPECT_EQ(stored().measures[0].section, "Verse 2 Chorus");
    EXPECT_EQ(stored().measures[0].beats[0].chord, "Cmaj7");
    // An empty text removes the label altogether instead of storing an empty one.
    tabs->commitPrompt(TabTextPrompt{ref(), song().id(), false, "Verse"}, "");
    settle();
    EXPECT_EQ(stored().measures[0].section, std::nullopt);
}

TEST_F(TabsTest, CutAndPasteMoveBeatsThroughTheSharedClipboard) {
    run(TabCommand::digit(5));
    run(Kind::paste);  // an empty clipboard
    // Pasting nothing adds no step: the one entry is the typed fret.
    EXPECT_EQ(tabs->history(tabID)->entries().size(), 1u);
    run(Kind::cut);
    EXPECT_TRUE(tabs->clipboard().has_value());
    EXPECT_EQ(tabs->undoName(tabID), "Cut");
    // The cut empties the beat but leaves it in the bar, so one move right reaches beat 1 and the
    // paste lands there.
    EXPECT_EQ(storedFret(0, 0, 1), std::nullopt);
    run(Kind::right);
    run(Kind::paste);
    EXPECT_EQ(tabs->undoName(tabID), "Paste");
    EXPECT_EQ(storedFret(0, 1, 1), 5);
}

// The caller supplies the step's name, which is what undo then shows. Each setter is a separate
// step, so a single undo brings back the sound alone.
TEST_F(TabsTest, TuningCapoAndSoundAreStepsOfTheirGivenNames) {
    const Tuning dropD{{38, 45, 50, 55, 59, 64}};
    tabs->setTuning("Change Tuning", ref(), song(), dropD);
    settle();
    EXPECT_EQ(stored().tuning(), dropD);
    tabs->setCapo("Change Capo", ref(), song(), 3);
    settle();
    EXPECT_EQ(stored().capo(), 3);
    tabs->setSound("Change Sound", ref(), song(), InstrumentPreset::cleanBass);
    settle();
    EXPECT_EQ(stored().sound(), InstrumentPreset::cleanBass);
    EXPECT_EQ(tabs->undoName(tabID), "Change Sound");
    run(Kind::undo);
    EXPECT_EQ(stored().sound(), InstrumentPreset::cleanGuitar);
}

// Going from six strings to four hides the note on string 6 without deleting it, while the cursor,
// which stood on that string, has to move onto one that still exists.
TEST_F(TabsTest, NotesOnStringsATuningNoLongerHasStayInTheFile) {
    for (int i = 0; i < 5; ++i)
        run(Kind::down);
    run(TabCommand::digit(3));  // string 6
    tabs->setTuning("Change Tuning", ref(), song(), Tuning{{28, 33, 38, 43}});
    settle();
    EXPECT_EQ(stored().stringCount(), 4);
    EXPECT_EQ(storedFret(0, 0, 6), 3);
    EXPECT_LE(state().cursor.string, 4);
    tabs->playback().play(ref(), song());  // the note is left out of what sounds
    EXPECT_TRUE(tabs->playback().isPlaying(tabID));
}

// Text that is not a whole number, such as "fast" or "75.5", falls back to 100 just as a missing
// value does. For the count-in, "yes" is no substitute for "true" and reads as off.
TEST(TabsSettings, SpeedAndCountInComeFromTheDefaults) {
    struct Case {
        std::optional<std::string> speed;
        std::optional<std::string> countIn;
        int expectedSpeed;
        bool expectedCountIn;
    };
    for (const Case& c :
         {Case{"75", "true", 75, true}, Case{"fast", std::nullopt, 100, false},
          Case{"75.5", "false", 100, false}, Case{std::nullopt, "yes", 100, false}}) {
        // A new store for each case, so that a value left out is really absent and not the
        // previous case's.
        MemoryDefaults defaults;
        if (c.speed) defaults.setData(TabPracticeSettings::speedKey, *c.speed);
        if (c.countIn) defaults.setData(TabPracticeSettings::countInKey, *c.countIn);
        EXPECT_EQ(TabPracticeSettings::storedSpeed(defaults), c.expectedSpeed)
            << c.speed.value_or("none");
        EXPECT_EQ(TabPracticeSettings::storedCountIn(defaults), c.expectedCountIn)
            << c.countIn.value_or("none");
    }
}

TEST_F(TabsTest, EverySettingAssignmentIsStored) {
    // With the key gone, setting 100, the speed used when none is stored, must still write it; a
    // setter that skipped equal values would leave nothing here.
    defaults->remove(TabPracticeSettings::speedKey);
    tabs->practice().setSpeed(100);
    EXPECT_EQ(defaults->data(TabPracticeSettings::speedKey), "100");
    tabs->practice().setCountIn(false);
    EXPECT_EQ(defaults->data(TabPracticeSettings::countInKey), "false");
    tabs->practice().setSpeed(60);
    // A second model over the same defaults stands for the next start of the application: it takes
    // up the stored speed and begins with the whole tab as its loop.
    TabsModel again(*model, *parts);
    EXPECT_EQ(again.practice().speed(), 60);
    EXPECT_EQ(again.practice().practiceLoop(), TabLoop::whole());
}

// Every fret of a tab, by measure, beat, string and fret.
std::set<std::tuple<std::size_t, std::size_t, int, int>> frets(const TabPart& part) {
    // A set keeps the entries sorted, which std::includes needs further down, and merges a fret
    // found in several files into one.
    std::set<std::tuple<std::size_t, std::size_t, int, int>> found;
    for (std::size_t m = 0; m < part.measures.size(); ++m)
        for (std::size_t b = 0; b < part.measures[m].beats.size(); ++b)
            for (const TabNote& note : part.measures[m].beats[b].notes)
                found.emplace(m, b, note.string, note.fret);
    return found;
}

// Every cut point of a tab file, one byte after another: the tab opened and a fret typed
// where the cursor stands, as a user first does. Every fret the cut file held is in a file
// on disk, and its bytes stay whole, as the tab file or kept beside it.
TEST_F(TabsTest, EveryCutOfATabFileKeepsItsFretsOnDiskAfterTheFirstFretTyped) {
    // Five frets on strings 2 to 6 in two measures, with a section label. String 1 stays free, so
    // the fret typed there replaces none of them.
    TabPart part = stored();
    part.measures = {TabMeasure::rests(TimeSignature::fourFour),
                     TabMeasure::rests(TimeSignature::fourFour)};
    part.measures[0].section = "Intro";
    part.measures[0].beats[0] = *TabFile::parseBeat("4 2:5 3:7");
    part.measures[0].beats[2] = *TabFile::parseBeat("8 4:12");
    part.measures[1].beats[1] = *TabFile::parseBeat("4 6:3 5:2");
    writeOutside(part);
    const std::string whole = readFile(tabFile());
    // Makes sure the uncut text reads back with all five; otherwise the loop could pass with
    // nothing to lose.
    ASSERT_GE(frets(TabFile::read(whole)).size(), 5u);
    // Runs from the empty file up to and including the whole one.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const std::string cut = whole.substr(0, size);
        writeFile(tabFile(), cut);
        // Without this the model would go on with the state of the previous cut and not read the
        // new text.
        tabs->forgetStates();
        wait(5);
        run(TabCommand::digit(3));
        const std::string at = "cut at byte " + std::to_string(size) + ":\n" + cut;
        const auto copies = LibraryDocument::damagedCopies(tabFile());
        // Collects what can still be found on disk: first the frets of the saved tab file, then
        // those of each copy beside it.
        auto onDisk = frets(stored());
        bool kept = readFile(tabFile()) == cut;
        for (const fs::path& copy : copies) {
            const std::string bytes = readFile(copy);
            kept = kept || bytes == cut;
            const auto more = frets(TabFile::read(bytes));
            onDisk.insert(more.begin(), more.end());
            // Removed before the next round, so that frets kept from one cut cannot make up for a
            // loss in another.
            fs::remove(copy);
        }
        // A cut that is Cadrillo's own form, as an empty tab is, was written as it stands.
        const bool ownForm = TabFile::write(TabFile::read(cut)) == cut;
        EXPECT_TRUE(kept || ownForm || cut.empty()) << at;
        // Only the frets that the reader finds in the cut text count; those beyond the cut were
        // lost before the tab was opened.
        const auto held = frets(TabFile::read(cut));
        EXPECT_TRUE(std::includes(onDisk.begin(), onDisk.end(), held.begin(), held.end())) << at;
        EXPECT_FALSE(model->errorMessage().has_value()) << at;
    }
}

}  // namespace
}  // namespace cadrillo::testsupport
