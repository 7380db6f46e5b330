/*
 * Runs a PartRollHost over the parts model, song and player that PartsTest sets up, and checks
 * what a roll would be told. An edit goes in through the host, or through a RollController on top
 * of it, passes to the parts model and is read back as written MIDI, undo names, selection and
 * signal counts. The host holds its own part and song, so a test that mutes the part in the model
 * hands both over again with update(). Sound is rendered on request and the clock is moved by
 * hand, so a preview can be measured without waiting.
 */
#include <QSignalSpy>

#include <chrono>
#include <cmath>

#include "app/parts/PartRecords.h"
#include "app/roll/PartRollHost.h"
#include "app/roll/RollController.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

class PartHost : public PartsTest {
  protected:
    void SetUp() override {
        // The fixture comes first, because the host is built from its model, part and song.
        PartsTest::SetUp();
        host = std::make_unique<PartRollHost>(*parts, part(), song());
    }
    void TearDown() override {
        // Released before the fixture is torn down, since the host was built on the model that the
        // fixture holds.
        host.reset();
        PartsTest::TearDown();
    }

    // Every signal of the host, counted together.
    std::vector<std::unique_ptr<QSignalSpy>> spyAll(RollHost& on) {
        // Held by pointer because a spy cannot be copied or moved into the vector.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // The braced list needs one type for all its members, so a signal with other parameters
        // could not simply be added here.
        for (const auto signal :
             {&RollHost::notesChanged, &RollHost::controllersChanged, &RollHost::materialChanged,
              &RollHost::selectionChanged, &RollHost::cursorChanged, &RollHost::defaultNoteChanged,
              &RollHost::clipboardChanged, &RollHost::historyChanged, &RollHost::playingChanged,
              &RollHost::settingsChanged, &RollHost::materialReplaced})
            spies.push_back(std::make_unique<QSignalSpy>(&on, signal));
        return spies;
    }
    static qsizetype total(const std::vector<std::unique_ptr<QSignalSpy>>& spies) {
        qsizetype n = 0;
        for (const auto& spy : spies)
            n += spy->count();
        return n;
    }

    // The highest absolute sample of the left channel over the next stretch of sound, 0 if nothing
    // was rendered. Rendering moves the sound on, so a caller lets a release ring out with play()
    // before it measures the next key.
    float loudest(double seconds) {
        const Rendered out = play(seconds);
        float most = 0;
        for (const float sample : out.left)
            most = std::max(most, std::abs(sample));
        return most;
    }

    std::unique_ptr<PartRollHost> host;
};

TEST_F(PartHost, AnswersFromThePartAndItsSong) {
    EXPECT_EQ(host->notes(), startNotes());
    EXPECT_EQ(host->partLength(), QuarterNotes(16));
    EXPECT_EQ(host->cursor(), QuarterNotes(0)) << "a part never given a cursor";
    EXPECT_TRUE(host->partSettings().isSongPart());
    EXPECT_EQ(host->defaultNote(), PartNote(60, QuarterNotes(0), QuarterNotes(0.25), 80));
    // Asserted because the next line dereferences it: the names must be present, though there are
    // none yet.
    ASSERT_TRUE(host->history().historyNames());
    EXPECT_TRUE(host->history().historyNames()->empty());

    InstrumentPart threeBars = part();
    threeBars.bars = 3;
    SongNode sixEight = song();
    sixEight.meta.timeSignature = TimeSignature{6, 8};
    sixEight.meta.key = "Bb minor";
    host->update(threeBars, sixEight);
    // A 6/8 bar lasts 6 * 4/8 = 3 quarters, so three bars give 9; counted in 4/4 they would give
    // 12.
    EXPECT_EQ(host->partLength(), QuarterNotes(9));
    EXPECT_EQ(host->timeSignature(), (TimeSignature{6, 8}));
    EXPECT_EQ(host->songKey(), "Bb minor");

    // A cursor before the start is held at 0.
    host->setCursor(QuarterNotes(-2));
    EXPECT_EQ(host->cursor(), QuarterNotes(0));
    host->setCursor(QuarterNotes(5.5));
    // With nothing playing, the position is the cursor's.
    EXPECT_EQ(host->position(), QuarterNotes(5.5));
}

