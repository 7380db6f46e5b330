// The mini player over a real song player: when it shows, what its next button allows,
// and what a click on the bar and on its buttons does.

#include <QTest>

#include "app/player/views/MiniPlayer.h"
#include "app/player/views/OneLineLabel.h"
#include "app/player/views/SymbolButton.h"
#include "app/player/views/tests/PlayerViewsFixture.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// The window owns the bar as its child, so resetting the window deletes both, and the plain
// pointer must not be used after that.
class MiniPlayerTest : public PlayerViewTest {
  protected:
    void SetUp() override {
        openLibrary();
        // At the foot of a window, as the library window puts it.
        window = std::make_unique<QWidget>();
        window->resize(700, 74);
        window->setStyleSheet(QStringLiteral("background: #0b1c0b;"));
        bar = new MiniPlayer(*player, models->model, models->art, window.get());
        bar->resize(700, 74);
        // A child counts as visible only when its window is shown, so without this the visibility
        // checks could never pass.
        window->show();
    }
    void TearDown() override { window.reset(); }
    std::unique_ptr<QWidget> window;
    MiniPlayer* bar = nullptr;
};

TEST_F(MiniPlayerTest, IsAbsentWithoutAQueueAndUnderTheFullPlayer) {
    // The window is up but nothing is queued, so the bar has hidden itself.
    EXPECT_FALSE(bar->isVisible());
    player->queueControls().playAll(items({0, 1}), 0, false);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->titleLabel()->text(), "A");
    EXPECT_EQ(bar->contextLabel()->text(), QString::fromUtf8("Band · First"));
    EXPECT_EQ(bar->playPauseButton()->toolTip(), "Pause");

    player->setShowingFullPlayer(true);
    EXPECT_FALSE(bar->isVisible()) << "the full player hides it while playback goes on";
    player->setShowingFullPlayer(false);
    EXPECT_TRUE(bar->isVisible());
    savePicture(grabbed(*bar), "mini-player");
}

TEST_F(MiniPlayerTest, NextIsDisabledOnTheLastItemUnlessTheQueueRepeatsAll) {
    // Starts on the second of two items, so nothing follows it.
    player->queueControls().playAll(items({0, 1}), 1, false);
    EXPECT_FALSE(bar->nextButton()->isEnabled()) << "repeat off";
    // The switch goes from off to all, to one and back to off. Only "all" leads on from the last
    // item; "one" leaves next disabled there.
    player->queueControls().cycleRepeat();
    EXPECT_TRUE(bar->nextButton()->isEnabled()) << "repeat all";
    player->queueControls().cycleRepeat();
    EXPECT_FALSE(bar->nextButton()->isEnabled()) << "repeat one";
    // Back to off, so that next is enabled below because of the item that follows and not because
    // of repeat.
    player->queueControls().cycleRepeat();
    player->queueControls().playAll(items({0, 1}), 0, false);
    EXPECT_TRUE(bar->nextButton()->isEnabled());
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    EXPECT_EQ(bar->titleLabel()->text(), "B");
    EXPECT_FALSE(player->showingFullPlayer()) << "the buttons do not open the full player";
}

TEST_F(MiniPlayerTest, AClickOnTheBarOpensTheFullPlayerAndThePlayButtonPauses) {
    player->queueControls().playAll(items({0}), 0, false);
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(bar->playPauseButton()->toolTip(), "Play");
    EXPECT_FALSE(player->showingFullPlayer());
    // Between the texts and the buttons: the bar itself.
    const QPoint onBar = bar->playPauseButton()->geometry().topLeft() - QPoint(30, -5);
    // The point is 30 to the left of the play button's corner and 5 below it, clear of the button,
    // so the bar takes the click.
    QTest::mouseClick(bar->bar(), Qt::LeftButton, {}, onBar);
    EXPECT_TRUE(player->showingFullPlayer());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MiniPlayerTest, ThePageToneRecoloursItsInkAtOnce) {
    player->queueControls().playAll(items({0}), 0, false);
    EXPECT_EQ(bar->titleLabel()->color(), QColor(228, 239, 226));
    EXPECT_EQ(bar->contextLabel()->color(), QColor(127, 151, 126));
    // No events are processed before the colours are read, so they must change within this call.
    ThemeTone::shared().setNeutral(true);
    EXPECT_EQ(bar->titleLabel()->color(), QColor(236, 236, 236));
    EXPECT_EQ(bar->contextLabel()->color(), QColor(142, 142, 147));
    EXPECT_EQ(bar->nextButton()->symbolColor(), QColor(236, 236, 236));
}

TEST_F(MiniPlayerTest, ASongGoneFromTheLibraryShowsEmptyTexts) {
    // Random ids match no song. One such item still makes a queue, so the bar shows, with empty
    // texts.
    player->setQueue(NowPlayingModel::Queue({QueueItem{UUID::random(), UUID::random()}}, 0, false));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->titleLabel()->text(), "");
    EXPECT_EQ(bar->contextLabel()->text(), "");
}

}  // namespace
