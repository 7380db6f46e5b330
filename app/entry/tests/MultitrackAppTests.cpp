// The multitrack area in the application main() builds: the song page shows it as its
// parts card, a drag on a region moves it in "session.json", and the Edit menu names and
// takes back the step while the timeline holds the focus.

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "app/entry/AppDelegate.h"
#include "app/entry/tests/MultitrackAppFixture.h"
#include "app/metronome/MetronomeModel.h"
#include "app/multitrack/DAWRollHost.h"
#include "app/multitrack/views/DAWBounceMenu.h"
#include "app/multitrack/views/DAWNotesEditor.h"
#include "app/multitrack/views/DAWRegionEditor.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/multitrack/views/DAWTransport.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/FullPlayer.h"
#include "app/roll/RollTransport.h"
#include "app/roll/views/RollEditor.h"
#include "app/testing/HeldSounds.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/MenuChoice.h"
#include "app/testing/Pictures.h"
#include "core/library/SongTakes.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"

using namespace cadrillo;

namespace {

using MultitrackApp = testsupport::MultitrackAppTest;

// The area of the window that shows the open session, if one does.
DAWSection* showingSession(MainWindow& window) {
    for (auto* area : window.findChildren<DAWSection*>())
        if (area->isVisible() && area->model() && area->model()->session()) return area;
    return nullptr;
}

// The page goes as the window's event loop would let it go, another song chosen.
bool leave(QPointer<DAWSection> area, const std::function<void()>& chooseOther) {
    chooseOther();
    return testsupport::runUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !area;
        },
        std::chrono::seconds(20));
}

TEST_F(MultitrackApp, ARegionDraggedOnTheSongPageIsUndoneFromTheEditMenu) {
    showSongWithSession();
    MainWindow& window = app->mainWindow();
    auto* timeline = window.findChild<DAWTimeline*>();
    ASSERT_TRUE(timeline && timeline->isVisible());
    const UUID clip = files().readSession().clips.at(0).id;
    const QPoint from = timeline->regionFrame(clip)->center().toPoint();
    QTest::mousePress(timeline, Qt::LeftButton, {}, from);
    QTest::mouseMove(timeline, from + QPoint(4, 0));
    QTest::mouseMove(timeline, from + QPoint(4 * 26, 0));
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, from + QPoint(4 * 26, 0));
    pump();
    EXPECT_EQ(files().readSession().clips.at(0).start, QuarterNotes(4));

    QMenu* edit = window.menu(MainWindow::Menu::edit);
    emit edit->aboutToShow();
    QAction* undo = window.item(MainWindow::Item::undo);
    EXPECT_EQ(undo->text(), "Undo Move Region");
    undo->trigger();
    pump();
    EXPECT_EQ(files().readSession().clips.at(0).start, QuarterNotes(0));
    emit edit->aboutToShow();
    EXPECT_EQ(window.item(MainWindow::Item::redo)->text(), "Redo Move Region");
}

// The transport of the song page's area counts in as the application's metronome says,
// and Space on the page plays and stops the session on the sound server.
TEST_F(MultitrackApp, TheTransportCountsInByTheMetronomeAndSpacePlaysTheSession) {
    testsupport::PrivatePulseAudio server;
    defaults->setData(AudioOutputDevice::choiceKey, testsupport::PrivatePulseAudio::firstSink);
    showSongWithSession();
    MainWindow& window = app->mainWindow();
    auto* transport = window.findChild<DAWTransport*>();
    ASSERT_TRUE(transport && transport->isVisible());
    EXPECT_EQ(transport->songTitle(), "Song");

    MetronomeModel& metronome = app->delegate().metronome();
    for (const auto& [metronomeBars, countIn] :
         {std::pair<std::int64_t, std::int64_t>{0, 1}, {1, 1}, {2, 2}}) {
        MetronomeSettings settings = metronome.settings();
        settings.countInBars = metronomeBars;
        metronome.setSettings(settings);
        EXPECT_EQ(transport->countInBars(), countIn) << metronomeBars;
    }

    auto* timeline = window.findChild<DAWTimeline*>();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(8 * 26 + 3, 10));
    QTest::keyClick(timeline, Qt::Key_Space);
    pump();
    ASSERT_TRUE(area->model()->transport().isPlaying()) << area->model()->notice().value_or("");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return transport->positionLabel()->text() == "3.2"; }, 10000));
    QTest::keyClick(timeline, Qt::Key_Space);
    pump();
    EXPECT_FALSE(area->model()->transport().isPlaying());
    EXPECT_EQ(transport->positionLabel()->text(), "3.1");
}

