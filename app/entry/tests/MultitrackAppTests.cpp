// The multitrack area in the application main() builds: the song page shows it as its
// parts card, a drag on a region moves it in "session.json", and the Edit menu names and
// takes back the step while the timeline holds the focus.

#include <QLabel>
#include <QMenu>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/tests/MultitrackAppFixture.h"
#include "app/metronome/MetronomeModel.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/multitrack/views/DAWTransport.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"

using namespace cadrillo;

namespace {

using MultitrackApp = testsupport::MultitrackAppTest;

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

}  // namespace
