#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <atomic>
#include <memory>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/shell/MainWindow.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Pictures.h"
#include "app/testing/SidebarPaints.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SidebarView.h"
#include "core/library/PackageFolders.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

// The sidebar the window shows, if any.
SidebarView* shownSidebar(MainWindow& window) {
    auto* root = window.findChild<LibraryRootView*>();
    return root ? root->sidebar() : nullptr;
}

class AppStart : public testsupport::LibraryWindowAppTest {
  protected:
    ~AppStart() override {
        if (app_) {
            delete app_->mainWindow().findChild<LibraryRootView*>();
            pump();
            app_.reset();
        }
    }

    std::unique_ptr<CadrillworkApp> app_;
};

// The application started over the library it remembers: the sidebar paints the quick
// pass before the whole load begins on the pool, and the whole load still lands.
TEST_F(AppStart, TheSidebarPaintsBeforeTheWholeLoadBeginsAndTheWholeLoadStillLands) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path band = folders.createProject("Band");
    folders.createSong("Harbor", band, folders.createAlbum("Record", band));
    LibraryLocation::saveBookmark(dir / "Lib", *defaults);

    std::atomic<int> loads = 0;
    std::atomic<bool> paintedFirst = false;
    std::unique_ptr<testsupport::SidebarPaints> paints;
    AppModel::Services started = services();
    // On the loading thread, as the whole load begins.
    started.openGate = [&] {
        ++loads;
        paintedFirst = paints && paints->painted.load();
    };
    app_ = std::make_unique<CadrillworkApp>(*defaults, std::move(started));
    MainWindow& window = app_->mainWindow();
    paints = std::make_unique<testsupport::SidebarPaints>(
        [&window]() -> const SidebarView* { return shownSidebar(window); });
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The event loop runs as the application's does, with a deadline.
    AppModel& model = app_->delegate().model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.library().has_value(); }, 20000));
    pump();
    EXPECT_EQ(loads.load(), 1);
    EXPECT_TRUE(paintedFirst.load()) << "the whole load began before the sidebar was painted";
    SidebarView* sidebar = shownSidebar(window);
    ASSERT_NE(sidebar, nullptr);
    EXPECT_FALSE(sidebar->rows()->outlined());
    ASSERT_EQ(model.snapshot().projects.size(), 1u);
    ASSERT_EQ(model.snapshot().projects.front().albums.size(), 1u);
    EXPECT_EQ(model.snapshot().projects.front().albums.front().songs.size(), 1u);
    testsupport::savePicture(&window, "app-start-library.png");
}

}  // namespace
}  // namespace cadrillo