// Space and R are the window's while the song page shows the area, wherever the focus is;
// a text field keeps them for typing, and the full player laid over the page has them to
// itself.
TEST_F(MultitrackApp, SpaceAndRAreTheWindowsWhileTheAreaShows) {
    testsupport::PrivatePulseAudio server;
    defaults->setData(AudioOutputDevice::choiceKey, testsupport::PrivatePulseAudio::firstSink);
    showSongWithSession();
    MainWindow& window = app->mainWindow();
    DAWModel& daw = *area->model();
    const auto outside = [&]<class Widget>(Widget*) -> Widget* {
        for (Widget* widget : window.findChildren<Widget*>())
            if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus &&
                !area->isAncestorOf(widget))
                return widget;
        return nullptr;
    };
    QAbstractItemView* sidebar = outside(static_cast<QAbstractItemView*>(nullptr));
    ASSERT_NE(sidebar, nullptr);
    sidebar->setFocus();

    QTest::keyClick(sidebar, Qt::Key_R);
    EXPECT_EQ(daw.notice(), "Arm an audio lane to record into it.");
    daw.setNotice(std::nullopt);
    QTest::keyClick(sidebar, Qt::Key_Space);
    pump();
    EXPECT_TRUE(daw.transport().isPlaying()) << daw.notice().value_or("");
    QTest::keyClick(sidebar, Qt::Key_Space);
    pump();
    EXPECT_FALSE(daw.transport().isPlaying());

    QLineEdit* field = outside(static_cast<QLineEdit*>(nullptr));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->clear();
    QTest::keyClick(field, Qt::Key_R);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), "r ");
    EXPECT_FALSE(daw.transport().isPlaying());
    EXPECT_FALSE(daw.notice());

    NowPlayingModel& player = app->delegate().nowPlaying();
    player.setShowingFullPlayer(true);
    pump();
    auto* full = window.findChild<FullPlayer*>();
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(full->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == full);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    pump();
    EXPECT_FALSE(daw.transport().isPlaying());
    EXPECT_FALSE(daw.notice());
    player.setShowingFullPlayer(false);
}

// The page of a song is left while its session's sound still loads: the load ends after the
// page and its session are gone, and the application goes on, showing the song again with its
// sound in.
TEST_F(MultitrackApp, LeavingASessionWhileItsSoundLoadsLeavesTheApplicationAnswering) {
    testsupport::HeldSounds sounds(fs::path(CADRILLO_SOURCE_DIR) / "resources/sounds");
    makeSongWithSession();
    const fs::path other = PackageFolders(*library).createSong("Other", project, std::nullopt);
    library->updateMeta<SongMeta>(other, [](SongMeta& meta) { meta.addSection("parts"); });
    AppModel::Services held = services();
    held.soundLoader = &sounds.loader();
    startApplication(std::move(held));
    showSong(other);
    MainWindow& window = app->mainWindow();

    // The model of the area showing the session, if one does.
    const auto showing = [&]() -> DAWModel* {
        for (auto* area : window.findChildren<DAWSection*>())
            if (area->model() && area->model()->session()) return area->model();
        return nullptr;
    };

    // Not pumped from here on: that waits for the pool, which the held sound holds.
    select(folder);
    QPointer<DAWModel> asked;
    ASSERT_TRUE(testsupport::runUntil(
        [&] {
            asked = showing();
            return asked && sounds.started() > 0;
        },
        std::chrono::seconds(20)));
    // The page goes as the window's event loop would let it go.
    select(other);
    ASSERT_TRUE(testsupport::runUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !asked;
        },
        std::chrono::seconds(20)))
        << "the session's model goes with its page";
    sounds.release();
    pump();

    showSong(folder);
    const UUID lane = files().readSession().lanes.at(0).id;
    ASSERT_TRUE(
        testsupport::runUntil([&] { return showing() && showing()->playback().laneSampler(lane); },
                              testsupport::soundLoadBound));
    EXPECT_EQ(showing()->soundError(), std::nullopt);
    EXPECT_EQ(sounds.started(), 1) << "the sound that came in for the gone page is kept";
    app.reset();
}

