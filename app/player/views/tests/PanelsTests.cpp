// The full player's lyrics and Up Next panels over a real song player: what they show,
// what a row and the switches do, and pictures of both beside the main column.

#include <QLabel>
#include <QTest>

#include "app/player/views/FullPlayer.h"
#include "app/player/views/LyricsPanel.h"
#include "app/player/views/SymbolButton.h"
#include "app/player/views/UpNextPanel.h"
#include "app/player/views/tests/PlayerViewsFixture.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// Each test starts from the fixture's library: songs 0 to 4 are titled A to E, each with one
// current take of 20 seconds, so `items({0, 1})` queues A and then B.
class PanelsTest : public PlayerViewTest {
  protected:
    void SetUp() override { openLibrary(); }
    // Opaque, so the alphas compared below hold no transparency of the ink itself.
    QColor ink = Qt::white;
};

TEST_F(PanelsTest, NothingQueuedShowsNoLyricsNothingAfterAndBothSwitchesOff) {
    // Both panels are built before anything was played, so they have to cope with a player that
    // was never given a queue.
    LyricsPanel lyrics(*player, models->model, models->texts, ink);
    ASSERT_NE(lyrics.plainText(), nullptr);
    EXPECT_EQ(lyrics.plainText()->text(), "No lyrics yet. Write them on the song's page.");
    UpNextPanel upNext(*player, models->model, models->art, ink);
    // isHidden() rather than isVisible(): the panel itself is never shown here, so isVisible()
    // would be false for its children whatever the panel decided.
    EXPECT_FALSE(upNext.emptyNote()->isHidden());
    EXPECT_TRUE(upNext.rows().empty());
    // A switch tells its state by the alpha of its backing: 0.14 is off, and the repeat test below
    // finds 0.9 for on. The tolerance leaves room for colours being stored in whole steps.
    EXPECT_NEAR(upNext.shuffleButton()->backingColor().alphaF(), 0.14, 0.01);
    EXPECT_NEAR(upNext.repeatButton()->backingColor().alphaF(), 0.14, 0.01);
}

TEST_F(PanelsTest, LyricsAreTrimmedAndBlankOnesCountAsNone) {
    writeFile(songs[0] / "lyrics.md", "\n\n  Down by the river\nwe sang  \n\n");
    // Spaces, a tab and line ends only: the file exists and isn't empty, yet has to count as no
    // lyrics.
    writeFile(songs[1] / "lyrics.md", " \n \t\n");
    player->queueControls().playAll(items({0, 1}), 0, false);
    LyricsPanel panel(*player, models->model, models->texts, ink);
    ASSERT_NE(panel.plainText(), nullptr);
    // The label holds HTML, so the line end has become `<br>`. The match runs up to `</div>`, so
    // it fails if the two spaces or the blank lines after "we sang" are kept.
    EXPECT_TRUE(panel.plainText()->text().contains("Down by the river<br>we sang</div>"));
    // The same panel stays alive while the queue moves on to B, so this also checks that it
    // follows the player. The label is asked for again, as the panel may have replaced it.
    player->queueControls().next();
    ASSERT_NE(panel.plainText(), nullptr);
    EXPECT_EQ(panel.plainText()->text(), "No lyrics yet. Write them on the song's page.");
}

TEST_F(PanelsTest, AFollowedTakeWithTimingsGoesToTheSyncedViewOnlyWhileTheFollowIsOn) {
    writeFile(songs[0] / "lyrics.md", "Down by the river\nwe sang");
    writeFile(songs[1] / "lyrics.md", "Down by the river\nwe sang");
    // A: lyric timings; B: chord spans only, with the same lyrics.
    SongMeta a = readMeta(songs[0]);
    // One timed line is enough for the take to count as timed. It runs from 1 s to 3 s, with four
    // times half a second apart for the four words of "Down by the river".
    a.takes[0].lyricTimeline =
        std::vector<LyricLineTiming>{{"Down by the river",
                                      Seconds(1),
                                      Seconds(3),
                                      {Seconds(1), Seconds(1.5), Seconds(2), Seconds(2.5)},
                                      {true, true, true, true},
                                      false}};
    writeMeta(songs[0], a);
    SongMeta b = readMeta(songs[1]);
    b.takes[0].chordTimeline =
        std::vector<ChordSpan>{{Seconds(0), Seconds(2), "C", std::nullopt, false}};
    writeMeta(songs[1], b);
    // writeMeta() only changes song.json on disk. The panels and item() read the model, so the
    // library is opened again before anything is queued.
    reload();
    std::vector<LyricsPanel::Synced> made;
    // The factory belongs to the class, not to a panel, and captures `made` by reference. The last
    // line of the test therefore clears it while `made` still exists.
    LyricsPanel::setSyncedLyricsFactory(
        [&made](const LyricsPanel::Synced& synced, QWidget* parent) -> QWidget* {
            made.push_back(synced);
            return new QWidget(parent);
        });
    player->queueControls().playAll(items({0, 1}), 0, false);
    {
        // The inner scope destroys this panel before the queue moves on, so it can't react to the
        // later steps and ask the factory again.
        LyricsPanel panel(*player, models->model, models->texts, ink);
        EXPECT_NE(panel.syncedView(), nullptr);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].lyrics, "Down by the river\nwe sang");
        EXPECT_EQ(made[0].take.id, item(0).takeID);
        EXPECT_EQ(made[0].player, player.get());
        EXPECT_NEAR(made[0].faint.alphaF(), 0.55, 0.01);
        // read() is static and gives the panel's decision without building widgets, so the cases
        // that need no view can be checked directly.
        EXPECT_FALSE(LyricsPanel::read(*player, models->model, models->texts, ink).readShapes)
            << "a take without chord spans reads no chord shapes";
    }
    // Chord spans but no lyric timings, and lyrics with lines: the plain lyrics.
    player->queueControls().next();
    EXPECT_FALSE(LyricsPanel::read(*player, models->model, models->texts, ink).synced);
    EXPECT_TRUE(LyricsPanel::read(*player, models->model, models->texts, ink).readShapes);

    // The follow switched off: plain lyrics even with timings.
    a.follow = false;
    // `a` still carries the timings set above, so the follow is the one thing that differs from
    // the first case.
    writeMeta(songs[0], a);
    reload();
    player->queueControls().previous();
    LyricsPanel panel(*player, models->model, models->texts, ink);
    // The factory is still registered, so a missing synced view is the panel's choice and not for
    // want of one.
    EXPECT_EQ(panel.syncedView(), nullptr);
    ASSERT_NE(panel.plainText(), nullptr);
    LyricsPanel::setSyncedLyricsFactory({});
}