TEST_F(PartHost, EveryCommitIsWrittenAndStepsBackByName) {
    auto edit = [&](std::vector<PartNote> notes, NoteSelection selection) {
        return NoteEdit{std::move(notes), std::move(selection), 0};
    };
    QSignalSpy notesSpy(host.get(), &RollHost::notesChanged);
    QSignalSpy historySpy(host.get(), &RollHost::historyChanged);
    host->commitEdit(edit({PartNote(62, QuarterNotes(0), QuarterNotes(1), 100)}, {0}), "First");
    // Each string after the first is pitch, start, length and velocity, with times in ticks of 960
    // to the quarter. The note of 0.5 at quarter 2 in the next commit therefore reads 1920 and
    // 480.
    EXPECT_EQ(midoWritten(), (std::vector<std::string>{"960", "62 0 960 100"}));
    host->commitEdit(edit({PartNote(62, QuarterNotes(0), QuarterNotes(1), 100),
                           PartNote(65, QuarterNotes(2), QuarterNotes(0.5), 70)},
                          {1}),
                     "Second");
    EXPECT_EQ(midoWritten(), (std::vector<std::string>{"960", "62 0 960 100", "65 1920 480 70"}));
    // One announcement per commit exactly; the history's count below is only a lower bound, so it
    // may announce more often.
    EXPECT_EQ(notesSpy.count(), 2);
    EXPECT_GE(historySpy.count(), 2);
    EXPECT_EQ(host->selection(), NoteSelection{1});
    EXPECT_EQ(host->history().undoName(), "Second");
    EXPECT_EQ(host->history().redoName(), std::nullopt);

    host->history().undo();
    host->history().undo();
    EXPECT_FALSE(host->history().canUndo());
    EXPECT_EQ(host->history().undoName(), std::nullopt);
    EXPECT_EQ(host->history().redoName(), "First");
    // Undone steps stay in the list, oldest first, and both carry the flag true here because both
    // have been taken back.
    EXPECT_EQ(*host->history().historyNames(),
              (std::vector<RollHistory::HistoryName>{{"First", true}, {"Second", true}}));
    EXPECT_EQ(midoWritten().size(), 4u) << "the three notes the part started with";

    // Entry 2 is the state after the second step, so from the start this redoes both commits at
    // once.
    host->history().goToHistoryEntry(2);
    EXPECT_EQ(host->notes().size(), 2u);
    EXPECT_EQ(host->history().undoName(), "Second");
}

TEST_F(PartHost, AnEqualUpdateAndOtherPartsAnnounceNothing) {
    const InstrumentPart bass = addPart("Bass", InstrumentPreset::bass,
                                        {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)});
    // Brings the host up to date with the song that now has the Bass part, so that nothing left
    // over from adding it is counted by the spies made next.
    host->update(part(), song());
    const auto spies = spyAll(*host);
    // The song differs only in its lists of files, which must not count as a change for the roll.
    SongNode moreTakes = song();
    moreTakes.takeFiles.push_back("Take 9.caf");
    moreTakes.partFiles.push_back("stray.mid");
    host->update(part(), moreTakes);
    EXPECT_EQ(host->song().takeFiles, song().takeFiles) << "the song was not replaced";

    // An edit and a cursor move in the Bass part of the same song: the host of the Keys part has
    // to stay silent.
    parts->applyEdit({PartNote(41, QuarterNotes(0), QuarterNotes(1), 90)}, {0}, "Bass Edit",
                     bass.id, song().id());
    parts->settings().setCursor(bass, 3);
    host->setClipboard(std::nullopt);  // as held
    EXPECT_EQ(total(spies), 0);

    const NoteClip clip{{PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)}, QuarterNotes(1)};
    QSignalSpy clipboard(host.get(), &RollHost::clipboardChanged);
    host->setClipboard(clip);
    // The first call brings a new clip and is announced; this one equals the clip held and is not,
    // which leaves the count at 1.
    host->setClipboard(clip);
    EXPECT_EQ(clipboard.count(), 1);
}

