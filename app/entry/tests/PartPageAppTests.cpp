// The part page in the application main() builds: a part chosen from its song's page shows
// the part editor over the part's notes, a drum part the drum editor, and Ctrl+[ goes back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/drums/views/DrumPartView.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibrarySelection.h"
#include "app/pages/PartPage.h"
#include "app/pages/PartView.h"
#include "app/parts/PartsModel.h"
#include "app/roll/views/PianoRollView.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongView.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"

using namespace cadrillo;

namespace {

using PartPageApp = testsupport::LibraryWindowAppTest;

TEST_F(PartPageApp, APartOpenedFromItsSongShowsItsEditorAndCtrlBracketGoesBack) {
    SongWithKeys start = makeSongWithKeys();
    Library& library = start.library;
    const fs::path& folder = start.folder;
    const InstrumentPart& keys = start.keys;
    const InstrumentPart beat = DrumParts(library).createDrumPart(folder, false, 7);
    auto app = std::make_unique<CadrillworkApp>(*defaults, services());
    LibraryModels& models = app->delegate().models();
    await(models.opening.open(dir / "Lib", false));
    const UUID songID = library.readSongMeta(folder).meta.id;

    MainWindow& window = app->mainWindow();
    window.resize(1100, 820);
    window.show();
    QApplication::setActiveWindow(&window);
    models.selection.setSelection(SidebarItem::song(songID));
    pump();
    ASSERT_TRUE(window.findChild<SongView*>());

    models.selection.setSelection(SidebarItem::part(songID, keys.id));
    pump();
    auto* page = window.findChild<PartPage*>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::editor);
    PartView& editor = *page->editor();
    ASSERT_TRUE(editor.roll());
    EXPECT_TRUE(editor.roll()->isVisible());
    EXPECT_EQ(app->delegate().parts().notes(keys, editor.song()),
              std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)});
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+[")));
    pump();
    EXPECT_EQ(models.selection.selection(), SidebarItem::song(songID));
    EXPECT_TRUE(window.findChild<SongView*>());

    models.selection.setSelection(SidebarItem::part(songID, beat.id));
    pump();
    page = window.findChild<PartPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->content(), PartPage::Content::drums);
    EXPECT_TRUE(qobject_cast<DrumPartView*>(page->shown()));
    app.reset();
}

}  // namespace
