#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>

#include "app/audio/MetronomeModel.h"
#include "app/audio/TakesModel.h"
#include "app/audio/TunerModel.h"
#include "app/audio/views/TunerButton.h"
#include "app/audio/views/TunerPanel.h"
#include "app/audio/views/TunerPanelLayer.h"
#include "app/audio/views/TuningChip.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/entry/tests/LibraryWindowAppFixture.h"
#include "app/library/SidebarItem.h"
#include "app/shell/DetailView.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/SongView.h"
#include "app/window/LibraryRootView.h"

namespace cadrillo {
namespace {

using TunerInTheApp = testsupport::LibraryWindowAppTest;

// The application's own models behind the tuning chip of a song page and the tuner over
// the main window.
TEST_F(TunerInTheApp, TheChipAsksForTheTuningAndTheTunerOpensOverTheWindow) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const auto song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    testsupport::writeFile(song / "chord-shapes.md", "Tuning: D A D G B E\nCapo: 2\n");
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    const UUID songID = models.model.snapshot().projects.front().unsorted.front().id();
    MainWindow& window = app.mainWindow();
    window.resize(1000, 700);
    window.show();
    models.selection.setSelection(SidebarItem::song(songID));
    auto* page = qobject_cast<SongView*>(window.findChild<DetailView*>()->page());
    ASSERT_TRUE(page);
    TuningChip* chip = page->header()->tuningChip();
    EXPECT_EQ(chip->text(), QString::fromUtf8("Drop D \u00B7 Capo 2"));
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(models.selection.tuningRequest(), songID);
    EXPECT_FALSE(models.model.errorMessage());

    TunerModel& tuner = app.delegate().tuner();
    MetronomeModel& metronome = app.delegate().metronome();
    // No sound is needed here: a take being recorded owns the input.
    app.delegate().takes().setPhase(TakesModel::Phase::recording);
    auto* button = window.findChild<TunerButton*>();
    auto* layer = window.findChild<TunerPanelLayer*>();
    ASSERT_TRUE(button && layer) << "the library window shows the tuner";
    metronome.setPanelOpen(true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(tuner.isOpen());
    EXPECT_FALSE(metronome.panelOpen()) << "the tuner and the metronome panel take turns";
    layer->transition()->setCurrentTime(layer->transition()->duration());
    EXPECT_TRUE(layer->panel()->isVisible());
    EXPECT_EQ(layer->panel()->centsLabel()->text(), "play a note");
    metronome.setPanelOpen(true);
    EXPECT_FALSE(tuner.isOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    window.hide();
    EXPECT_FALSE(tuner.isOpen()) << "hiding the window closes the tuner";
    // The library's watch ends on the stop the root view sends as it goes, while the
    // application is still there to take it.
    delete window.findChild<LibraryRootView*>();
    pump();
    made.reset();
}

}  // namespace
}  // namespace cadrillo
