#pragma once

// The application as main() builds it, showing a song whose page holds the multitrack
// area, with a session "Mix" of one instrument lane open in it.

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/SidebarItem.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/shell/MainWindow.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "core/library/PackageFolders.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/multitrack/DAWNewLane.h"

namespace cadrillo::testsupport {

class MultitrackAppTest : public LibraryWindowAppTest {
  protected:
    // Makes the song and its session on disk, starts the application on the library,
    // shows the song and waits until the area has opened the session.
    void showSongWithSession() {
        makeSongWithSession();
        startApplication(services());
        showSong(folder);
        area = app->mainWindow().findChild<DAWSection*>();
        ASSERT_TRUE(area) << "the song page shows the multitrack area";
        for (int round = 0; round < 50 && !(area->model() && area->model()->session()); ++round)
            pump();
        ASSERT_TRUE(area->model() && area->model()->session());
    }
    // The song "Song" in the project "Band", with the session "Mix" of one instrument lane.
    void makeSongWithSession() {
        library = makeLibrary(dir / "Lib");
        PackageFolders folders(*library);
        project = folders.createProject("Band");
        folder = folders.createSong("Song", project, std::nullopt);
        library->updateMeta<SongMeta>(folder, [](SongMeta& meta) { meta.addSection("parts"); });
        session = DAWLibraryFiles::createSession(*library, "Mix", folder).folder;
        files().applyEdits(
            {DAWNewLane::edits(DAWLaneKind::instrument, files().readSession(), UUID::random())},
            files().readSession().revision, false);
    }
    void startApplication(AppModel::Services services) {
        app = std::make_unique<CadrillworkApp>(*defaults, std::move(services));
        LibraryModels& models = app->delegate().models();
        await(models.opening.open(dir / "Lib", false));
        MainWindow& window = app->mainWindow();
        window.resize(1500, 900);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    // Selects the song in the sidebar and lets the page settle.
    void showSong(const fs::path& song) {
        select(song);
        pump();
    }
    void select(const fs::path& song) {
        app->delegate().models().selection.setSelection(
            SidebarItem::song(library->readSongMeta(song).meta.id));
    }
    // The session's files, read from disk on every call.
    DAWLibraryFiles files() { return DAWLibraryFiles(*library, session, folder); }

    std::optional<Library> library;
    fs::path project;
    fs::path folder;
    std::string session;
    std::unique_ptr<CadrillworkApp> app;
    DAWSection* area = nullptr;
};

}  // namespace cadrillo::testsupport
