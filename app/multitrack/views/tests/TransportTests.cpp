// The transport bar and its Bounce menu over a real library: the position text, the stored
// settings, playing and recording on a private PulseAudio through Space and R, and the two
// bounces checked with ffprobe, with "session.json", "song.json" and the audio files read
// from disk.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>

#include <cmath>
#include <limits>

#include "app/multitrack/DAWRecorder.h"
#include "app/multitrack/views/DAWBounceMenu.h"
#include "app/multitrack/views/DAWTransport.h"
#include "app/multitrack/views/tests/DAWViewFixture.h"
#include "core/library/Library.h"
#include "core/multitrack/DAWRecording.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo::testsupport {
namespace {

// Adds what the transport tests share: finding the bar, typing where the focus is, letting the
// app's clock run and reading takes back from disk. Playing and recording need a sound server and
// are left to the derived fixture below, so tests on this class stay with settings, notices and
// rendering.
class TransportTest : public DAWViewTest {
  protected:
    DAWTransport& transport() const {
        // Searched at each call because every show() makes a new area. A reference taken before a
        // second show() belongs to the old bar and must not be used after it.
        auto* bar = section->findChild<DAWTransport*>();
        // GoogleTest's ASSERT macros return without a value, so they can't be used in a function
        // that returns one.
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    QString position() const { return transport().positionLabel()->text(); }
    // Keys as the user types them, wherever the focus is in the window.
    void type(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key);
        idle();
    }
    // Lets real time pass with the app's clock following it, until `done`.
    bool runUntil(const std::function<bool()>& done, int milliseconds = 30000) {
        // The limit is in real milliseconds, while the app's clock moves 10 milliseconds with each
        // poll. Work that waits on either clock can therefore go on, and settle() handles what has
        // come due before the condition is looked at.
        return QTest::qWaitFor(
            [&] {
                clock->advance(std::chrono::milliseconds(10));
                settle();
                return done();
            },
            milliseconds);
    }
    // A session "Session 1", made with the empty area's button, with an instrument lane.
    void sessionOne() {
        show();
        ASSERT_TRUE(waitFor([&] { return section->emptyState()->isVisible(); }));
        QTest::mouseClick(section->emptyState()->findChild<QPushButton*>("newSession"),
                          Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
        // The new lane brings a region with it, which the test of the long session later moves.
        ops().addLane(DAWLaneKind::instrument);
        idle();
        // A failed ASSERT ends only this helper, not the test that called it.
        ASSERT_EQ(daw().session()->name, "Session 1");
    }
    // Without `settle`, the render the item starts is still running on return.
    bool chooseBounceItem(const QString& itemText, bool settle = true) {
        QToolButton* button = transport().bounceMenu()->button();
        // The click that opens the menu is handed over as a function, so that choose() can be
        // ready for the menu before it appears. The result tells whether the item could be chosen.
        const bool chosen = choose([&] { QTest::mouseClick(button, Qt::LeftButton); }, itemText);
        if (settle) idle();
        return chosen;
    }
    // Picks an item of the snap pop-up as a pointer does.
    static void pick(QComboBox* picker, int row) {
        picker->showPopup();
        QAbstractItemView* list = picker->view();
        // The click goes to the list's viewport, the widget that takes the mouse in an item view,
        // at the centre of the row. The picker thus runs the same path as for a user, which
        // setting its index would skip.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    static std::string codec(const fs::path& file) {
        // The options strip the key and the section lines, so the output is the bare codec name
        // and a newline, as in "aac\n" for a file with one stream.
        return runTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                        "default=noprint_wrappers=1:nokey=1", file.string()})
            .out;
    }
    // Reads the song's file anew each time, from wherever `song` points at that moment; the
    // renaming test changes that path midway.
    std::vector<Take> storedTakes() const { return library().readSongMeta(song).meta.takes; }
};

