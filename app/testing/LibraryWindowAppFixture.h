#pragma once

// The application as main() builds it: the main window's content is the library window.

#include <QApplication>

#include "app/shell/MainWindow.h"
#include "app/testing/ShellFixture.h"
#include "app/window/LibraryRootView.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"

namespace cadrillo::testsupport {

class LibraryWindowAppTest : public ShellTest {
  protected:
    LibraryWindowAppTest() { LibraryRootView::install(); }
    ~LibraryWindowAppTest() override { MainWindow::setRootContentFactory({}); }

    // A library "Lib" with one song in a project and a piano part "Keys" holding middle C.
    struct SongWithKeys {
        Library library;
        std::filesystem::path folder;
        InstrumentPart keys;
    };
    SongWithKeys makeSongWithKeys() {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const std::filesystem::path folder =
            folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        SongParts songParts(library);
        const InstrumentPart keys =
            songParts.createPart("Keys", InstrumentPreset::grandPiano, folder);
        songParts.savePartNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)}, std::nullopt,
                                keys, folder);
        return {library, folder, keys};
    }

    // Lets background work and posted events run out, without moving time.
    void pump() {
        for (int round = 0; round < 5; ++round) {
            settle();
            QApplication::processEvents();
        }
    }
};

}  // namespace cadrillo::testsupport