// The model names the part of each change; another part's host takes nothing again, so the
// lists it handed out by reference stay where they are.
TEST_F(PartHost, AnEditOfOnePartReachesOnlyItsOwnHost) {
    const InstrumentPart bass = addPart("Bass", InstrumentPreset::bass,
                                        {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)});
    PartRollHost bassHost(*parts, bass, song());
    // The address of the list's storage, compared at the end: if it has not moved, a reference
    // handed out earlier still leads to the same notes.
    const PartNote* bassNotes = bassHost.notes().data();
    const auto bassSpies = spyAll(bassHost);
    // Collects the part named by each model signal below, to show that none of them speaks for the
    // Bass part.
    std::vector<UUID> named;
    for (const auto concern :
         {&PartsModel::notesChanged, &PartsModel::selectionChanged, &PartsModel::cursorChanged,
          &PartsModel::historyChanged, &PartsModel::settingsChanged})
        QObject::connect(parts.get(), concern,
                         [&](const UUID& partID) { named.push_back(partID); });
    QSignalSpy keysNotes(host.get(), &RollHost::notesChanged);

    host->commitEdit(NoteEdit{{PartNote(62, QuarterNotes(0), QuarterNotes(1), 100)}, {0}, 0},
                     "Keys Edit");
    host->setCursor(QuarterNotes(2));
    host->history().undo();
    // Comes before the counts, so that whatever it lets through is counted too.
    settle();

    EXPECT_EQ(keysNotes.count(), 2) << "the edit and its undo";
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(named.empty());
    for (const UUID& partID : named)
        EXPECT_EQ(partID, part().id);
    EXPECT_EQ(total(bassSpies), 0);
    EXPECT_EQ(bassHost.notes().data(), bassNotes) << "the bass notes were not taken again";
}

TEST_F(PartHost, PlaysAloneOverTheSongAndAMutedPartIsSilentInIt) {
    parts->records().updatePart(part().id, song().id(), [](InstrumentPart& p) { p.muted = true; });
    settle();
    // The host still holds the part as it was before the muting, so it is given the new one.
    host->update(part(), song());
    ASSERT_TRUE(host->part().muted);
    parts->player().playPart(song(), std::nullopt);
    ASSERT_EQ(parts->playing(), PartsModel::Playing::song(songID));
    // The song is playing, but the muted part has no share in it, so its roll does not count as
    // playing.
    EXPECT_FALSE(host->transport().isPlaying());

    QSignalSpy playing(host.get(), &RollHost::playingChanged);
    // Because this roll is not playing, the toggle starts the part alone in place of the song
    // instead of stopping the song.
    host->transport().togglePlay();
    EXPECT_EQ(parts->playing(), PartsModel::Playing::part(keys.id)) << "the part alone";
    EXPECT_TRUE(host->transport().isPlaying());
    EXPECT_EQ(playing.count(), 1);
    // The second toggle stops everything; the song does not resume.
    host->transport().togglePlay();
    EXPECT_EQ(parts->playing(), std::nullopt);
    EXPECT_FALSE(host->transport().isPlaying());

    parts->records().updatePart(part().id, song().id(), [](InstrumentPart& p) { p.muted = false; });
    settle();
    host->update(part(), song());
    parts->player().playPart(song(), std::nullopt);
    // Once unmuted, the part is heard in the song, and the same song playback now counts as
    // playing for its roll.
    EXPECT_TRUE(host->transport().isPlaying());
    parts->player().stop();
}

TEST_F(PartHost, APreviewSoundsAtVelocity100ForAQuarterSecond) {
    host->transport().previewNote(60);
    // The end of the preview waits on the manual clock, not on the rendered sound, so the key
    // stays down through the 0.2 seconds measured next.
    EXPECT_EQ(clock->nextDue(), std::chrono::milliseconds(250));
    const float previewed = loudest(0.2);
    EXPECT_GT(previewed, 0.01);
    // Reaches the due time exactly, which lets the key go.
    clock->advance(std::chrono::milliseconds(250));
    play(1.5);  // the release rings out
    EXPECT_LT(loudest(0.2), 0.001);

    host->transport().keyDown(60, 100);
    EXPECT_NEAR(loudest(0.2), previewed, previewed * 0.02) << "the same key at velocity 100";
    host->transport().keyUp(60);
    play(1.5);
    host->transport().keyDown(60, 30);
    // Shows that velocity changes the loudness at all; otherwise the match at velocity 100 above
    // would say nothing.
    EXPECT_LT(loudest(0.2), previewed * 0.8);
    host->transport().keyUp(60);
}