// A beat is 4 / unit quarter notes and both numbers count from 1. In 6/8 a beat is 0.5, so 3.5 is
// 7 beats: one bar of 6 and one beat more, "2.2". In 3/4, 7.5 is two bars and 1.5 beats, "3.2".
TEST(TransportPosition, IsBarAndBeatOfTheMeter) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        TimeSignature meter;
        double position;
        const char* text;
    };
    // Beats are cut off and not rounded, so 3.99 is still beat 4. Positions below zero or not a
    // number read as the start. A zero in the meter counts as 1: for 4/0 a beat is 4 quarter notes
    // and a bar 16, so 17 is "2.1", where 4/4 would give "5.2".
    for (const Case& c :
         {Case{{4, 4}, 0, "1.1"}, Case{{4, 4}, 3.99, "1.4"}, Case{{4, 4}, 4, "2.1"},
          Case{{6, 8}, 3.5, "2.2"}, Case{{3, 4}, 7.5, "3.2"}, Case{{4, 4}, -3, "1.1"},
          Case{{4, 4}, nan, "1.1"}, Case{{0, 0}, 5, "2.1"}, Case{{4, 0}, 17, "2.1"}}) {
        SCOPED_TRACE(std::to_string(c.meter.beats) + "/" + std::to_string(c.meter.unit) + " at " +
                     std::to_string(c.position));
        EXPECT_EQ(DAWTransport::positionText(QuarterNotes(c.position), c.meter), c.text);
    }
}

TEST_F(TransportTest, ShowsOnlyWithASessionAndKeepsItsSettingsForEveryView) {
    // Stored before the area is made, so the picker meets the unknown value when it first reads
    // its setting.
    defaults->setData("dawSnap", "xyz");
    createOutside("Mix");
    show();
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    DAWTransport& bar = transport();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.snapPicker()->currentText(), "Beat") << "an unknown snap reads as beat";
    EXPECT_EQ(DAWTimeline::snapSetting(daw()), DAWSnap::beat);
    EXPECT_TRUE(bar.followToggle()->isChecked());
    EXPECT_FALSE(bar.clickToggle()->isChecked());
    EXPECT_TRUE(bar.countInToggle()->isChecked());
    EXPECT_EQ(bar.tempoLabel()->text(), "120 BPM · 4/4");
    EXPECT_EQ(position(), "1.1");
    EXPECT_EQ(bar.playButton()->toolTip(), "Play (Space)");
    EXPECT_EQ(bar.recordButton()->toolTip(), "Record into the armed audio lane (R)");
    EXPECT_FALSE(bar.frameClock()->isActive()) << "stopped, no frame is drawn";
    savePicture(&bar, "transport-idle.png");

    QStringList labels;
    for (int i = 0; i < bar.snapPicker()->count(); ++i)
        labels << bar.snapPicker()->itemText(i);
    EXPECT_EQ(labels, (QStringList{"Bar", "Beat", "½ Beat", "¼ Beat", "Off"}));
    // Row 3 is "¼ Beat" in the list above. The stored word is "quarter", not the label, so labels
    // can change without touching what users have saved.
    pick(bar.snapPicker(), 3);
    EXPECT_EQ(defaults->data("dawSnap"), "quarter");
    EXPECT_EQ(DAWTimeline::snapSetting(daw()), DAWSnap::quarter) << "the lanes see it at once";
    QTest::mouseClick(bar.followToggle(), Qt::LeftButton);
    // The switches are stored as the words "true" and "false".
    EXPECT_EQ(defaults->data("dawFollow"), "false");
    EXPECT_FALSE(DAWTimeline::followSetting(daw()));
    QTest::mouseClick(bar.clickToggle(), Qt::LeftButton);
    EXPECT_EQ(defaults->data("dawClick"), "true");
    EXPECT_FALSE(daw().playback().state().clickOn()) << "stopped, the next start takes it";
    QTest::mouseClick(bar.countInToggle(), Qt::LeftButton);
    EXPECT_EQ(defaults->data("dawCountIn"), "false");
    EXPECT_EQ(bar.countInBars(), 0);

    daw().transport().setStartAt(QuarterNotes(9));
    idle();
    // In 4/4, quarter note 9 is two whole bars and one beat, so bar 3, beat 2.
    EXPECT_EQ(position(), "3.2");
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(daw().transport().startAt(), QuarterNotes(0));
    EXPECT_EQ(position(), "1.1");

    // The next area reads what this one stored.
    show();
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    // Read through transport() again, since `bar` belongs to the area that was just replaced.
    EXPECT_EQ(transport().snapPicker()->currentText(), "¼ Beat");
    EXPECT_FALSE(transport().followToggle()->isChecked());
    EXPECT_TRUE(transport().clickToggle()->isChecked());
    EXPECT_FALSE(transport().countInToggle()->isChecked());

    // An unreadable session shows its warning in place of the bar.
    fs::remove(dawFolder() / *daw().folder() / "session.json");
    // A folder under the file's name makes reading fail for any user, whereas taking away
    // permissions would not stop an administrator.
    fs::create_directories(dawFolder() / *daw().folder() / "session.json");
    daw().sessionList().openSession(*daw().folder(), false);
    ASSERT_TRUE(waitFor([&] { return daw().loadError().has_value(); }));
    EXPECT_FALSE(transport().isVisible());
}