// Bounce › Bounce to Take, and the page left before the bounce ends, while its sounds still
// load or while it renders: the take is filed in the song and the library shows it, with
// nothing left in the work folder. One whose song has gone by then is said as the
// application's error.
TEST_F(MultitrackApp, ABounceToTakeIsFiledOrSaidWithItsPageGone) {
    testsupport::HeldSounds sounds(fs::path(CADRILLO_SOURCE_DIR) / "resources/sounds");
    makeSongWithSession();
    // A minute of session, so that its render still runs when the page is left.
    const DAWSession stored = files().readSession();
    DAWClipFields longer;
    longer.length = QuarterNotes(120);
    files().applyEdits({DAWEdit::setClip(stored.clips.at(0).id, longer)}, stored.revision, false);
    const fs::path other = PackageFolders(*library).createSong("Other", project, std::nullopt);
    AppModel::Services held = services();
    held.soundLoader = &sounds.loader();
    const fs::path work = held.workFolder;
    startApplication(std::move(held));
    MainWindow& window = app->mainWindow();
    AppModel& model = app->delegate().model();
    const UUID songID = library->readSongMeta(folder).meta.id;
    const auto listed = [&] {
        const SongNode* node = model.snapshot().song(songID);
        return node ? node->meta.takes.size() : std::size_t(0);
    };
    const auto inWork = [&] {
        std::vector<std::string> names;
        if (fs::is_directory(work))
            for (const auto& entry : fs::directory_iterator(work))
                if (entry.path().filename().string().find("bounce-") != std::string::npos)
                    names.push_back(entry.path().filename().string());
        return names;
    };

    enum class Left { whileSoundsLoad, whileRendering, songGone };
    std::size_t filed = 0;
    for (const Left left : {Left::whileSoundsLoad, Left::whileRendering, Left::songGone}) {
        SCOPED_TRACE(static_cast<int>(left));
        // Not pumped while a sound is held: that waits for the pool, which it holds.
        select(folder);
        DAWSection* area = nullptr;
        ASSERT_TRUE(testsupport::runUntil([&] { return (area = showingSession(window)); },
                                          std::chrono::seconds(20)));
        ASSERT_TRUE(testsupport::chooseFromMenu(area->findChild<DAWBounceMenu*>()->button(),
                                                "Bounce to Take"));
        ASSERT_TRUE(area->model()->transport().bouncing());
        if (left != Left::whileSoundsLoad) {
            sounds.release();
            // Its partial file is being written.
            ASSERT_TRUE(testsupport::runUntil(
                [&] {
                    for (const auto& name : inWork())
                        if (name.ends_with(".tmp")) return true;
                    return false;
                },
                testsupport::soundLoadBound));
        }
        ASSERT_EQ(SongTakes(*library).takes(folder).size(), filed) << "filed before it was left";
        ASSERT_TRUE(leave(area, [&] { select(other); }));
        if (left == Left::whileSoundsLoad) sounds.release();

        if (left == Left::songGone) {
            fs::rename(folder, project / "Moved.cwso");
            ASSERT_TRUE(testsupport::runUntil([&] { return model.errorMessage().has_value(); },
                                              testsupport::soundLoadBound));
            EXPECT_TRUE(model.errorMessage()->startsWith("Couldn't bounce: "))
                << model.errorMessage()->toStdString();
            pump();
            EXPECT_EQ(SongTakes(*library).takes(project / "Moved.cwso").size(), filed);
            EXPECT_EQ(inWork(), std::vector<std::string>{});
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                    testsupport::savePicture(box, "bounce-failed-with-its-page-gone.png");
            break;
        }
        ASSERT_TRUE(testsupport::runUntil(
            [&] { return SongTakes(*library).takes(folder).size() == filed + 1; },
            testsupport::soundLoadBound))
            << "the bounce was filed with its page gone";
        ++filed;
        ASSERT_TRUE(
            testsupport::runUntil([&] { return model.reloadsRunning() == 0 && listed() == filed; },
                                  std::chrono::seconds(20)))
            << "the library shows it";
        EXPECT_EQ(SongTakes(*library).takes(folder).back().title, "Mix Bounce");
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_EQ(inWork(), std::vector<std::string>{});
    }
    app.reset();
}

