// The metronome in the application main() builds: the library window's circle opens
// the panel of the application's own metronome, the selection hands it songs, and the
// application's tuner and the panel close each other.

#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomeCircle.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/shell/MainWindow.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerButton.h"
#include "app/window/LibraryRootView.h"
#include "core/library/PackageFolders.h"

using namespace cadrillo;

namespace {

using MetronomeApp = testsupport::LibraryWindowAppTest;

TEST_F(MetronomeApp, TheLibraryWindowsCircleOpensTheApplicationsMetronome) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    library.updateMeta<SongMeta>(song, [](SongMeta& meta) { meta.bpm = MeterBPM(100); });
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.resize(1100, 700);
    window.show();
    pump();
    auto* root = window.findChild<LibraryRootView*>();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->metronomeCircle(), nullptr);
    MetronomeModel& metronome = app.delegate().metronome();
    // No microphone is asked for: the tuner opens refused and starts no engine.
    app.delegate().tuner().requestMicrophoneAccess = [] { return false; };

    models.selection.setSelection(SidebarItem::song(library.readMeta<SongMeta>(song).meta.id));
    EXPECT_EQ(metronome.settings().bpm, MeterBPM(100));

    QTest::mouseClick(root->tunerButton(), Qt::LeftButton);
    EXPECT_TRUE(app.delegate().tuner().isOpen());
    QTest::mouseClick(root->metronomeCircle(), Qt::LeftButton);
    EXPECT_TRUE(metronome.panelOpen());
    EXPECT_FALSE(app.delegate().tuner().isOpen()) << "the panel closes the tuner";
    root->metronomeLayer()->finishAnimation();
    pump();
    ASSERT_NE(root->metronomeLayer()->panel(), nullptr);
    EXPECT_TRUE(root->metronomeLayer()->panel()->isVisible());
    QTest::mouseClick(root->tunerButton(), Qt::LeftButton);
    EXPECT_FALSE(metronome.panelOpen()) << "the tuner's button closes the panel";
    EXPECT_TRUE(app.delegate().tuner().isOpen());
    // The library's watch ends on the stop the root view sends as it goes, while the
    // application is still there to take it.
    delete root;
    EXPECT_FALSE(app.delegate().tuner().isOpen()) << "the tuner's layer closes it as it goes";
    pump();
    made.reset();
}

}  // namespace