TEST_F(TransportTest, RecordingNeedsAnArmedLaneAndShowsTheModelsNotice) {
    createOutside("Mix");
    show();
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    // y = 10 lies above the first row, which starts at 24, so the click reaches the timeline
    // without hitting a region.
    QTest::mouseClick(&timeline(), Qt::LeftButton, {}, QPoint(40, 10));
    type(Qt::Key_R);
    ASSERT_TRUE(waitFor([&] { return daw().notice().has_value(); }));
    EXPECT_EQ(daw().notice(), "Arm an audio lane to record into it.");
    EXPECT_EQ(section->noticeLine()->text(), "Arm an audio lane to record into it.");
    EXPECT_EQ(daw().transport().recordPhase(), DAWRecordPhase::idle);
}

// Through the real stack: the session's engine plays on the server's null sink and the
// recording hears that sink's monitor.
class TransportOnPulse : public TransportTest {
  protected:
    void SetUp() override {
        // Both choices are stored before the base SetUp runs, so that whatever it builds already
        // finds the private server's devices. PulseAudio names the monitor of a sink after the
        // sink, with ".monitor" added, and recording from it picks up what the sink plays.
        defaults->setData(AudioOutputDevice::choiceKey, PrivatePulseAudio::firstSink);
        RecordingInputChoice::save(
            *defaults, RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
        TransportTest::SetUp();
    }
    // GoogleTest constructs the fixture before it calls SetUp, so this member exists by the time
    // the devices are chosen.
    PrivatePulseAudio server;
};

TEST_F(TransportOnPulse, SpacePlaysAndStopsBackToTheStartLeavesItPlayingAndClickActsAtOnce) {
    createOutside("Mix");
    show();
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    ops().addLane(DAWLaneKind::instrument);
    idle();
    DAWTransport& bar = transport();
    // 4 * 26 + 3 is 3 pixels past quarter note 4, and the beat snap brings it back to 4, the start
    // of bar 2.
    QTest::mouseClick(&timeline(), Qt::LeftButton, {}, QPoint(4 * 26 + 3, 10));
    ASSERT_EQ(daw().transport().startAt(), QuarterNotes(4));

    type(Qt::Key_Space);
    ASSERT_TRUE(daw().transport().isPlaying()) << daw().notice().value_or("");
    EXPECT_EQ(bar.playButton()->toolTip(), "Stop (Space)");
    EXPECT_TRUE(bar.frameClock()->isActive()) << "playing, every display frame draws";
    // Waits in real time without moving the app's clock, since the position comes from the running
    // audio. At 120 BPM a beat lasts half a second, long enough for the polling to see each text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return position() == "2.2"; }, 10000)) << "from bar 2";

    // While playing, Back changes only where the next start will be. The sound runs on, so the
    // display goes from "2.2" to "2.3" and not to "1.1".
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(daw().transport().startAt(), QuarterNotes(0));
    EXPECT_TRUE(daw().transport().isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return position() == "2.3"; }, 10000))
        << "the display keeps the running position";

    // The click follows the toggle within the running playback.
    EXPECT_FALSE(daw().playback().state().clickOn());
    QTest::mouseClick(bar.clickToggle(), Qt::LeftButton);
    EXPECT_TRUE(daw().playback().state().clickOn());
    QTest::mouseClick(bar.clickToggle(), Qt::LeftButton);
    EXPECT_FALSE(daw().playback().state().clickOn());

    // A line edit of the area keeps Space for typing.
    auto* field = new QLineEdit(section);
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_TRUE(daw().transport().isPlaying());
    EXPECT_EQ(field->text(), " ");
    delete field;

    // The deleted field had the focus, so it is given back to the lanes before Space is typed
    // again.
    timeline().setFocus();
    type(Qt::Key_Space);
    EXPECT_FALSE(daw().transport().isPlaying());
    EXPECT_FALSE(bar.frameClock()->isActive());
    // Stopping returns to the stored start, which Back had set to 0 during playback, and not to
    // bar 2 where this run began.
    EXPECT_EQ(position(), "1.1");
    EXPECT_EQ(bar.playButton()->toolTip(), "Play (Space)");
    EXPECT_EQ(daw().transport().startAt(), QuarterNotes(0))
        << "the next start is the session's start";
}

