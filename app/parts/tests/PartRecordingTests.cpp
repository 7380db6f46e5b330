// Recording keys into a part on fake time against the offline click: the count-in and the
// downbeat, keys placed against it, the part's new length, note repeat and the pedal.

#include "app/parts/PartRecording.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// Drives a recording on a fake clock and reads back what it wrote. A test calls start() first: it
// begins the recording, renders a little of the click so that the downbeat becomes known, and
// moves the clock one poll on so that the recorder picks it up. Key presses are then given in
// quarters from that downbeat, in rising order because the clock can't go back. After
// finishRecording(), stored() waits for the write and reads the part's notes from its file. The
// tests on the plain parts fixture at the end cover the keyboard's sound without a recording.
class Recording : public PartsTest {
  protected:
    // Starts recording into the part and lets the click place its downbeat.
    void start(const InstrumentPart& into) {
        clock->advance(1s);
        parts->recording().startRecording(into.id, song().id());
        ASSERT_EQ(parts->recording().recordingPartID(), into.id);
        // The click sets its downbeat while rendering, so 10 ms of sound have to be drawn before
        // it can be read. Zero means it isn't set yet.
        play(0.01);
        downbeat = click->signal()->downbeat();
        ASSERT_NE(downbeat.value(), 0u);
        clock->advance(PartRecording::downbeatPoll);
    }
    // The clock at a capture position, in quarters from the downbeat at 120.
    void at(double quarter) {
        // Host time is in nanoseconds here and a quarter at 120 lasts half a second: with the
        // downbeat at 3 s, quarter 1.5 is due at 3.75 s and quarter -0.1 at 2.95 s.
        const auto due = std::chrono::nanoseconds(
            static_cast<std::int64_t>(static_cast<double>(downbeat.value()) + quarter * 0.5e9));
        ASSERT_GE(due, clock->now());
        clock->advance(due - clock->now());
    }
    // Without an end the key stays down, and the test releases it later or leaves it to the stop.
    void press(std::uint8_t pitch, double from, std::optional<double> to) {
        at(from);
        parts->recording().keyDown(pitch, 90, keys, true);
        if (!to) return;
        at(*to);
        parts->recording().keyUp(pitch);
    }
    // Reads the file and not the model's notes, so it has to wait for the pending write first.
    std::vector<PartNote> stored() {
        written();
        Library library = *model->library();
        return SongParts(library).readPartNotes(part(), songFolder);
    }

    HostTime downbeat;
};

TEST_F(Recording, OneCountInBarPutsTheDownbeatTwoSecondsOnAtTransportFour) {
    start(keys);
    // The recording starts at 1 s, and one count-in bar of four quarters at 120 takes 2 s more.
    EXPECT_EQ(toSeconds(downbeat).value(), 3);
    EXPECT_EQ(click->signal()->downbeatQuarter().value(), 4);
    EXPECT_EQ(parts->currentOrigin().value(), 4) << "the other parts start at the downbeat";
    EXPECT_EQ(parts->playing(), PartsModel::Playing::song(songID));
    EXPECT_TRUE(parts->recording().isCountingIn());
    // Five milliseconds before the downbeat still counts as count-in; the downbeat itself no
    // longer does.
    at(-0.01);
    EXPECT_TRUE(parts->recording().isCountingIn());
    at(0);
    EXPECT_FALSE(parts->recording().isCountingIn());
}

TEST_F(Recording, WithTheClickRunningThePartsStartAtTheDownbeatItArms) {
    metronome->toggle();
    play(1.3);  // transport 2.6
    clock->advance(1s);
    parts->recording().startRecording(keys.id, song().id());
    EXPECT_EQ(parts->currentOrigin().value(), 0) << "not yet known";
    play(0.01);
    const QuarterNotes downbeat = click->signal()->downbeatQuarter();
    // 1.3 s at 120 is transport 2.6. The next bar line is at 4, and the count-in bar after it ends
    // at 8.
    EXPECT_EQ(downbeat.value(), 8) << "a bar after the next bar line";
    clock->advance(PartRecording::downbeatPoll);
    EXPECT_EQ(parts->currentOrigin(), downbeat);
    parts->recording().finishRecording();
    EXPECT_TRUE(metronome->isPlaying()) << "the user's click goes on";
    EXPECT_FALSE(metronome->partsPlaying());
}

