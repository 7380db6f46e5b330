/*
 * Drives the tuner through the whole application: a library is written to disk and opened in a
 * CadrillworkApp, the real buttons of its main window are clicked, and the outcome is read from
 * the models and the panels. The tests cover the tuner taking turns with the metronome panel, its
 * place below the bar, and its closing on Escape or with the last window in sight. Each puts the
 * takes model into its recording phase before opening the tuner. Each also ends in one order: root
 * view deleted, events pumped, application reset.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>

#include <functional>
#include <string>
#include <vector>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/kit/DetailView.h"
#include "app/library/SidebarItem.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomeCircle.h"
#include "app/metronome/views/MetronomePanel.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/SongView.h"
#include "app/songtools/views/TuningChip.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Pictures.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerButton.h"
#include "app/tuner/views/TunerPanel.h"
#include "app/tuner/views/TunerPanelLayer.h"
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
    // These two lines make the chip's caption: D A D G B E is standard tuning with the lowest
    // string let down from E to D, hence "Drop D", and the second line gives "Capo 2".
    testsupport::writeFile(song / "chord-shapes.md", "Tuning: D A D G B E\nCapo: 2\n");
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    // The library holds one project with one song, so the front of each list is the song created
    // above.
    const UUID songID = models.model.snapshot().projects.front().unsorted.front().id();
    MainWindow& window = app.mainWindow();
    window.resize(1000, 700);
    window.show();
    models.selection.setSelection(SidebarItem::song(songID));
    auto* page = qobject_cast<SongView*>(window.findChild<DetailView*>()->page());
    ASSERT_TRUE(page);
    TuningChip* chip = page->header()->tuningChip();
    // The caption is read on the pool.
    settle();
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
    // Opened first, so that the click on the tuner's button has a panel to close.
    metronome.setPanelOpen(true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(tuner.isOpen());
    EXPECT_FALSE(metronome.panelOpen()) << "the tuner and the metronome panel take turns";
    // The animation is set to its last moment, so the panel is read in its final state without
    // waiting for the time to run.
    layer->transition()->setCurrentTime(layer->transition()->duration());
    EXPECT_TRUE(layer->panel()->isVisible());
    EXPECT_EQ(layer->panel()->centsLabel()->text(), "play a note");
    // Turn-taking works the other way round too: this closes the tuner, which is then clicked open
    // again so that hiding the window has something to close.
    metronome.setPanelOpen(true);
    EXPECT_FALSE(tuner.isOpen());
    QTest::mouseClick(button, Qt::LeftButton);
    window.hide();
    pump();
    EXPECT_FALSE(tuner.isOpen()) << "hiding the window closes the tuner";
    // The library's watch ends on the stop the root view sends as it goes, while the
    // application is still there to take it.
    delete window.findChild<LibraryRootView*>();
    pump();
    made.reset();
}

// The tuner closes once the application is out of sight: every one of its windows hidden
// or minimised, in any order, and not while one still shows.
TEST_F(TunerInTheApp, TheTunerClosesOnceEveryWindowIsOutOfSight) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders(library).createSong("Song", PackageFolders(library).createProject("Band"),
                                       std::nullopt);
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    await(made->delegate().models().opening.open(dir / "Lib", false));
    MainWindow& window = made->mainWindow();
    window.resize(1000, 700);
    window.show();
    pump();
    // No sound is needed here: a take being recorded owns the input.
    made->delegate().takes().setPhase(TakesModel::Phase::recording);
    TunerModel& tuner = made->delegate().tuner();
    auto* button = window.findChild<TunerButton*>();
    ASSERT_TRUE(button);
    QWidget other;  // another window of the application, a detached one
    other.resize(300, 200);

    // `first` takes one window out of sight, after which the tuner must still be open; `second`
    // takes the other, after which it must be closed.
    struct Case {
        const char* name;
        std::function<void()> first, second;
    };
    const std::vector<Case> cases{
        {"both minimised", [&] { window.showMinimized(); }, [&] { other.showMinimized(); }},
        {"both hidden", [&] { window.hide(); }, [&] { other.hide(); }},
        {"the other hidden first", [&] { other.hide(); }, [&] { window.showMinimized(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs both windows in sight: the second one has not been shown before the
        // first round, and every case leaves the two hidden or minimised.
        window.showNormal();
        other.showNormal();
        pump();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(tuner.isOpen());
        c.first();
        // Without running the events here, the next check could pass only because a wrong closing
        // had not arrived yet.
        pump();
        EXPECT_TRUE(tuner.isOpen()) << "a window still shows";
        c.second();
        pump();
        EXPECT_FALSE(tuner.isOpen()) << "no window shows";
    }
    window.showNormal();
    pump();
    delete window.findChild<LibraryRootView*>();
    pump();
    made.reset();
}

// The tuner and the metronome panel open below the window's bar, whose buttons stay in
// sight, and Escape closes each of them.
TEST_F(TunerInTheApp, BothPanelsOpenBelowTheBarAndEscapeClosesEach) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders(library).createSong("Song", PackageFolders(library).createProject("Band"),
                                       std::nullopt);
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    await(app.delegate().models().opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    pump();
    // No sound is needed here: a take being recorded owns the input.
    app.delegate().takes().setPhase(TakesModel::Phase::recording);
    auto* root = window.findChild<LibraryRootView*>();
    ASSERT_TRUE(root && root->tunerButton() && root->metronomeCircle());
    // The panels and the bar's buttons need not share a parent, so their own geometries cannot be
    // compared; this puts each rectangle in the root view's coordinates. mapTo() needs the root to
    // be an ancestor of the widget.
    const auto onRoot = [root](const QWidget* widget) {
        return QRect(widget->mapTo(root, QPoint()), widget->size());
    };
    TunerModel& tuner = app.delegate().tuner();
    MetronomeModel& metronome = app.delegate().metronome();
    auto* tunerLayer = window.findChild<TunerPanelLayer*>();
    ASSERT_TRUE(tunerLayer);

    // `open` is called only after the button was clicked: it runs the layer's animation to its end
    // and returns the panel in its resting place. `isOpen` asks the model, not the widget.
    const struct {
        const char* name;
        QWidget* button;
        std::function<QWidget*()> open;
        std::function<bool()> isOpen;
    } panels[] = {
        {"tuner", root->tunerButton(),
         [&]() -> QWidget* {
             tunerLayer->transition()->setCurrentTime(tunerLayer->transition()->duration());
             return tunerLayer->panel();
         },
         [&] { return tuner.isOpen(); }},
        {"metronome", root->metronomeCircle(),
         [&]() -> QWidget* {
             root->metronomeLayer()->finishAnimation();
             return root->metronomeLayer()->panel();
         },
         [&] { return metronome.panelOpen(); }},
    };
    for (const auto& each : panels) {
        QTest::mouseClick(each.button, Qt::LeftButton);
        ASSERT_TRUE(each.isOpen()) << each.name;
        QWidget* panel = each.open();
        pump();
        ASSERT_TRUE(panel && panel->isVisible()) << each.name;
        const QRect card = onRoot(panel);
        EXPECT_FALSE(card.intersects(onRoot(root->tunerButton()))) << each.name;
        EXPECT_FALSE(card.intersects(onRoot(root->metronomeCircle()))) << each.name;
        testsupport::savePicture(&window, std::string(each.name) + "-panel-below-the-bar.png");

        // The key goes to the widget that holds the window's focus, as a real key press would, so
        // this also checks that Escape is heard from there.
        QWidget* focused = window.focusWidget();
        ASSERT_TRUE(focused) << each.name;
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_FALSE(each.isOpen()) << each.name << ": Escape closes it";
        pump();
    }
    // The functions in the table above still refer to the root view and must not be called after
    // this.
    delete root;
    pump();
    made.reset();
}

}  // namespace
}  // namespace cadrillo