// The song's page on a private sound server, its session shown while the loader holds its
// sounds until the test lets them go.
class SoundsHeld : public testsupport::MultitrackAppTest {
  protected:
    testsupport::PrivatePulseAudio server;
    testsupport::HeldSounds sounds{fs::path(CADRILLO_SOURCE_DIR) / "resources/sounds"};

    void SetUp() override {
        MultitrackAppTest::SetUp();
        defaults->setData(AudioOutputDevice::choiceKey, testsupport::PrivatePulseAudio::firstSink);
    }
    // The application goes before the sounds it holds.
    void TearDown() override { app.reset(); }
    // Starts the application on the held loader and shows the song: null when the session
    // never showed or its sounds never started loading.
    DAWSection* showWhileSoundsLoad() {
        AppModel::Services held = services();
        held.soundLoader = &sounds.loader();
        startApplication(std::move(held));
        // Not pumped while the sound is held: that waits for the pool, which it holds.
        select(folder);
        DAWSection* area = nullptr;
        const bool shown = testsupport::runUntil(
            [&] { return (area = showingSession(app->mainWindow())); }, std::chrono::seconds(20));
        return shown && sounds.waitStarted(1) ? area : nullptr;
    }
};

// ▶ pressed while the session's sounds load: the start waits, saying "Loading…", and the
// session plays once they are in; pressed again meanwhile the start is called off; the page
// left meanwhile, nothing plays once they are in.
enum class AfterPlay { soundsCome, pressedAgain, pageLeft };

class WaitingPlay : public SoundsHeld, public ::testing::WithParamInterface<AfterPlay> {};

TEST_P(WaitingPlay, SaysLoadingAndIsCalledOffByAPressOrByLeavingThePage) {
    const AfterPlay then = GetParam();
    makeSongWithSession();
    const fs::path other = PackageFolders(*library).createSong("Other", project, std::nullopt);
    const DAWLane lane = files().readSession().lanes.at(0);
    const auto streams = [] {
        const auto listed = testsupport::runTool({"pactl", "list", "short", "sink-inputs"});
        return std::count(listed.out.begin(), listed.out.end(), '\n');
    };
    DAWSection* area = showWhileSoundsLoad();
    ASSERT_TRUE(area);
    auto* transport = area->findChild<DAWTransport*>();
    ASSERT_TRUE(transport);
    QPointer<DAWModel> daw = area->model();

    QTest::mouseClick(transport->playButton(), Qt::LeftButton);
    EXPECT_FALSE(daw->transport().isPlaying());
    EXPECT_TRUE(daw->transport().waitingStart());
    EXPECT_EQ(transport->playButton()->accessibleName(), "Loading…");
    EXPECT_EQ(transport->positionLabel()->text(), "Loading…");
    if (then == AfterPlay::soundsCome)
        testsupport::savePicture(transport, "daw-play-waits-for-its-sounds.png");
    if (then == AfterPlay::pressedAgain) {
        QTest::mouseClick(transport->playButton(), Qt::LeftButton);
        EXPECT_FALSE(daw->transport().waitingStart());
        EXPECT_EQ(transport->playButton()->accessibleName(), "Play");
        EXPECT_EQ(transport->positionLabel()->text(), "1.1");
    }
    if (then == AfterPlay::pageLeft) {
        ASSERT_TRUE(leave(area, [&] { select(other); }));
    }
    sounds.release();

    if (then == AfterPlay::soundsCome) {
        ASSERT_TRUE(testsupport::runUntil([&] { return daw->transport().isPlaying(); },
                                          testsupport::soundLoadBound));
        EXPECT_TRUE(daw->playback().laneSampler(lane.id)) << "it plays with its sound in";
        EXPECT_EQ(transport->playButton()->accessibleName(), "Stop");
        EXPECT_TRUE(testsupport::runUntil([&] { return streams() > 0; }, std::chrono::seconds(20)));
        QTest::mouseClick(transport->playButton(), Qt::LeftButton);
    } else {
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                return sounds.loader().isLoaded(lane.sound) &&
                       (!daw || !daw->playback().fetching());
            },
            testsupport::soundLoadBound));
        pump();
        EXPECT_TRUE(!daw || !daw->transport().isPlaying());
        EXPECT_EQ(streams(), 0) << "nothing plays";
    }
    app.reset();
}

