// The metronome in the application main() builds: the library window's circle opens
// the panel of the application's own metronome, the selection hands it songs, and the
// application's tuner and the panel close each other.

#include <QTest>

#include "app/audio/MetronomeModel.h"
#include "app/audio/TunerModel.h"
#include "app/audio/views/MetronomeCircle.h"
#include "app/audio/views/MetronomePanelLayer.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/tests/ShellFixture.h"
#include "app/window/LibraryRootView.h"
#include "core/library/PackageFolders.h"

using namespace cadrillo;

namespace {

class MetronomeApp : public testsupport::ShellTest {
  protected:
    // The window's content is the library window, as main() makes it.
    MetronomeApp() { LibraryRootView::install(); }
    ~MetronomeApp() override { MainWindow::setRootContentFactory({}); }

    void pump() {
        for (int round = 0; round < 5; ++round) {
            settle();
            QApplication::processEvents();
        }
    }
};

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

    models.selection.setSelection(SidebarItem::song(library.readMeta<SongMeta>(song).meta.id));
    EXPECT_EQ(metronome.settings().bpm, MeterBPM(100));

    app.delegate().tuner().open();
    QTest::mouseClick(root->metronomeCircle(), Qt::LeftButton);
    EXPECT_TRUE(metronome.panelOpen());
    EXPECT_FALSE(app.delegate().tuner().isOpen()) << "the panel closes the tuner";
    root->metronomeLayer()->finishAnimation();
    pump();
    ASSERT_NE(root->metronomeLayer()->panel(), nullptr);
    EXPECT_TRUE(root->metronomeLayer()->panel()->isVisible());
    app.delegate().tuner().open();
    EXPECT_FALSE(metronome.panelOpen()) << "the tuner closes the panel";
    // The library's watch ends on the stop the root view sends as it goes, while the
    // application is still there to take it.
    delete root;
    pump();
    made.reset();
}

}  // namespace
