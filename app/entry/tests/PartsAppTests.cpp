// The parts model in the application main() builds: its links to the takes model, the
// song player and the sidebar, and the library window dropping what it read from the files
// at each refresh, so a part changed by another program is read again and its history goes.

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartsModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/shell/MainWindow.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"

using namespace cadrillo;

namespace {

using PartsApp = testsupport::LibraryWindowAppTest;

TEST_F(PartsApp, TheLibraryWindowKeepsThePartsModelInStepWithTheFiles) {
    SongWithKeys start = makeSongWithKeys();
    Library& library = start.library;
    const fs::path& folder = start.folder;
    const InstrumentPart& keys = start.keys;
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    AppDelegate& delegate = app.delegate();
    LibraryModels& models = delegate.models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.show();
    pump();

    PartsModel& parts = delegate.parts();
    EXPECT_EQ(parts.takes, &delegate.takes());
    EXPECT_EQ(parts.nowPlaying, &delegate.nowPlaying());
    EXPECT_EQ(parts.sidebar, &models.selection);
    const UUID songID = library.readSongMeta(folder).meta.id;
    const auto song = [&] { return *models.model.snapshot().song(songID); };

    parts.applyEdit({PartNote(62, QuarterNotes(0), QuarterNotes(1), 90)}, {}, "Transpose", keys.id,
                    song().id());
    pump();
    EXPECT_TRUE(parts.undoHistory().canUndo(keys, song())) << "its own write is no outside change";

    SongParts(library).savePartNotes({PartNote(64, QuarterNotes(0), QuarterNotes(1), 90)},
                                     std::nullopt, keys, folder);
    loadLibraryNow(models.model);
    pump();
    EXPECT_EQ(parts.notes(keys, song()),
              std::vector{PartNote(64, QuarterNotes(0), QuarterNotes(1), 90)});
    EXPECT_FALSE(parts.undoHistory().canUndo(keys, song()));

    models.selection.setSelection(SidebarItem::part(songID, keys.id));
    parts.records().deletePart(keys.id, song().id());
    pump();
    EXPECT_EQ(models.selection.selection(), SidebarItem::song(songID));
}

}  // namespace
