// The start-up panel on fake time over real library folders: its status line, the
// window waiting invisible and fading in, the 20 s cap, and no panel when there is
// nothing to open.

#include <QLabel>

#include "app/kit/DetailView.h"
#include "app/shell/MacStartupView.h"
#include "app/shell/ShellRootView.h"
#include "app/shell/StartupPanel.h"
#include "app/shell/WindowFade.h"
#include "app/testing/ShellFixture.h"
#include "core/cloud/CloudAPI.h"
#include "platform/location/LibraryLocation.h"

using namespace cadrillo;
using namespace std::chrono_literals;

namespace {

// Keeps the window as a member so that the view returned by showStartup stays alive for the rest
// of the test.
class Startup : public testsupport::ShellTest {
  protected:
    // A window whose content is the start-up view, shown.
    MacStartupView& showStartup(LibraryOpening& m) {
        // A second call in one test would destroy the earlier window together with its view, so a
        // reference returned before must not be used after it.
        window = std::make_unique<QWidget>();
        window->resize(900, 560);
        // Owned by the window through its parent, which is why a plain new is enough.
        auto* view = new MacStartupView(m, window.get());
        view->resize(900, 560);
        // Shown last, with the view already in it: the callers expect an opacity of 0 straight
        // after this call, before any event is handled.
        window->show();
        return *view;
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(Startup, StatusLineSaysWhatTheLoadIsDoing) {
    makeModel();
    EXPECT_EQ(StartupStatusLine::text(&models->opening, false, std::nullopt),
              "Opening your library\u2026");
    EXPECT_EQ(StartupStatusLine::text(&models->opening, true, std::nullopt),
              "Waiting for your library\u2019s files\u2026");
    // Reported progress wins over the slow flag: with the flag still true, the line names the
    // folder, the file and the count instead of the wait.
    models->opening.setLoadProgress(LoadProgress{"Band", "song.json", 3});
    EXPECT_EQ(StartupStatusLine::text(&models->opening, true, std::nullopt),
              "Loading Band \u2014 song.json  \u00B7  3");
    // A text handed in wins over everything, here over the "Band" progress that is still set.
    EXPECT_EQ(StartupStatusLine::text(&models->opening, false, QStringLiteral("Demo")), "Demo");
    EXPECT_EQ(StartupStatusLine::text(nullptr, false, std::nullopt), "Opening your library\u2026");
    // Back to the wait once the load stops reporting.
    models->opening.setLoadProgress(std::nullopt);
    EXPECT_EQ(StartupStatusLine::text(&models->opening, true, std::nullopt),
              "Waiting for your library\u2019s files\u2026");
}

TEST_F(Startup, PanelTurnsSlowAfterThreeSeconds) {
    makeModel();
    StartupPanelView panel(&models->opening);
    EXPECT_EQ(panel.size(), QSize(540, 300));
    EXPECT_FALSE(panel.slow());
    EXPECT_EQ(panel.statusLine()->text(), "Opening your library\u2026");
    // 2999 ms and then 1 ms pin the change to exactly 3000 ms: not before it, and not one tick
    // later.
    clock->advance(2999ms);
    EXPECT_FALSE(panel.slow());
    clock->advance(1ms);
    EXPECT_TRUE(panel.slow());
    EXPECT_EQ(panel.statusLine()->text(), "Waiting for your library\u2019s files\u2026");
    QStringList texts;
    for (QLabel* label : panel.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Cadrillo"));
    // The expected text uses the panel's own versionString, so this checks that the version is
    // shown, not which one it is.
    EXPECT_TRUE(texts.contains("Version " + StartupPanelView::versionString()));
}

TEST_F(Startup, WindowWaitsInvisibleThenFadesInWhenTheLibraryIsOpen) {
    // The folder and its bookmark come before the model, because the start-up condition is
    // asserted as soon as the model is made.
    makeLibrary(dir / "Songs");
    LibraryLocation::saveBookmark(dir / "Songs", *defaults);
    AppModel& m = makeModel();
    ASSERT_TRUE(MacStartupView::startupCondition(models->opening));
    MacStartupView& view = showStartup(models->opening);
    EXPECT_EQ(window->windowOpacity(), 0.0);
    // This pointer is used only before settle(), after which the holder has no panel any more.
    QWidget* panel = view.holder().panel;
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(540, 300));
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));