INSTANTIATE_TEST_SUITE_P(MultitrackApp, WaitingPlay,
                         ::testing::Values(AfterPlay::soundsCome, AfterPlay::pressedAgain,
                                           AfterPlay::pageLeft));

// Record pressed on a stopped session while its sounds load: the input opens, the start
// waits, saying "Loading…" on Record and ▶, and the count-in begins once they are in; pressed
// again meanwhile, or the page left, the run is called off and its files go.
class WaitingRecord : public SoundsHeld, public ::testing::WithParamInterface<AfterPlay> {};

TEST_P(WaitingRecord, SaysLoadingAndIsCalledOffByAPressOrByLeavingThePage) {
    const AfterPlay then = GetParam();
    RecordingInputChoice::save(
        *defaults,
        RecordingInput{std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor", {}});
    makeSongWithSession();
    files().applyEdits({DAWEdit::addLane(DAWLane(UUID::random(), DAWLaneKind::audio, "Voice",
                                                 InstrumentPreset::grandPiano, 0, false, false),
                                         1, {})},
                       files().readSession().revision, false);
    const fs::path other = PackageFolders(*library).createSong("Other", project, std::nullopt);
    DAWSection* area = showWhileSoundsLoad();
    ASSERT_TRUE(area);
    const fs::path recordings = app->delegate().models().model.services().recordingFolder();
    const auto recordingsLeft = [&] { return fs::exists(recordings) && !fs::is_empty(recordings); };
    auto* transport = area->findChild<DAWTransport*>();
    ASSERT_TRUE(transport);
    QPointer<DAWModel> daw = area->model();
    const std::vector<DAWLane> lanes = daw->session()->lanes;
    const auto audio = std::find_if(lanes.begin(), lanes.end(),
                                    [](const DAWLane& l) { return l.kind == DAWLaneKind::audio; });
    const auto keys = std::find_if(lanes.begin(), lanes.end(), [](const DAWLane& l) {
        return l.kind == DAWLaneKind::instrument;
    });
    ASSERT_TRUE(audio != lanes.end() && keys != lanes.end());
    daw->transport().setArmed(audio->id);

    QTest::mouseClick(transport->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::runUntil([&] { return daw->transport().waitingStart().has_value(); },
                                      std::chrono::seconds(20)))
        << daw->notice().value_or("the input never opened");
    EXPECT_EQ(daw->transport().recordPhase(), DAWRecordPhase::starting);
    EXPECT_FALSE(daw->transport().isPlaying());
    EXPECT_EQ(transport->recordButton()->accessibleName(), "Loading…");
    EXPECT_EQ(transport->playButton()->accessibleName(), "Loading…");
    EXPECT_EQ(transport->positionLabel()->text(), "Loading…");
    EXPECT_TRUE(recordingsLeft()) << "the input is open, its file made";
    if (then == AfterPlay::soundsCome)
        testsupport::savePicture(transport, "daw-record-waits-for-its-sounds.png");
    if (then == AfterPlay::pressedAgain) {
        QTest::mouseClick(transport->recordButton(), Qt::LeftButton);
        EXPECT_FALSE(daw->transport().waitingStart());
        EXPECT_EQ(daw->notice(), std::nullopt);
        EXPECT_TRUE(testsupport::runUntil(
            [&] { return daw->transport().recordPhase() == DAWRecordPhase::idle; },
            std::chrono::seconds(20)));
        EXPECT_EQ(transport->recordButton()->accessibleName(), "Record");
        EXPECT_EQ(transport->playButton()->accessibleName(), "Play");
    }
    if (then == AfterPlay::pageLeft) {
        ASSERT_TRUE(leave(area, [&] { select(other); }));
    }
    sounds.release();

    if (then == AfterPlay::soundsCome) {
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                return daw->transport().isPlaying() &&
                       daw->transport().recordPhase() != DAWRecordPhase::starting;
            },
            testsupport::soundLoadBound))
            << daw->notice().value_or("");
        EXPECT_NE(daw->transport().recordPhase(), DAWRecordPhase::idle);
        EXPECT_EQ(transport->recordButton()->accessibleName(), "Stop recording");
        QTest::mouseClick(transport->recordButton(), Qt::LeftButton);
        EXPECT_TRUE(testsupport::runUntil(
            [&] { return daw->transport().recordPhase() == DAWRecordPhase::idle; },
            std::chrono::seconds(20)));
        EXPECT_FALSE(daw->transport().isPlaying());
    } else {
        ASSERT_TRUE(testsupport::runUntil(
            [&] {
                return sounds.loader().isLoaded(keys->sound) &&
                       (!daw || !daw->playback().fetching());
            },
            testsupport::soundLoadBound));
        pump();
        EXPECT_TRUE(!daw || !daw->transport().isPlaying()) << "nothing plays";
        EXPECT_TRUE(!daw || daw->transport().recordPhase() == DAWRecordPhase::idle);
        EXPECT_TRUE(
            testsupport::runUntil([&] { return !recordingsLeft(); }, std::chrono::seconds(20)))
            << "the called-off run's files go";
    }
    app.reset();
}

