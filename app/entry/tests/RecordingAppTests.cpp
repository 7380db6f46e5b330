#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "app/audio/TakesModel.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/entry/tests/LibraryWindowAppFixture.h"
#include "app/shell/MainWindow.h"
#include "app/window/LibraryRootView.h"
#include "core/library/Inbox.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/model/SongMeta.h"
#include "platform/audio/RecordingNote.h"

namespace cadrillo {
namespace {

using RecordingInTheApp = testsupport::LibraryWindowAppTest;

// Recordings an earlier run left in the application data's Recording folder: one of a
// song, one of a song deleted since.
TEST_F(RecordingInTheApp, TheLibraryWindowFilesLeftRecordingsAndSaysWhereAnOrphanWent) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const auto song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const UUID songID = library.readMeta<SongMeta>(song).meta.id;
    const fs::path recording = dir / "data" / "Cadrillwork" / "Recording";
    fs::create_directories(recording);
    const auto leave = [&](const UUID& into, const std::string& title) {
        const UUID id = UUID::random();
        RecordingNote{into, Take(id, "", title, Date())}.writeAtomically(recording /
                                                                         (id.text() + ".json"));
        testsupport::writeFile(recording / (id.text() + ".m4a"), title);
    };
    leave(songID, "Take 1");
    leave(UUID::random(), "Take 7");

    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    MainWindow& window = app.mainWindow();
    window.resize(1000, 700);
    window.show();
    pump();
    await(models.opening.open(dir / "Lib", false));
    pump();

    const auto takes = SongTakes(library).takes(song);
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].title, "Take 1 (recovered)");
    const auto inbox = Inbox::inbox(library);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].file, "Take 7 (recovered).m4a");
    EXPECT_TRUE(fs::is_empty(recording));

    auto* root = window.findChild<LibraryRootView*>();
    ASSERT_TRUE(root && root->alert());
    EXPECT_EQ(root->alert()->text(), "Recording");
    EXPECT_EQ(root->alert()->informativeText(),
              QStringLiteral("The song for “Take 7 (recovered)” wasn't found, so it was saved to "
                             "the Inbox folder."));
    root->alert()->buttons()[0]->click();
    pump();
    EXPECT_FALSE(app.delegate().takes().errorMessage());

    // The library's watch ends on the stop the root view sends as it goes, while the
    // application is still there to take it.
    delete root;
    pump();
    made.reset();
}

}  // namespace
}  // namespace cadrillo