TEST_F(TransportOnPulse, RIntoTheArmedLaneCountsInPulsesWhileRecordingAndSpaceKeepsTheTake) {
    threeLanes();
    const UUID voice = lane(2).id;
    ASSERT_EQ(lane(2).kind, DAWLaneKind::audio);
    // Recording goes into the armed lane; the lane's id is kept to check below that the clip
    // landed there.
    daw().transport().setArmed(voice);
    DAWTransport& bar = transport();
    EXPECT_EQ(bar.countInBars(), 1) << "count-in is on by default";
    const std::size_t takesBefore = storedTakes().size();
    const std::size_t clipsBefore = stored().clips.size();

    // x = 10 is less than half a quarter note and snaps to 0, which is why the recorded clip is
    // expected at the start of the session.
    QTest::mouseClick(&timeline(), Qt::LeftButton, {}, QPoint(10, 10));
    type(Qt::Key_R);
    // Opening the devices takes a moment, so the phase is first waited out of `starting`. A
    // failure to open would then show as another phase, with the notice as the message.
    ASSERT_TRUE(
        waitFor([&] { return daw().transport().recordPhase() != DAWRecordPhase::starting; }));
    ASSERT_EQ(daw().transport().recordPhase(), DAWRecordPhase::countingIn)
        << daw().notice().value_or("");
    EXPECT_EQ(position(), "Count-in");
    EXPECT_EQ(bar.recordButton()->toolTip(), "Stop recording (R)");
    EXPECT_NE(bar.pulse()->state(), QAbstractAnimation::Running) << "no pulse while counting in";
    savePicture(&bar, "transport-counting-in.png");

    // The count-in is one bar, 2 seconds in 4/4 at 120 BPM, and needs the app's clock to move;
    // runUntil() does that where waitFor() would not show it.
    ASSERT_TRUE(
        runUntil([&] { return daw().transport().recordPhase() == DAWRecordPhase::recording; }));
    EXPECT_EQ(bar.pulse()->state(), QAbstractAnimation::Running);
    EXPECT_NE(position(), "Count-in");
    // run() is null when nothing is recorded, so it is tested before the meter is read. Half a
    // second makes sure that there is sound to file as a take.
    ASSERT_TRUE(runUntil([&] {
        return bar.recorder().run() &&
               bar.recorder().run()->recorder->readMeter().recorded >= Seconds(0.5);
    }));
    // Puts the pulse at a fixed point, so the picture does not depend on when it is taken.
    bar.pulse()->setCurrentTime(250);
    savePicture(&bar, "transport-recording.png");

    type(Qt::Key_Space);
    EXPECT_FALSE(daw().transport().isPlaying());
    // Playback stops at once, but the take is still being filed; the phase turns to idle only when
    // that is done, and only then are the files read.
    ASSERT_TRUE(runUntil([&] { return daw().transport().recordPhase() == DAWRecordPhase::idle; }));
    idle();
    EXPECT_NE(bar.pulse()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(bar.recordButton()->toolTip(), "Record into the armed audio lane (R)");

    const std::vector<Take> takes = storedTakes();
    ASSERT_EQ(takes.size(), takesBefore + 1);
    const Take& take = takes.back();
    EXPECT_TRUE(fs::exists(song / "takes" / take.file)) << take.file;
    const DAWSession session = stored();
    ASSERT_EQ(session.clips.size(), clipsBefore + 1);
    // The new clip is last in stored order. It has to name both the lane that was armed and the
    // take just filed, or the lane would show no recording.
    const DAWClip& clip = session.clips.back();
    EXPECT_EQ(clip.lane, voice);
    EXPECT_EQ(clip.take, take.id);
    EXPECT_EQ(clip.start, QuarterNotes(0));
    EXPECT_EQ(stepNames(daw().editQueue().undoStack()).back(), "Record");
}

// The song's folder is renamed while a take is recorded: the area stops the take, files it
// into the song where it now is and then opens the session there.
TEST_F(TransportOnPulse, ARecordingRunningWhenTheSongsFolderChangesIsFiledWhereTheSongNowIs) {
    createOutside("Mix");
    const UUID songID = library().readSongMeta(song).meta.id;
    show(1900, songID);
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    // One second at 48000 samples a second, all of the constant value 0.1 despite the name. The
    // sound is of no matter: bringing the take in supplies the audio lane that is armed next.
    std::vector<float> sine(48000, 0.1f);
    writeFloatWAV(dir / "sine.wav", {sine}, 48000);
    bringInTake(dir / "sine.wav");
    daw().transport().setArmed(lane(0).id);
    // Counted after the take was brought in, so the one added later can only be the recording.
    const std::size_t takesBefore = storedTakes().size();

    type(Qt::Key_R);
    ASSERT_TRUE(runUntil([&] {
        return daw().transport().recordPhase() == DAWRecordPhase::recording;
    })) << daw().notice().value_or("");
    ASSERT_TRUE(runUntil([&] {
        return transport().recorder().run() &&
               transport().recorder().run()->recorder->readMeter().recorded >= Seconds(0.3);
    }));
    // The take is written where the application keeps its recordings (this test's own data
    // folder), never in a folder of the user who runs the test.
    const fs::path recording = transport().recorder().folder();
    EXPECT_EQ(recording, model->services().recordingFolder());
    EXPECT_EQ(recording, dir / "data" / "Cadrillwork" / "Recording");
    // Taken while the recording runs, as run() no longer holds it once the take is filed. The note
    // beside the audio is named after this id, and so are the files checked at the end.
    const UUID takeID = transport().recorder().run()->note.take.id;
    EXPECT_TRUE(fs::exists(recording / (takeID.text() + ".json")));

    const fs::path renamed = song.parent_path() / "Renamed.cwso";
    // The order matters: the folder moves on disk, `song` follows so that storedTakes() reads the
    // new place, and then the area is told. The id stays the same, which is how the area can tell
    // a moved song from another one.
    fs::rename(song, renamed);
    song = renamed;
    section->setSong(renamed, songID);
    // The new path shows up in the model only after the running take is stopped and filed, so this
    // wait covers both.
    ASSERT_TRUE(runUntil([&] { return daw().song() == renamed; }));
    idle();

    const std::vector<Take> takes = storedTakes();
    ASSERT_EQ(takes.size(), takesBefore + 1);
    EXPECT_EQ(takes.back().id, takeID);
    EXPECT_TRUE(fs::exists(renamed / "takes" / takes.back().file)) << takes.back().file;
    // Once the take is in the song, neither the note nor the audio may be left in the recording
    // folder under its id.
    EXPECT_FALSE(fs::exists(recording / (takeID.text() + ".json")));
    EXPECT_FALSE(fs::exists(recording / (takeID.text() + ".caf")));
    EXPECT_FALSE(fs::exists(recording / (takeID.text() + ".m4a")));
    EXPECT_EQ(daw().transport().recordPhase(), DAWRecordPhase::idle);
    EXPECT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    // The session now open lies in the renamed folder; the clip had no session to go into.
    EXPECT_EQ(daw().notice(), std::string(DAWRecording::clipNotPlaced));
}

TEST_F(TransportTest, BounceToTakeFilesAnAACTakeAndExportWritesTheWAVTheUserPlaces) {
    // No session: the whole menu is off.
    show();
    ASSERT_TRUE(waitFor([&] { return section->emptyState()->isVisible(); }));
    EXPECT_FALSE(transport().bounceMenu()->isEnabled());
    sessionOne();
    DAWBounceMenu& menu = *transport().bounceMenu();
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_EQ(menu.toolTip(), "Render the whole session to audio");
    EXPECT_FALSE(menu.progress()->isVisible());
    const std::size_t takesBefore = storedTakes().size();

    ASSERT_TRUE(chooseBounceItem("Bounce to Take", false));
    // The render runs on the pool: the menu is seen before it is waited for.
    ASSERT_TRUE(daw().transport().bouncing());
    EXPECT_TRUE(menu.progress()->isVisible());
    EXPECT_FALSE(menu.button()->isVisible());
    EXPECT_FALSE(menu.isEnabled());
    savePicture(&transport(), "transport-bouncing.png");
    // Both parts are needed: the flag tells that rendering is over, and the changed notice that
    // its outcome has been reported. The texts checked below come with the second.
    ASSERT_TRUE(
        waitFor([&] { return !daw().transport().bouncing() && daw().notice() != "Bouncing…"; }));
    ASSERT_EQ(storedTakes().size(), takesBefore + 1) << daw().notice().value_or("");
    const Take take = storedTakes().back();
    EXPECT_EQ(take.title, "Session 1 Bounce");
    EXPECT_EQ(codec(song / "takes" / take.file), "aac\n");
    EXPECT_EQ(daw().notice(), "Bounced to “Session 1 Bounce” in Takes.");
    EXPECT_TRUE(menu.button()->isVisible());
    ASSERT_TRUE(waitFor([&] { return model->reloadsRunning() == 0; }));
    // Looks in the library as the application has it in memory, not on disk, so it shows that the
    // reload took place. A song that is missing there counts as 0 takes.
    const auto listed = [&] {
        for (const SongNode* node : model->snapshot().allSongs())
            if (node->url == song) return node->meta.takes.size();
        return std::size_t(0);
    };
    EXPECT_EQ(listed(), takesBefore + 1) << "the library was read again";

    ASSERT_TRUE(chooseBounceItem("Export WAV…"));
    QFileDialog* dialog = menu.saveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The name field looked up next exists only in Qt's own dialog, not in one the desktop
    // supplies.
    EXPECT_EQ(dialog->testOption(QFileDialog::DontUseNativeDialog), true);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Song - Session 1.wav");
    const fs::path out = dir / "Out";
    fs::create_directories(out);
    dialog->setDirectory(QString::fromStdString(out.string()));
    // Typed in again after the change of folder, so the name accepted does not depend on what that
    // change does to the field.
    name->setText("Song - Session 1.wav");
    // QFileDialog makes accept() protected, while it is public in QDialog. The call is virtual, so
    // through the base type the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(
        waitFor([&] { return !daw().transport().bouncing() && daw().notice() != "Bouncing…"; }));
    const fs::path wav = out / "Song - Session 1.wav";
    ASSERT_TRUE(fs::exists(wav)) << daw().notice().value_or("");
    EXPECT_EQ(codec(wav), "pcm_s16le\n");
    EXPECT_EQ(daw().notice(), "Exported “Song - Session 1.wav”.");

    // A cancelled dialog renders nothing.
    daw().setNotice(std::nullopt);
    ASSERT_TRUE(chooseBounceItem("Export WAV…"));
    ASSERT_NE(menu.saveDialog(), nullptr);
    menu.saveDialog()->reject();
    idle();
    EXPECT_EQ(daw().notice(), std::nullopt);
    EXPECT_FALSE(daw().transport().bouncing());
}

