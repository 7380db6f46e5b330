// Where the library window puts the song player: the mini player under the detail pane
// while something is queued, the full player over everything while it is open.

#include <gtest/gtest.h>

#include <QSplitter>
#include <QTest>

#include "app/kit/DetailView.h"
#include "app/metronome/ClickEngine.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/FullPlayer.h"
#include "app/player/views/MiniPlayer.h"
#include "app/player/views/SymbolButton.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SidebarView.h"
#include "app/window/tests/WindowFixture.h"

namespace cadrillo::testsupport {
namespace {

class PlayerPlacement : public WindowTest {
  protected:
    void SetUp() override {
        openSampleLibrary();
        metronome = std::make_unique<MetronomeModel>(*defaults, ClickEngine::offline());
        player = std::make_unique<NowPlayingModel>(
            *models, MusicEngine::offline([] { return HostTime(0); }), false);
        environment.model = model;
        environment.models = models.get();
        environment.metronome = metronome.get();
        environment.nowPlaying = player.get();
        view = std::make_unique<LibraryRootView>(environment);
        view->resize(1100, 720);
        view->show();
        pump();
    }
    // The root view stops its watch of the folder; the watch ends at its next tick.
    void TearDown() override {
        view.reset();
        for (int tick = 0; tick < 3; ++tick) {
            clock->advanceToNext();
            pump();
        }
    }

    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> player;
    ViewEnvironment environment;
    std::unique_ptr<LibraryRootView> view;
};

TEST_F(PlayerPlacement, TheMiniPlayerSitsUnderTheDetailPaneWhileSomethingIsQueued) {
    MiniPlayer* mini = view->miniPlayer();
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(mini->isVisible());
    const SongNode& a = songNamed("A");
    player->setQueue(NowPlayingModel::Queue({QueueItem{a.id(), UUID::random()}}, 0, false));
    pump();
    EXPECT_TRUE(mini->isVisible());
    // In the detail column, below the detail pane, not in the sidebar.
    EXPECT_TRUE(view->detail()->parentWidget()->isAncestorOf(mini));
    const QPoint detailBottom =
        view->detail()->mapTo(view.get(), view->detail()->rect().bottomLeft());
    EXPECT_GE(mini->mapTo(view.get(), QPoint(0, 0)).y(), detailBottom.y());
    EXPECT_EQ(view->detail()->parentWidget()->parentWidget(), view->splitter());
}

TEST_F(PlayerPlacement, TheFullPlayerCoversTheWindowWhileOpenAndLeavesItUnchanged) {
    EXPECT_EQ(view->fullPlayer(), nullptr);
    player->setShowingFullPlayer(true);
    pump();
    FullPlayer* full = view->fullPlayer();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(full->size(), view->size());
    EXPECT_FALSE(full->panel()) << "opens with no panel";
    // Slid into place once its animation ends, however loaded the machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return full->pos() == QPoint(0, 0); }, 2000))
        << "at " << full->pos().x() << ", " << full->pos().y();
    grab(*view, "window-full-player");

    QTest::mouseClick(full->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(player->showingFullPlayer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->fullPlayer() == nullptr; }, 2000));
    EXPECT_TRUE(view->sidebar()->isVisible());
}

}  // namespace
}  // namespace cadrillo::testsupport
