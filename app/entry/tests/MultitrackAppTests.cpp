// The multitrack area in the application main() builds: the song page shows it as its
// parts card, a drag on a region moves it in "session.json", and the Edit menu names and
// takes back the step while the timeline holds the focus.

#include <QMenu>
#include <QTest>

#include "app/entry/tests/MultitrackAppFixture.h"
#include "app/multitrack/views/DAWTimeline.h"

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

}  // namespace
