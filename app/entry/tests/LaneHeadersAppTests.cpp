// The lane headers and the add-lane menu in the application main() builds: on the song
// page's multitrack area, "M" mutes the lane in "session.json", the pan knob's double
// click is a step the Edit menu names, and the menu under the headers adds a lane.

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/entry/tests/LibraryWindowAppFixture.h"
#include "app/library/SidebarItem.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWAddLaneMenu.h"
#include "app/multitrack/views/DAWLaneHeader.h"
#include "app/multitrack/views/DAWLanes.h"
#include "app/multitrack/views/DAWPanKnob.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/shell/MainWindow.h"
#include "core/library/PackageFolders.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/multitrack/DAWNewLane.h"

using namespace cadrillo;

namespace {

using LaneHeadersApp = testsupport::LibraryWindowAppTest;

TEST_F(LaneHeadersApp, HeadersMuteAndPanAndTheMenuAddsALane) {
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
    ASSERT_TRUE(area);
    for (int round = 0; round < 50 && !(area->model() && area->model()->session()); ++round)
        pump();
    ASSERT_TRUE(area->model() && area->model()->session());
    ASSERT_EQ(area->lanes()->headers().size(), 1u);
    DAWLaneHeader* header = area->lanes()->headers()[0];
    ASSERT_TRUE(header->isVisible());

    QTest::mouseClick(header->muteToggle(), Qt::LeftButton);
    for (int round = 0; round < 20 && !files.readSession().lanes[0].muted; ++round)
        pump();
    EXPECT_TRUE(files.readSession().lanes[0].muted);

    DAWPanKnob* knob = header->panKnob();
    const QPoint centre = knob->rect().center();
    QTest::mousePress(knob, Qt::LeftButton, {}, centre);
    QTest::mouseMove(knob, centre + QPoint(1, 0));
    QTest::mouseMove(knob, centre + QPoint(-25, 0));
    QTest::mouseRelease(knob, Qt::LeftButton, {}, centre + QPoint(-25, 0));
    for (int round = 0; round < 20 && files.readSession().lanes[0].pan == 0; ++round)
        pump();
    EXPECT_EQ(files.readSession().lanes[0].pan, -0.25);
    EXPECT_EQ(area->model()->undoStack().back().name, "Change Pan");

    DAWAddLaneMenu* menu = area->lanes()->addLaneMenu();
    ASSERT_TRUE(menu->isVisible());
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open) return;
        for (QAction* action : open->actions())
            if (action->text() == "Drummer") {
                QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(action).center());
                chosen = true;
                return;
            }
        open->close();
    });
    QTest::mouseClick(menu, Qt::LeftButton);
    ASSERT_TRUE(chosen);
    for (int round = 0; round < 50 && files.readSession().lanes.size() < 2; ++round)
        pump();
    ASSERT_EQ(files.readSession().lanes.size(), 2u);
    EXPECT_EQ(files.readSession().lanes[1].kind, DAWLaneKind::drummer);
    EXPECT_EQ(area->lanes()->headers().size(), 2u);
}

}  // namespace