TEST_F(Recording, KeysAroundTheDownbeatAndOneStillHeld) {
    start(keys);
    press(62, -0.3, std::nullopt);
    press(60, -0.1, std::nullopt);
    at(0.5);
    parts->recording().keyUp(62);
    at(0.9);
    parts->recording().keyUp(60);
    press(64, 1, std::nullopt);
    at(2);
    parts->recording().finishRecording();
    // 62 went down 0.3 quarters early and is left out, although it was held past the downbeat. 60
    // was just 0.1 early, so it is moved to 0 and keeps its release at 0.9. 64 was still held and
    // ends at the stop, 2, which makes it one quarter long.
    EXPECT_EQ(stored(), (std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(0.9), 90),
                                     PartNote(64, QuarterNotes(1), QuarterNotes(1), 90)}));
    // The first entry is the ticks per quarter, then come pitch, start, length and velocity: 0.9
    // quarters are 864 ticks.
    EXPECT_EQ(midoNotes(midiFile()),
              (std::vector<std::string>{"960", "60 0 864 90", "64 960 960 90"}));
    EXPECT_FALSE(metronome->isPlaying()) << "the click the recording started stops";
    EXPECT_EQ(parts->playing(), std::nullopt);
    EXPECT_EQ(parts->recording().recordingPartID(), std::nullopt);
}

TEST_F(Recording, ATakeIsOneUndoStepThatBringsTheOldNotesBackByteForByte) {
    // The old notes with a muted one and a pedal, so the MIDI file and the sidecar hold some.
    std::vector<PartNote> old = startNotes();
    PartNote muted(72, QuarterNotes(3), QuarterNotes(1), 60);
    muted.muted = true;
    old.push_back(muted);
    {
        Library library = *model->library();
        SongParts(library).savePartNotes(
            old, std::vector<ControllerEvent>{{ControllerKind::cc(64), QuarterNotes(0.5), 127}},
            keys, songFolder);
    }
    // The notes were saved without the model's knowledge. It has to read them before the take, or
    // undo would go back to other notes.
    reloadFromOutside();
    const fs::path sidecar = songFolder / "parts" / PartExtras::fileName(keys.file);
    const std::string midiBefore = readFile(midiFile());
    const std::string sidecarBefore = readFile(sidecar);

    start(keys);
    press(62, 0, 1);
    parts->recording().finishRecording();
    written();
    EXPECT_EQ(notes(), std::vector{PartNote(62, QuarterNotes(0), QuarterNotes(1), 90)})
        << "the take replaces every note";
    const std::string midiTaken = readFile(midiFile());
    EXPECT_FALSE(fs::exists(sidecar)) << "no muted note is left";
    ASSERT_TRUE(parts->undoHistory().canUndo(part(), song()));
    EXPECT_EQ(parts->undoHistory().history(keys.id)->undoName(), "Record");

    parts->undoHistory().undo(keys.id, songID);
    written();
    EXPECT_EQ(readFile(midiFile()), midiBefore);
    EXPECT_EQ(readFile(sidecar), sidecarBefore);
    // The model rounds and sorts notes, so the old ones go through the same step before they are
    // compared.
    EXPECT_EQ(notes(), PartsModel::roundedSorted(old));
    parts->undoHistory().redo(keys.id, songID);
    written();
    EXPECT_EQ(readFile(midiFile()), midiTaken);
    EXPECT_FALSE(fs::exists(sidecar));
}

TEST_F(Recording, ThePartTakesTheBarsItsNotesNeed) {
    const struct {
        double lastEnd;
        std::int64_t bars;
        std::size_t kept;
    } cases[] = {{9.5, 3, 2}, {16000, 999, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastEnd);
        start(keys);
        press(60, 0, 1);
        press(62, c.lastEnd - 0.5, c.lastEnd);
        parts->recording().finishRecording();
        settle();
        EXPECT_EQ(part().bars, c.bars);
        EXPECT_EQ(stored().size(), c.kept);
    }
}

TEST_F(Recording, NoteRepeatRecordsTheStepsOfAHeldKey) {
    parts->settings().setNoteRepeatOn(true);
    start(keys);
    press(60, 1.02, 1.6);
    parts->recording().finishRecording();
    // The steps are a quarter of a beat apart and sound for half of that. The press at 1.02 still
    // gets the step at 1, and the release at 1.6 cuts the third one to 0.1.
    EXPECT_EQ(stored(), (std::vector{PartNote(60, QuarterNotes(1), QuarterNotes(0.125), 90),
                                     PartNote(60, QuarterNotes(1.25), QuarterNotes(0.125), 90),
                                     PartNote(60, QuarterNotes(1.5), QuarterNotes(0.1), 90)}));
}