    bool finished = false;
    // Connected before settle(), because the signal is emitted during it and a later connection
    // would miss it.
    QObject::connect(&view, &MacStartupView::finished, [&] { finished = true; });
    settle();
    ASSERT_TRUE(m.library());
    EXPECT_TRUE(finished);
    EXPECT_FALSE(view.holder().panel);
    EXPECT_EQ(window->windowOpacity(), 0.0);
    // Half of the 250 ms fade. Settling alone leaves the opacity at 0, since the fade moves with
    // the fake clock; the wide band from 0.3 to 0.7 leaves the easing curve free.
    clock->advance(125ms);
    EXPECT_GT(window->windowOpacity(), 0.3);
    EXPECT_LT(window->windowOpacity(), 0.7);
    clock->advance(125ms);
    EXPECT_EQ(window->windowOpacity(), 1.0);
    // Objects given to deleteLater go only when this event is delivered, so it is sent by hand
    // before looking for a leftover fade.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->findChildren<WindowFade*>().isEmpty());
}

TEST_F(Startup, TheCapEndsALongHoldAfterTwentySeconds) {
    // With a cloud address stored and no library folder made, the opening holds at launch; the
    // assertion below makes sure of it, as the cap has nothing to end otherwise.
    defaults->setData(CloudAPI::baseURLKey, "https://cloud.example.com");
    makeModel();
    ASSERT_TRUE(models->opening.launchHold());
    MacStartupView& view = showStartup(models->opening);
    settle();
    ASSERT_TRUE(view.holder().panel);
    // One millisecond short of the 20 s: the panel must still be up and the window still
    // invisible.
    clock->advance(19999ms);
    EXPECT_TRUE(view.holder().panel);
    EXPECT_EQ(window->windowOpacity(), 0.0);
    clock->advance(1ms);
    // The cap is kept on the opening itself, and the start-up condition turns false with it
    // although no library was opened.
    EXPECT_TRUE(models->opening.startupCapped());
    EXPECT_FALSE(MacStartupView::startupCondition(models->opening));
    EXPECT_FALSE(view.holder().panel);
    clock->advance(250ms);
    EXPECT_EQ(window->windowOpacity(), 1.0);
}

TEST_F(Startup, FinishingWithoutAWindowFadesInOnlyTheInvisibleOnes) {
    makeModel();
    QWidget hidden, halfway;
    hidden.show();
    halfway.show();
    hidden.setWindowOpacity(0);
    halfway.setWindowOpacity(0.5);
    StartupPanel holder;
    holder.panel = StartupPanel::makePanel(models->opening);
    // With no window given, the finish looks for the invisible windows itself: the one at 0 is
    // faded in, the one at 0.5 is left as it is.
    MacStartupView::finishStartup(holder, nullptr, models->opening);
    EXPECT_FALSE(holder.panel);
    clock->advance(250ms);
    EXPECT_EQ(hidden.windowOpacity(), 1.0);
    // Qt keeps the opacity in 255 steps: 0.5 becomes 127 of 255, about 0.498, so an exact
    // comparison would fail.
    EXPECT_NEAR(halfway.windowOpacity(), 0.5, 1.0 / 255);
    // A second finish finds nothing to close and leaves shown windows alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first fade was deleted just above, so a WindowFade found now could only come from this
    // second call.
    MacStartupView::finishStartup(holder, &hidden, models->opening);
    EXPECT_TRUE(hidden.findChildren<WindowFade*>().isEmpty());
}

TEST_F(Startup, NothingToOpenShowsNoPanelAndHidesNothing) {
    AppModel& m = makeModel();
    ASSERT_FALSE(MacStartupView::startupCondition(models->opening));
    ViewEnvironment environment;
    environment.model = &m;
    environment.models = models.get();
    QWidget shell;
    auto* root = new ShellRootView(environment, &shell);
    shell.show();
    EXPECT_FALSE(root->startupView());
    EXPECT_TRUE(root->detailView());
    EXPECT_EQ(shell.windowOpacity(), 1.0);
    // The panel is a window of its own and no child of the shell, so it is looked for by object
    // name among all top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), "startupPanel");
}

}  // namespace
