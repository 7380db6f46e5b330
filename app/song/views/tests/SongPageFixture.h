#pragma once

// A song page in the library window's detail pane, over a real library folder in a
// temporary folder, with the library controller on fake time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "app/kit/BundledFonts.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/DetailView.h"
#include "app/kit/ViewEnvironment.h"
#include "app/library/SidebarItem.h"
#include "app/song/views/SongView.h"
#include "app/testing/MenuChoice.h"
#include "app/testing/SongFixture.h"
#include "app/window/SectionCollapse.h"

namespace cadrillo::testsupport {

class SongPageTest : public SongTest {
  protected:
    void SetUp() override {
        SongTest::SetUp();
        environment.model = model;
        environment.models = models.get();
        environment.metronome = metronome.get();
        environment.takes = takes.get();
        environment.nowPlaying = nowPlaying.get();
        environment.parts = parts.get();
        SongView::registerPage();
        // Folded sections are kept in the test's settings, not the user's.
        SectionCollapse::install(*defaults);
    }
    void TearDown() override {
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The page as the detail pane shows it for the selected song, its cards filled.
    SongView& openPage(int width = 1000, int height = 900) {
        openPageUnfilled(width, height);
        waitUntilFilled();
        return page();
    }
    // The page as it first shows, before its cards' reads have come back.
    SongView& openPageUnfilled(int width = 1000, int height = 900) {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        detail = new DetailView(environment, window.get());
        layout->addWidget(detail);
        window->resize(width, height);
        window->show();
        // Focus moves between fields only in the active window.
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        models->selection.setSelection(SidebarItem::song(songID));
        return page();
    }
    // Lets the page build its cards, a turn of the event loop each, and their reads come
    // back from the pool, without moving time.
    void waitUntilFilled() {
        for (int round = 0; round < 100 && !page().isFilled(); ++round) {
            settle();
            QApplication::processEvents();
        }
        ASSERT_TRUE(page().isFilled()) << "the page's cards never got their files";
    }
    SongView& page() const {
        auto* view = qobject_cast<SongView*>(detail->page());
        if (!view) throw std::runtime_error("the detail pane shows no song page");
        return *view;
    }
    // Lets the library's reloads come back, then lays out and delivers what waits,
    // without moving time.
    void settleWidgets() {
        settle();
        for (int round = 0; round < 3; ++round) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    // Clicks the item of a section menu with the mouse while the menu is open.
    void chooseFromMenu(QWidget* button, const QString& itemText) {
        const bool chosen = testsupport::chooseFromMenu(button, itemText);
        settleWidgets();
        EXPECT_TRUE(chosen) << "no menu item " << itemText.toStdString();
    }

    // Saves a picture of the widget into the build folder, for people to look at.
    static void savePicture(QWidget* widget, const std::string& name) {
        const fs::path folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(folder);
        widget->grab().toImage().save(QString::fromStdString((folder / name).string()));
    }

    ViewEnvironment environment;
    DetailView* detail = nullptr;
    // Last, so the page goes before the models.
    std::unique_ptr<QWidget> window;
};

// Root writes into read-only folders: there the folder's file is made unwritable by
// putting a folder in its place, which every write refuses too.
class WriteBlocker {
  public:
    WriteBlocker(fs::path songFolder, fs::path file)
        : folder_(std::move(songFolder)), file_(std::move(file)) {
        if (::geteuid() == 0) {
            kept_ = readFile(file_);
            fs::remove(file_);
            fs::create_directory(file_);
        } else {
            fs::permissions(
                folder_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        }
    }
    void mend() {
        if (::geteuid() == 0) {
            fs::remove(file_);
            writeFile(file_, kept_);
        } else {
            fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
        }
    }

  private:
    fs::path folder_;
    fs::path file_;
    std::string kept_;
};

}  // namespace cadrillo::testsupport