TEST_F(TransportTest, ASessionOverTwentyMinutesBouncesNowhere) {
    sessionOne();
    DAWClipFields later;
    // At 120 BPM, 2400 quarter notes last exactly 1200 seconds, or 20 minutes. The region only
    // starts there, so its own length takes the session over the limit.
    later.start = QuarterNotes(2400);
    const UUID clip = daw().session()->clips.at(0).id;
    daw().editQueue().enqueue(
        [&] { return daw().editQueue().apply({DAWEdit::setClip(clip, later)}, "Move"); });
    idle();
    ASSERT_EQ(stored().clips.at(0).start, QuarterNotes(2400));
    const std::vector<Take> takesBefore = storedTakes();
    const std::string tooLong = "That session is too long to bounce (over 20 minutes).";

    ASSERT_TRUE(chooseBounceItem("Bounce to Take"));
    EXPECT_EQ(daw().notice(), tooLong);
    EXPECT_EQ(storedTakes().size(), takesBefore.size());

    // Without this the first refusal would still be on display, and the check after the export
    // would pass on the old text.
    daw().setNotice(std::nullopt);
    ASSERT_TRUE(chooseBounceItem("Export WAV…"));
    QFileDialog* dialog = transport().bounceMenu()->saveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(dir.path().string()));
    // The refusal comes only after a place has been chosen, so the dialog has to be accepted for
    // the limit to be reached.
    static_cast<QDialog*>(dialog)->accept();
    idle();
    EXPECT_EQ(daw().notice(), tooLong);
    EXPECT_FALSE(fs::exists(dir / "Song - Session 1.wav"));
    EXPECT_EQ(storedTakes().size(), takesBefore.size());
    EXPECT_FALSE(daw().transport().bouncing());
}

}  // namespace
}  // namespace cadrillo::testsupport
