// The tab editor in the application main() builds: the song page's tabs card over the
// application's tabs model, typed into by keyboard, and a Refresh of the library that
// reads the tabs again, so a file another program changed loses its history.

#include <QScrollArea>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibraryModels.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/TabsModel.h"
#include "app/tabs/views/TabStaffView.h"
#include "app/tabs/views/TabsSection.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Pictures.h"
#include "core/library/PackageFolders.h"
#include "core/tabs/TabFile.h"
#include "core/tabs/TabParts.h"

using namespace cadrillo;

namespace {

using TabsApp = testsupport::LibraryWindowAppTest;

TEST_F(TabsApp, TheSongPageCardWritesTheTabAndARefreshReadsItAgain) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const TabPartRef tab = TabParts(library).createTabPart(false, folder);
    library.updateMeta<SongMeta>(folder, [](SongMeta& meta) { meta.addSection("tabs"); });
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    AppDelegate& delegate = made->delegate();
    LibraryModels& models = delegate.models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = made->mainWindow();
    window.resize(1200, 900);
    window.show();
    pump();
    const UUID songID = library.readSongMeta(folder).meta.id;
    models.selection.setSelection(SidebarItem::song(songID));
    pump();

    auto* card = window.findChild<TabsSection*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->objectName(), "card.tabs");
    TabStaffView* staff = card->staff();
    ASSERT_NE(staff, nullptr);
    QTest::mouseClick(staff, Qt::LeftButton, {}, QPoint(40, TabStaffView::ring + 18));
    pump();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    pump();
    const fs::path file = folder / "tabs" / tab.file;
    const TabPart written = TabFile::read(testsupport::readFile(file));
    ASSERT_NE(written.measures[0].beats[0].note(1), nullptr);
    EXPECT_EQ(written.measures[0].beats[0].note(1)->fret, 5);

    TabsModel& tabs = delegate.tabs();
    ASSERT_EQ(tabs.undoName(tab.id), "Type Fret");
    // Another program changes the file; the Refresh reads it again and its history goes.
    TabPart outside = written;
    outside.measures[0].beats[1].setNote(TabNote(2, 9), 2);
    testsupport::writeFile(file, TabFile::write(outside));
    models.texts.bumpRefreshToken();
    pump();
    ASSERT_TRUE(tabs.states().contains(tab.id)) << "the card reads it again";
    EXPECT_EQ(tabs.states().at(tab.id).part, outside);
    EXPECT_EQ(tabs.undoName(tab.id), std::nullopt);
    for (QWidget* up = card->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(card);
    pump();
    testsupport::savePicture(&window, "window-tabs-card.png");
}

}  // namespace
