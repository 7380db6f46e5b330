/*
 * SetUp writes the library to disk before the application opens it, then keeps only the ids of the
 * song and its beat. Helpers look both up again in the model's current snapshot, so they see later
 * edits. The page exists only after open() or a test's own assignment, and cell(), click(), drag()
 * and menuItem() rely on it.
 */
#pragma once

// A song of 120 beats a minute in 4/4 with the starter drum part "Beat 1", in the
// application as main() builds it, and the drum part page over it, used as a user would.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrumPartView.h"
#include "app/drums/views/DrumStepGrid.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibrarySelection.h"
#include "app/parts/PartsModel.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Parecord.h"
#include "app/testing/Pictures.h"
#include "app/window/LibraryRootView.h"
#include "core/drums/DrumFile.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/PrivatePulseAudio.h"

#include "app/drums/views/DrummerRegionLane.h"
#include "app/drums/views/DrummerView.h"

namespace cadrillo::testsupport {

namespace fs = std::filesystem;

class DrumPage : public testsupport::LibraryWindowAppTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.bpm = MeterBPM(120); });
        beatID = DrumParts(library).createDrumPart(songFolder, false, 7).id;
        // The virtual call runs here, not in a constructor, so a derived fixture's override is
        // used and its members already exist.
        app = std::make_unique<CadrillworkApp>(*defaults, appServices());
        await(models().opening.open(dir / "Lib", false));
        songID = models().model.snapshot().projects.front().unsorted.front().id();
    }
    // The page was built on the application's environment, so it goes first, and pending events
    // run while the application still exists.
    void TearDown() override {
        page.reset();
        pump();
        app.reset();
    }

    // What the application is made over: a fixture may give it a sound loader of its own.
    virtual AppModel::Services appServices() { return services(); }

    LibraryModels& models() { return app->delegate().models(); }
    DrumsModel& drums() { return app->delegate().drums(); }
    SongNode song() { return *models().model.snapshot().song(songID); }
    // Returns a copy, so call it again after a change to see the new values.
    InstrumentPart beat() {
        for (const InstrumentPart& p : song().parts())
            if (p.id == beatID) return p;
        throw std::runtime_error("no beat");
    }
    fs::path drumFile() {
        // Only the last extension is replaced: a part file "x.mid" gives "parts/x.drums" in the
        // song's folder.
        return songFolder / "parts" / (fs::path(beat().file).stem().string() + ".drums");
    }
    // Parsed from the file on disk, so it shows what was saved rather than what the model holds.
    DrumMachine stored() { return DrumFile::parse(testsupport::readFile(drumFile())).machine; }
    DrumPartView& open(int width = 900) {
        // On a second call the new page is built before the old one is destroyed, and references
        // to the old one dangle.
        page = std::make_unique<DrumPartView>(app->delegate().environment(), song(), beat());
        page->resize(width, 760);
        page->show();
        pump();
        return *page;
    }
    QPoint cell(std::size_t row, std::int64_t step) {
        return page->grid()->cellRect(row, step).center().toPoint();
    }
    void click(std::size_t row, std::int64_t step) {
        QTest::mouseClick(page->grid(), Qt::LeftButton, {}, cell(row, step));
        pump();
    }
    // A drag through the points, pressed at the first and released at the last.
    void drag(const std::vector<QPoint>& points) {
        QWidget* grid = page->grid();
        // The list must not be empty. Two points a and b give press a, move a, move b, release b.
        QTest::mousePress(grid, Qt::LeftButton, {}, points.front());
        for (const QPoint& p : points) {
            // Built by hand so that the move reports the left button as held.
            QMouseEvent move(QEvent::MouseMove, p, grid->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &move);
        }
        QTest::mouseRelease(grid, Qt::LeftButton, {}, points.back());
        pump();
    }
    QAction* menuItem(const QString& prefix) {
        // Emitted by hand so that handlers updating the menu run before its entries are searched,
        // without popping it up.
        page->pageMenuButton()->menu()->aboutToShow();
        for (QAction* action : page->pageMenuButton()->menu()->actions())
            if (action->text().startsWith(prefix)) return action;
        return nullptr;
    }
    std::size_t steps() {
        // A part without a history counts as zero steps, the same as an empty one.
        const auto* history = drums().history(beatID);
        return history ? history->entries().size() : 0;
    }

    std::unique_ptr<CadrillworkApp> app;
    // Declared after the application, so it is also destroyed before it if TearDown has not
    // cleared both.
    std::unique_ptr<DrumPartView> page;
    fs::path songFolder;
    UUID songID;
    UUID beatID;
};

}  // namespace cadrillo::testsupport
