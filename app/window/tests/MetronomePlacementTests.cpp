// The metronome in the library window: the circle (after the tuner's button) at the top
// right of the library, its panel layer over the content, the songs the selection hands
// the metronome and the metronome's alert.

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "app/follow/TakeFollowing.h"
#include "app/library/SidebarItem.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomeCircle.h"
#include "app/metronome/views/MetronomeCircleFace.h"
#include "app/metronome/views/MetronomePanel.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/Onsets.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerButton.h"
#include "app/tuner/views/TunerPanelLayer.h"
#include "app/tuner/views/TunerViewSlots.h"
#include "app/window/LibraryRootView.h"
#include "app/window/tests/WindowFixture.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// The models are built over a small sample library and reach the window through raw pointers in a
// ViewEnvironment, so the view show() creates depends on objects the fixture owns. SetUp stops
// short of making the window, which lets a test adjust a model first, as the tuner test does with
// its microphone request. The tests then drive either the widgets or the models and check the
// other side.
class MetronomeInWindow : public WindowTest {
  protected:
    void SetUp() override {
        openSampleLibrary();
        // The tempos are set before loadLibraryNow so that the loaded tree carries them, and they
        // differ (96 and 140) so that a test can tell which song reached the metronome.
        library().updateMeta<SongMeta>(songA, [](SongMeta& meta) { meta.bpm = MeterBPM(96); });
        library().updateMeta<SongMeta>(songC, [](SongMeta& meta) { meta.bpm = MeterBPM(140); });
        loadLibraryNow(*model);
        // Construction follows the references: the takes need the metronome and the player, and
        // the tuner needs the takes.
        metronome = std::make_unique<MetronomeModel>(*defaults, ClickEngine::offline(), clock);
        player = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *player);
        new TakeFollowing(*models, *takes);
        tuner = std::make_unique<TunerModel>(*takes, *defaults, clock);
        environment.model = model;
        environment.models = models.get();
        environment.metronome = metronome.get();
        environment.takes = takes.get();
        environment.tuner = tuner.get();
        // The tuner's views fill the window's slots, as the application does.
        TunerPanelLayer::fillLibraryWindowSlots();
    }
    void TearDown() override {
        // The view goes first, while the models it points to are still alive. The slots are static
        // and outlast the fixture, so they are emptied or a later test's window would get the
        // tuner's views too.
        view.reset();
        TunerViewSlots::setButtonFactory({});
        TunerViewSlots::setLayerFactory({});
        // The library's watch ends on the stop it was sent.
        pump();
    }
    // Dereferences without a check, so a library must already be open, as it is after
    // openSampleLibrary().
    Library library() const { return *model->library(); }
    // The reference lasts until the next show() or TearDown, since either one destroys the view.
    LibraryRootView& show() {
        view = std::make_unique<LibraryRootView>(environment);
        view->resize(1200, 760);
        view->show();
        pump();
        return *view;
    }
    UUID id(const std::string& title) { return songNamed(title).id(); }

    // Members are destroyed in reverse order, so each model goes before the ones it was built
    // from.
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> player;
    std::unique_ptr<TakesModel> takes;
    std::unique_ptr<TunerModel> tuner;
    ViewEnvironment environment;
    std::unique_ptr<LibraryRootView> view;
};

TEST_F(MetronomeInWindow, TheCircleSitsAtTheTopRightAfterTheTunersButton) {
    // No microphone is asked for: the tuner is refused and listens to nothing.
    tuner->requestMicrophoneAccess = [] { return false; };
    LibraryRootView& root = show();
    MetronomeCircle* circle = root.metronomeCircle();
    ASSERT_NE(circle, nullptr);
    ASSERT_NE(root.tunerButton(), nullptr);
    const QRect onRoot(circle->mapTo(&root, QPoint()), circle->size());
    // QRect::right() is the last pixel inside the rectangle: in a root 1200 wide it must be at
    // least 1177, leaving at most 22 free pixels beside the circle.
    EXPECT_GT(onRoot.right(), root.width() - 24);
    EXPECT_LT(onRoot.top(), 8);
    EXPECT_LT(root.tunerButton()->mapTo(&root, QPoint()).x(), onRoot.left());

    QTest::mouseClick(circle, Qt::LeftButton);
    ASSERT_NE(root.metronomeLayer(), nullptr);
    // Skips to the end of the opening animation, so that the geometry and the picture are those of
    // the settled panel.
    root.metronomeLayer()->finishAnimation();
    pump();
    EXPECT_TRUE(root.metronomeLayer()->isVisible());
    EXPECT_EQ(root.metronomeLayer()->geometry(), root.rect()) << "over the whole content";
    grab(root, "library-metronome-panel");

    // The tuner's button closes the panel and opens the tuner; the circle closes the tuner.
    QTest::mouseClick(root.tunerButton(), Qt::LeftButton);
    // Nothing is pumped between the click and these checks, so both models must have switched
    // while the click was handled.
    EXPECT_FALSE(metronome->panelOpen());
    EXPECT_TRUE(tuner->isOpen());
    ASSERT_NE(root.findChild<TunerPanelLayer*>(), nullptr);
    QTest::mouseClick(circle, Qt::LeftButton);
    EXPECT_TRUE(metronome->panelOpen());
    EXPECT_FALSE(tuner->isOpen());
}

TEST_F(MetronomeInWindow, EachSelectedSongReachesTheMetronome) {
    LibraryRootView& root = show();
    models->selection.setSelection(SidebarItem::song(id("A")));
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(96)) << "idle: taken over";

    // From here the metronome is no longer idle, so song C waits as the pending song instead of
    // being taken over as A was.
    metronome->toggle();
    models->selection.setSelection(SidebarItem::song(id("C")));
    ASSERT_TRUE(metronome->pendingSong());
    EXPECT_EQ(metronome->pendingSong()->id, id("C"));
    EXPECT_TRUE(root.metronomeCircle()->face()->showsBadge());
    grab(root, "library-metronome-badge");
    models->selection.setSelection(
        SidebarItem::album(model->snapshot().projects[0].albums[1].id()));
    // The badge depends on the selection as well as on the pending song: choosing the album hides
    // it, yet C stays pending.
    EXPECT_FALSE(root.metronomeCircle()->face()->showsBadge()) << "not on its album";
    EXPECT_TRUE(metronome->pendingSong()) << "an album is no song";
}

TEST_F(MetronomeInWindow, TheMetronomesErrorComesUpAsItsAlert) {
    LibraryRootView& root = show();
    metronome->setErrorMessage(QStringLiteral("The click couldn't start: no device"));
    pump();
    ASSERT_NE(root.alert(), nullptr);
    EXPECT_EQ(root.alert()->text(), QStringLiteral("Metronome"));
    EXPECT_EQ(root.alert()->informativeText(), "The click couldn't start: no device");
    // Dismissing the alert must also clear the model's message, which is what the last check
    // reads.
    root.alert()->buttons()[0]->click();
    pump();
    EXPECT_FALSE(metronome->errorMessage());
}

}  // namespace
}  // namespace cadrillo
