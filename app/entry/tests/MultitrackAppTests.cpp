// The multitrack area in the application main() builds: the song page shows it as its
// parts card, a drag on a region moves it in "session.json", and the Edit menu names and
// takes back the step while the timeline holds the focus.

#include <QMenu>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/entry/tests/LibraryWindowAppFixture.h"
#include "app/library/SidebarItem.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/shell/MainWindow.h"
#include "core/library/PackageFolders.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/multitrack/DAWNewLane.h"

using namespace cadrillo;

namespace {

using MultitrackApp = testsupport::LibraryWindowAppTest;

TEST_F(MultitrackApp, ARegionDraggedOnTheSongPageIsUndoneFromTheEditMenu) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    library.updateMeta<SongMeta>(folder, [](SongMeta& meta) { meta.addSection("parts"); });
    const std::string session = DAWLibraryFiles::createSession(library, "Mix", folder).folder;
    DAWLibraryFiles files(library, session, folder);
    files.applyEdits(
        {DAWNewLane::edits(DAWLaneKind::instrument, files.readSession(), UUID::random())},
        files.readSession().revision, false);
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.resize(1500, 900);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    models.selection.setSelection(SidebarItem::song(library.readSongMeta(folder).meta.id));
    pump();

    auto* area = window.findChild<DAWSection*>();
    ASSERT_TRUE(area) << "the song page shows the multitrack area";
    for (int round = 0; round < 50 && !(area->model() && area->model()->session()); ++round)
        pump();
    ASSERT_TRUE(area->model() && area->model()->session());
    auto* timeline = window.findChild<DAWTimeline*>();
    ASSERT_TRUE(timeline && timeline->isVisible());
    const UUID clip = files.readSession().clips.at(0).id;
    const QPoint from = timeline->regionFrame(clip)->center().toPoint();
    QTest::mousePress(timeline, Qt::LeftButton, {}, from);
    QTest::mouseMove(timeline, from + QPoint(4, 0));
    QTest::mouseMove(timeline, from + QPoint(4 * 26, 0));
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, from + QPoint(4 * 26, 0));
    pump();
    EXPECT_EQ(files.readSession().clips.at(0).start, QuarterNotes(4));

    QMenu* edit = window.menu(MainWindow::Menu::edit);
    emit edit->aboutToShow();
    QAction* undo = window.item(MainWindow::Item::undo);
    EXPECT_EQ(undo->text(), "Undo Move Region");
    undo->trigger();
    pump();
    EXPECT_EQ(files.readSession().clips.at(0).start, QuarterNotes(0));
    emit edit->aboutToShow();
    EXPECT_EQ(window.item(MainWindow::Item::redo)->text(), "Redo Move Region");
}

}  // namespace