TEST_F(PartHost, APartSwitchedMidDragReceivesNoCommit) {
    const InstrumentPart bass = addPart("Bass", InstrumentPreset::bass,
                                        {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)});
    host->update(part(), song());
    RollController roll(*host, *defaults, *clock, false);
    // A drag of the Keys part's first note, under way.
    roll.gesture().setInteraction(RollInteraction::Move{0, {}, false, host->notes(), {0}});
    // An edit shown but not yet committed: the first note raised to 72, the other two as they
    // were.
    roll.gesture().setPreview(NoteEdit{
        {PartNote(72, QuarterNotes(0), QuarterNotes(1), 100), startNotes()[1], startNotes()[2]},
        {0},
        0});

    QSignalSpy replaced(host.get(), &RollHost::materialReplaced);
    // Another part, not a new state of the same one, so the host announces its material as
    // replaced and the roll must drop the drag and its preview.
    host->update(bass, song());
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(roll.gesture().interaction(), std::nullopt);
    EXPECT_EQ(roll.gesture().preview(), std::nullopt);
    EXPECT_EQ(host->notes(),
              (std::vector<PartNote>{PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)}));
    // The Bass part has no undo step and its written notes are unchanged, so the Keys drag was not
    // written into it.
    EXPECT_FALSE(host->history().canUndo());
    EXPECT_EQ(midoWritten("Bass"), (std::vector<std::string>{"960", "40 0 960 90"}));
}

TEST_F(PartHost, TheRollsCommandsCommitThroughThePartsModel) {
    RollController roll(*host, *defaults, *clock, false);
    roll.perform(RollCommand::of(RollCommand::Case::selectAll));
    roll.perform(RollCommand::of(RollCommand::Case::copy));
    EXPECT_EQ(roll.menus().toast(), "Copied 3 notes");
    // The paste starts here: quarter 8 is tick 7680, and the notes copied from quarters 1 and 2
    // land at 8640 and 9600.
    host->setCursor(QuarterNotes(8));
    roll.perform(RollCommand::of(RollCommand::Case::paste));
    EXPECT_EQ(midoWritten(),
              (std::vector<std::string>{"960", "60 0 960 100", "64 960 960 90", "67 1920 1920 80",
                                        "60 7680 960 100", "64 8640 960 90", "67 9600 1920 80"}));
    // The pasted notes become the selection, so the transposition that follows leaves the first
    // three alone.
    EXPECT_EQ(host->selection(), (NoteSelection{3, 4, 5}));

    roll.perform(RollCommand::transpose(-12));
    EXPECT_EQ(host->history().undoName(), "Transpose 3 Notes");
    // Index 0 is the tick line and 1 to 3 are the first notes, so 4 is the first pasted one: 60 -
    // 12 = 48.
    EXPECT_EQ(midoWritten()[4], "48 7680 960 100");

    roll.perform(RollCommand::of(RollCommand::Case::undo));
    roll.perform(RollCommand::of(RollCommand::Case::undo));
    // The first undo took back the transposition and the second the paste; the toast names the
    // latest.
    EXPECT_EQ(roll.menus().toast(), "Undo Paste");
    EXPECT_EQ(midoWritten().size(), 4u);
    roll.perform(RollCommand::of(RollCommand::Case::redo));
    EXPECT_EQ(roll.menus().toast(), "Redo Paste");
    EXPECT_EQ(midoWritten().size(), 7u);
}

TEST_F(PartHost, LaneCommandsCommitTheControllerEvents) {
    const ControllerEvent down{ControllerKind::cc(64), QuarterNotes(0.5), 127};
    const ControllerEvent up{ControllerKind::cc(64), QuarterNotes(3.5), 0};
    const ControllerEvent bend{ControllerKind::pitchBend(), QuarterNotes(1), 9000};
    parts->applyControllerEdit({down, bend, up}, std::nullopt, "Pedal", part().id, song().id());
    RollController roll(*host, *defaults, *clock, false);
    EXPECT_EQ(host->partSettings().controllers().size(), 3u);

    roll.perform(RollCommand::of(RollCommand::Case::sustainToLength));
    EXPECT_EQ(host->history().undoName(), "Convert Sustain to Note Length");
    // The pedal events are used up by the conversion, while the pitch bend between them stays.
    EXPECT_EQ(host->partSettings().controllers(), std::vector<ControllerEvent>{bend});
    // The first two notes end while the pedal is down and now last until it comes up.
    EXPECT_EQ(midoWritten(), (std::vector<std::string>{"960", "60 0 3360 100", "64 960 2400 90",
                                                       "67 1920 1920 80"}));

    // Clearing acts on the lane on display, so the lane is chosen first.
    roll.display().setLaneKind(ControllerKind::pitchBend());
    roll.perform(RollCommand::of(RollCommand::Case::clearLane));
    EXPECT_EQ(host->history().undoName(), "Clear Pitch Bend");
    EXPECT_TRUE(host->partSettings().controllers().empty());
}

}  // namespace
}  // namespace cadrillo