TEST_F(PanelsTest, TheThirdRowJumpsThreeAndPlaysThatItemFromTheStart) {
    player->queueControls().playAll(items({0, 1, 2, 3, 4}), 0, false);
    UpNextPanel panel(*player, models->model, models->art, ink);
    // The current item has no row: with A playing, the rows are B, C, D and E, and `rows()[2]` is
    // D.
    ASSERT_EQ(panel.rows().size(), 4u);
    EXPECT_EQ(panel.rows()[2]->accessibleName(), "D");
    QTest::mouseClick(panel.rows()[2], Qt::LeftButton);
    // A row's index counts from the item after the current one: position 0 and row 2 give 0 + 2 +
    // 1 = 3.
    EXPECT_EQ(player->queue()->position, 3);
    EXPECT_EQ(player->queue()->current(), item(3));
    EXPECT_TRUE(player->isPlaying());
    // The fixture's host time stands still unless a test moves it, so the offline engine can be
    // held to the exact start.
    EXPECT_NEAR(player->engine().currentTime().value(), 0, 1e-9);
    ASSERT_EQ(panel.rows().size(), 1u) << "the items passed over stay behind the position";
    EXPECT_EQ(player->queue()->items.size(), 5u);
}

TEST_F(PanelsTest, RepeatAllOnTheLastItemHasNothingAfterIt) {
    // The start index 1 makes B, the last item, current, so there are no rows before the switch is
    // touched either.
    player->queueControls().playAll(items({0, 1}), 1, false);
    UpNextPanel panel(*player, models->model, models->art, ink);
    QTest::mouseClick(panel.repeatButton(), Qt::LeftButton);
    EXPECT_EQ(player->queue()->repeatMode, NowPlayingModel::Repeat::all);
    EXPECT_NEAR(panel.repeatButton()->backingColor().alphaF(), 0.9, 0.01);
    // Repeating all would come round to A, but the panel lists only what lies after the position,
    // so the note stays.
    EXPECT_FALSE(panel.emptyNote()->isHidden());
    EXPECT_EQ(panel.emptyNote()->text(), "Nothing after this song.");
    // The clicks step through the modes: the first turned on repeat all, this one goes to repeat
    // one.
    QTest::mouseClick(panel.repeatButton(), Qt::LeftButton);
    EXPECT_EQ(panel.repeatButton()->symbol(), "repeat.1");
}

TEST_F(PanelsTest, ShuffleKeepsTheCurrentItemAndShowsTheNewOrderAtOnce) {
    player->queueControls().playAll(items({0, 1, 2, 3, 4}), 2, false);
    UpNextPanel panel(*player, models->model, models->art, ink);
    QTest::mouseClick(panel.shuffleButton(), Qt::LeftButton);
    EXPECT_TRUE(player->queue()->isShuffled);
    EXPECT_EQ(player->queue()->current(), item(2));
    // In the unshuffled order only D and E follow C. Four rows mean that A and B, which lay behind
    // the position, have been dealt in after it as well.
    EXPECT_EQ(panel.rows().size(), 4u);
    EXPECT_NEAR(panel.shuffleButton()->symbolColor().alphaF(), 0.8, 0.01);
}

TEST_F(PanelsTest, PicturesOfBothPanelsBesideTheMainColumn) {
    writeFile(songs[0] / "lyrics.md",
              "Down by the river\nwhere the water runs slow\nwe sang every chorus\n"
              "that we used to know");
    player->queueControls().playAll(items({0, 1, 2, 3, 4}), 0, false);
    FullPlayer view(*player, *metronome, models->model, models->texts, models->art,
                    FullPlayer::Panel::lyrics);
    view.resize(1200, 760);
    view.show();
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    savePicture(grabbed(view), "full-player-lyrics");
    view.togglePanel(FullPlayer::Panel::queue);
    // A single processEvents() handles only what is already due. Waiting keeps serving events for
    // 400 ms, so the change of panel has time to finish before the second picture.
    QTest::qWait(400);
    savePicture(grabbed(view), "full-player-up-next");
}

}  // namespace