TEST_F(Recording, APedalStillDownIsReleasedAtTheStopOrJustBeforeThePartsEnd) {
    // The note needs one bar, so the part ends at 4. A stop at 3 lies inside it and releases the
    // pedal there; a stop at 6 lies beyond it, so the release goes one tick before the end.
    const struct { double stop, release; } cases[] = {{3, 3}, {6, 4 - 1.0 / 960}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        start(keys);
        press(60, 0, 1);
        at(1);
        parts->recording().sustainPedal(true);
        at(c.stop);
        parts->recording().finishRecording();
        const ControllerKind sustain = ControllerKind::cc(64);
        written();
        Library library = *model->library();
        const auto events = SongParts(library).readPartMIDI(part(), songFolder);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], (ControllerEvent{sustain, QuarterNotes(1), 127}));
        EXPECT_EQ(events[1].value, 0);
        // Half a tick, the most that rounding to 960 ticks a quarter can move the position.
        EXPECT_NEAR(events[1].position.value(), c.release, 1.0 / 1920);
    }
}

TEST_F(Recording, AFailedStartLeavesTheClickStopped) {
    addPart("Bass", InstrumentPreset::bass, {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)});
    // Makes the parts model again with a sound folder that isn't there, so the start fails on
    // loading.
    makeParts(dir / "no sounds");
    parts->recording().startRecording(keys.id, song().id());
    ASSERT_TRUE(parts->errorMessage());
    EXPECT_TRUE(parts->errorMessage()->startsWith("Recording couldn't start: "));
    EXPECT_FALSE(metronome->isPlaying());
    EXPECT_FALSE(metronome->partsPlaying());
    EXPECT_EQ(parts->recording().recordingPartID(), std::nullopt);
}

TEST_F(Recording, AFinishBeforeTheDownbeatWritesNothing) {
    const auto before = stampOf(midiFile());
    clock->advance(1s);
    // Doesn't use start(), which would go on until the downbeat is known. Here no click is
    // rendered, so the finish comes while the recorder is still waiting.
    parts->recording().startRecording(keys.id, song().id());
    parts->recording().keyDown(60, 90, keys, true);
    parts->recording().finishRecording();
    written();
    EXPECT_EQ(stampOf(midiFile()), before);
    EXPECT_EQ(clock->pendingCount(), 0u) << "the wait ended";
}

// The peak of the left channel, or 0 when nothing was rendered.
float loudest(const Rendered& out) {
    float most = 0;
    for (const float sample : out.left)
        most = std::max(most, std::abs(sample));
    return most;
}

TEST_F(PartsTest, ThePedalOnTheKeyboardSamplerHoldsAReleasedKeyUntilItIsLetGo) {
    // An organ tone lasts as long as it is held, so sound long after the key is up can be put down
    // to the pedal and not to a slow decay.
    const InstrumentPart organ = addPart("Organ", InstrumentPreset::organ, {});
    for (const bool pedal : {false, true}) {
        SCOPED_TRACE(pedal);
        parts->recording().sustainPedal(pedal);
        parts->recording().keyDown(60, 100, organ, false);
        play(0.2);
        parts->recording().keyUp(60);
        play(1.5);
        // Checks both rounds at once: sound must remain with the pedal down, and must be gone
        // without it.
        EXPECT_EQ(loudest(play(0.2)) > 0.01f, pedal);
        parts->recording().sustainPedal(false);
        play(1.5);
        EXPECT_LT(loudest(play(0.2)), 0.001f) << "the pedal let go";
    }
}

TEST_F(PartsTest, TheKeyboardSoundIsLoadedAheadOfTheFirstKey) {
    EXPECT_FALSE(parts->recording().keyboardPreset());
    parts->recording().loadKeyboardSound(keys);
    EXPECT_EQ(parts->recording().keyboardPreset(), keys.preset());
    EXPECT_FALSE(parts->errorMessage());
}

TEST_F(PartsTest, AKeyboardSoundThatFailsToLoadBecomesTheError) {
    makeParts(dir / "no sounds");
    parts->recording().loadKeyboardSound(keys);
    EXPECT_EQ(parts->errorMessage(),
              "Cadrillo's installation is incomplete: its instrument sounds are missing. Install "
              "Cadrillo again.");
    // A failed load leaves the preset unset, so the keyboard doesn't claim a sound it hasn't got.
    EXPECT_FALSE(parts->recording().keyboardPreset());
}

}  // namespace
}  // namespace cadrillo