INSTANTIATE_TEST_SUITE_P(MultitrackApp, WaitingRecord,
                         ::testing::Values(AfterPlay::soundsCome, AfterPlay::pressedAgain,
                                           AfterPlay::pageLeft));

// Space in a region's roll while the session's sounds load waits as the session's ▶ does:
// "Loading…" shows, a second press calls it off, and a start the sounds let go plays.
TEST_F(SoundsHeld, SpaceInARegionsRollWaitsForTheSoundsAndASecondPressCallsItOff) {
    makeSongWithSession();
    const DAWClip clip = files().readSession().clips.at(0);
    DAWSection* area = showWhileSoundsLoad();
    ASSERT_TRUE(area);
    auto* timeline = area->findChild<DAWTimeline*>();
    ASSERT_TRUE(timeline && timeline->isVisible());
    QTest::mouseDClick(timeline, Qt::LeftButton, {},
                       timeline->regionFrame(clip.id)->center().toPoint());
    const auto roll = [&]() -> RollEditor* {
        DAWRegionEditor* panel = area->regionEditor();
        return panel && panel->notesEditor() ? panel->notesEditor()->roll() : nullptr;
    };
    ASSERT_TRUE(testsupport::runUntil([&] { return roll() != nullptr; }, std::chrono::seconds(20)))
        << "the double click opens the region's roll";
    RollTransport& space = roll()->host().transport();
    auto* transport = area->findChild<DAWTransport*>();
    QPointer<DAWModel> daw = area->model();

    space.togglePlay();
    EXPECT_FALSE(space.isPlaying());
    EXPECT_TRUE(daw->transport().waitingStart());
    EXPECT_EQ(transport->playButton()->accessibleName(), "Loading…");
    space.togglePlay();
    EXPECT_FALSE(daw->transport().waitingStart()) << "the second press calls it off";
    EXPECT_EQ(transport->playButton()->accessibleName(), "Play");
    space.togglePlay();
    sounds.release();
    ASSERT_TRUE(
        testsupport::runUntil([&] { return space.isPlaying(); }, testsupport::soundLoadBound));
    EXPECT_TRUE(daw->playback().laneSampler(clip.lane)) << "it plays with its sound in";
    space.togglePlay();
    EXPECT_FALSE(space.isPlaying());
    app.reset();
}

}  // namespace
