// The play-all buttons over a real song player: what Play and Shuffle hand it, what an
// empty list does, and the export request with the songs still in the library.

#include <QDialog>
#include <QTest>

#include "app/kit/PageButton.h"
#include "app/player/views/PlayAllButtons.h"
#include "app/player/views/tests/PlayerViewsFixture.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// The export sheet factory is shared by all PlayAllButtons. It is cleared in TearDown, which
// GoogleTest also runs after a failed ASSERT, so a factory that captured a test's local doesn't
// reach the next test.
class PlayAllTest : public PlayerViewTest {
  protected:
    void SetUp() override { openLibrary(); }
    void TearDown() override { PlayAllButtons::setExportSheetFactory({}); }
};

TEST_F(PlayAllTest, AnEmptyListRefusesToPlayAndCannotExport) {
    // D is queued first so that a refused click can be told from one that replaced or emptied the
    // queue.
    player->queueControls().playAll(items({3}), 0, false);
    PlayAllButtons buttons({}, "First", *player, *models);
    EXPECT_FALSE(buttons.exportButton()->isEnabled());
    EXPECT_EQ(buttons.playButton()->toolTip(), "Pick a current take on songs to play them here");
    for (PageButton* button : {buttons.playButton(), buttons.shuffleButton()}) {
        // Play and Shuffle stay enabled with an empty list, unlike Export, as their click is what
        // brings up the message.
        EXPECT_TRUE(button->isEnabled());
        // Cleared in each round, so Shuffle has to set the message itself and can't pass on the
        // one left by Play.
        player->setErrorMessage(std::nullopt);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(player->errorMessage(), NowPlayingModel::nothingToPlayMessage);
        EXPECT_EQ(player->queue()->current(), item(3)) << "the queue is untouched";
    }
}

TEST_F(PlayAllTest, PlayStartsAtTheFirstItemAndShuffleWithOneItemPlaysIt) {
    PlayAllButtons buttons(items({0, 1, 2}), "First", *player, *models);
    EXPECT_EQ(buttons.playButton()->toolTip(), "Plays each song's current take");
    EXPECT_TRUE(buttons.exportButton()->isEnabled());
    EXPECT_EQ(buttons.exportButton()->accessibleName(), "Export");
    QTest::mouseClick(buttons.playButton(), Qt::LeftButton);
    EXPECT_EQ(player->queue()->current(), item(0));
    EXPECT_FALSE(player->queue()->isShuffled);
    EXPECT_TRUE(player->isPlaying());

    // With a single item the shuffled order can only be E, so the result can be checked without
    // knowing how the order is drawn.
    PlayAllButtons one(items({4}), "Band", *player, *models);
    QTest::mouseClick(one.shuffleButton(), Qt::LeftButton);
    EXPECT_EQ(player->queue()->current(), item(4));
    EXPECT_TRUE(player->queue()->isShuffled);
}

TEST_F(PlayAllTest, ExportAsksForTheSongsStillThereInOrderThroughTheRegisteredSheet) {
    std::vector<QueueItem> list = items({2, 0});
    // The list becomes C, a song the library doesn't have, A, and then B with a take it doesn't
    // have. The last two kinds of gap both have to drop out, leaving C and A in that order.
    list.insert(list.begin() + 1, QueueItem{UUID::random(), UUID::random()});
    list.push_back(QueueItem{item(1).songID, UUID::random()});
    PlayAllButtons buttons(list, "First", *player, *models);
    QTest::mouseClick(buttons.exportButton(), Qt::LeftButton);
    // The button is enabled, as the list isn't empty, but without a factory the click leaves no
    // request behind.
    EXPECT_FALSE(buttons.exportRequest()) << "no sheet without one registered";

    std::vector<ExportRequest> asked;
    // Keeps a copy of each request and answers with a bare dialog, enough for the buttons to hold
    // and to notice closing.
    PlayAllButtons::setExportSheetFactory(
        [&asked](const ExportRequest& request, LibraryModels&, QWidget* parent) -> QWidget* {
            asked.push_back(request);
            return new QDialog(parent);
        });
    QTest::mouseClick(buttons.exportButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    const ExportRequest& request = asked[0];
    EXPECT_EQ(request.title, "First");
    EXPECT_TRUE(request.numbered);
    ASSERT_EQ(request.songs.size(), 2u);
    EXPECT_EQ(request.songs[0].first.title(), "C");
    EXPECT_EQ(request.songs[0].second.id, item(2).takeID);
    EXPECT_EQ(request.songs[1].first.title(), "A");
    ASSERT_TRUE(buttons.exportRequest());
    ASSERT_NE(buttons.exportSheet(), nullptr);

    // Closing the sheet forgets the request; the next click asks anew.
    qobject_cast<QDialog*>(buttons.exportSheet())->reject();
    QApplication::processEvents();
    // Qt holds deferred deletes back when processEvents() is called outside a running event loop.
    // They are sent by hand here, so a sheet let go with deleteLater() is gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(buttons.exportRequest());
    EXPECT_EQ(buttons.exportSheet(), nullptr);
    QTest::mouseClick(buttons.exportButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 2u);
    // The list hasn't changed, so the id is what tells the second request from the first.
    EXPECT_NE(asked[1].id, asked[0].id);
}

}  // namespace
