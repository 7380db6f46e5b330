// The full player over a real song player on its offline engine: its two layouts and
// their sizes, the time labels, the scrub bar's single seek, the speed and key chips,
// the stems' mixer, and its pictures.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "app/kit/ToggleSwitch.h"
#include "app/player/views/BlurredArt.h"
#include "app/player/views/FullPlayer.h"
#include "app/player/views/MixerRow.h"
#include "app/player/views/OneLineLabel.h"
#include "app/player/views/PartsMixer.h"
#include "app/player/views/PlayerArtwork.h"
#include "app/player/views/ScrubBar.h"
#include "app/player/views/SpeedKeyControls.h"
#include "app/player/views/SymbolButton.h"
#include "app/player/views/WithTakeMixer.h"
#include "app/player/views/tests/PlayerViewsFixture.h"
#include "platform/audio/AudioPlayerNode.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// Runs each test on four songs whose files are changed before the library is read again. A test
// sets up playback on the player, calls show() to build a view over it, and then compares what the
// view shows with the state of the player, its mixer and its engine.
class FullPlayerTest : public PlayerViewTest {
  protected:
    void SetUp() override {
        openLibrary();
        // A has a tempo and a key; B a tempo of 120; C two stems; D neither tempo nor key.
        SongMeta a = readMeta(songs[0]);
        a.bpm = MeterBPM(100);
        a.key = "C major";
        writeMeta(songs[0], a);
        SongMeta b = readMeta(songs[1]);
        b.bpm = MeterBPM(120);
        writeMeta(songs[1], b);
        // Both stems are tied to C's current take, so C must have one here. Only the id of the
        // drums is kept, because the mixer test looks up gain and mute by it.
        const UUID cTake = *readMeta(songs[2]).currentTakeID;
        drums = addTake(songs[2], "drums.wav", 20, cTake, StemPart::drums).id;
        addTake(songs[2], "bass.wav", 20, cTake, StemPart::bass);
        // The metadata and takes above were written to the song folders, so the library has to
        // read them again before a test plays anything.
        reload();
    }
    // Lets go of the view while the player, metronome and models it was built on still exist.
    void TearDown() override { view.reset(); }

    FullPlayer& show(int width, int height) {
        // Each call builds a new view, and the old one is destroyed once the new one is ready. A
        // reference to a control taken before a second call is therefore dangling after it.
        view = std::make_unique<FullPlayer>(*player, *metronome, models->model, models->texts,
                                            models->art);
        view->resize(width, height);
        view->show();
        // Lets the pending layout and show events run, so that sizes can be read and clicks land
        // where the controls are.
        QApplication::processEvents();
        return *view;
    }
    // These four read through the current view on each call, so they stay valid after show() has
    // replaced it.
    QString speedValue() { return view->speedKeyControls()->speedChip()->value()->text(); }
    QString speedCaption() { return view->speedKeyControls()->speedChip()->caption()->text(); }
    QString keyValue() { return view->speedKeyControls()->keyChip()->value()->text(); }
    QString keyCaption() { return view->speedKeyControls()->keyChip()->caption()->text(); }

    UUID drums;
    std::unique_ptr<FullPlayer> view;
};

TEST_F(FullPlayerTest, TakesItsLayoutAndSizesFromTheWindow) {
    // The window's size alone decides all three values. At 820 x 300 the column is the width less
    // 56, 764, and the art 0.42 of the height, 126. At 821 x 740 the wide layout takes over and
    // the art is 0.48 of the height, 355.2.
    const struct {
        int width, height;
        bool wide;
        double column, art;
    } cases[] = {
        {820, 300, false, 764, 126},  // much wider than tall, yet not wider than 820
        {821, 740, true, 380, 355.2},
        {1000, 700, true, 380, 336},
        {600, 900, false, 544, 378},
    };
    for (const auto& c : cases) {
        show(c.width, c.height);
        EXPECT_EQ(view->isWideLayout(), c.wide) << c.width << " x " << c.height;
        EXPECT_DOUBLE_EQ(view->mainColumnWidth(), c.column) << c.width << " x " << c.height;
        EXPECT_DOUBLE_EQ(view->artSide(), c.art) << c.width << " x " << c.height;
    }
}

TEST_F(FullPlayerTest, NothingLoadedReadsZeroBothWaysWithNextDisabled) {
    show(1000, 700);
    // No queue was started. The remaining time keeps its minus sign even at zero, and of the three
    // transport buttons only next is off.
    EXPECT_EQ(view->elapsedLabel()->text(), "0:00");
    EXPECT_EQ(view->remainingLabel()->text(), "-0:00");
    EXPECT_FALSE(view->nextButton()->isEnabled());
    EXPECT_TRUE(view->previousButton()->isEnabled());
    EXPECT_TRUE(view->playPauseButton()->isEnabled());
    EXPECT_EQ(view->titleLabel()->text(), "");
}

TEST_F(FullPlayerTest, AScrubDragShowsThePositionAndSeeksOnceOnRelease) {
    player->queueControls().playAll(items({0, 1}), 0, false);
    // Paused at once, so the position stays at 0 and any later change of it comes from the scrub
    // bar.
    player->pause();
    show(1000, 700);
    EXPECT_EQ(view->remainingLabel()->text(), "-0:20");
    // Stands in for a count of seeks: it must stay at 0 during the drag and reach 1 on release.
    QSignalSpy published(&player->details(), &NowPlayingDetails::nowPlayingInfoChanged);
    ScrubBar& bar = *view->scrubBar();
    // Taken from the bar as laid out. The song lasts 20 seconds, so a quarter of the width is 5 s,
    // half is 10 s and three quarters 15 s.
    const int width = bar.width();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(width / 4, 15));
    QMouseEvent move(QEvent::MouseMove, QPointF(width / 2.0, 15),
                     bar.mapToGlobal(QPointF(width / 2.0, 15)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &move);
    // The label follows the finger to 0:10 while the engine, checked below, is still at 0.
    EXPECT_EQ(view->elapsedLabel()->text(), "0:10");
    EXPECT_TRUE(bar.isActive());
    EXPECT_EQ(published.count(), 0) << "no seek while dragging";
    EXPECT_NEAR(player->engine().currentTime().value(), 0, 1e-9);

    // Released where no move went before, so the seek must use the release's own position, 15 s,
    // and not the last dragged one, 10 s. The pixel is a whole number, hence the tolerance.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(width * 3 / 4, 15));
    EXPECT_EQ(published.count(), 1);
    EXPECT_NEAR(player->engine().currentTime().value(), 15, 0.05);
    EXPECT_FALSE(view->scrubbing());
    EXPECT_EQ(view->elapsedLabel()->text(), "0:15");
    EXPECT_EQ(view->remainingLabel()->text(), "-0:05");
}

TEST_F(FullPlayerTest, TheSpeedChipStepsByBeatsWithATempoAndByPercentWithout) {
    // A at 100, B at 120 and D without a tempo, so next() walks through the cases in turn.
    player->queueControls().playAll(items({0, 1, 3}), 0, false);
    show(1000, 760);
    SpeedKeyControls& controls = *view->speedKeyControls();
    EXPECT_EQ(speedValue(), "100 BPM");
    EXPECT_EQ(speedCaption(), "tempo");
    EXPECT_FALSE(controls.speedChip()->isBright());
    EXPECT_TRUE(controls.revertRow()->isHidden());

    QTest::mouseClick(controls.speedChip()->plus(), Qt::LeftButton);
    // One beat up from 100 is 101, a rate of 101 / 100 = 1.01.
    EXPECT_NEAR(player->speed().rate(), 1.01, 1e-9);
    EXPECT_EQ(speedValue(), "101 BPM");
    EXPECT_EQ(speedCaption(), "from 100");
    EXPECT_TRUE(controls.speedChip()->isBright());
    EXPECT_FALSE(controls.revertRow()->isHidden());
    EXPECT_EQ(controls.revertButton()->text(), "Revert to Original");
    EXPECT_FALSE(controls.clickButton()->isHidden());
    EXPECT_EQ(controls.clickButton()->text(), "Click at 101");
    // Hands the tempo reached to the metronome. With both at 101 there is nothing left to offer,
    // and the button hides.
    QTest::mouseClick(controls.clickButton(), Qt::LeftButton);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(101));
    EXPECT_TRUE(controls.clickButton()->isHidden()) << "the metronome is there already";
    QTest::mouseClick(controls.revertButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(player->speed().rate(), 1);
    EXPECT_TRUE(controls.revertRow()->isHidden());

    // B at 120: the floor is 60 BPM.
    player->queueControls().next();
    // Half of 120 is 60. The rate is already at its floor, so the press on minus must leave it at
    // 0.5.
    player->speed().setRate(0.5);
    QTest::mouseClick(controls.speedChip()->minus(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(player->speed().rate(), 0.5);
    EXPECT_EQ(speedValue(), "60 BPM");

    // D without a tempo: percent, floored at 50.
    player->queueControls().next();
    // Set by hand, so that this part starts at 1 whatever rate was left from B.
    player->speed().setRate(1);
    EXPECT_EQ(speedValue(), "100%");
    EXPECT_EQ(speedCaption(), "speed");
    // Up and down again need not give exactly 1 in floating point, so the chip has to compare with
    // a tolerance.
    QTest::mouseClick(controls.speedChip()->plus(), Qt::LeftButton);
    QTest::mouseClick(controls.speedChip()->minus(), Qt::LeftButton);
    EXPECT_FALSE(controls.speedChip()->isBright()) << "back within the tolerance";
    player->speed().setRate(0.5);
    QTest::mouseClick(controls.speedChip()->minus(), Qt::LeftButton);
    EXPECT_EQ(speedValue(), "50%");
    EXPECT_TRUE(controls.clickButton()->isHidden()) << "never without a tempo";
}

TEST_F(FullPlayerTest, TheKeyChipNamesTheKeyReachedAndTheOneItCameFrom) {
    player->queueControls().playAll(items({0, 3}), 0, false);
    show(1000, 760);
    SpeedKeyControls& controls = *view->speedKeyControls();
    EXPECT_EQ(keyValue(), "C major");
    EXPECT_EQ(keyCaption(), "key");
    // A half step below C is B. The value gives the step and the key reached, the caption the key
    // left behind.
    QTest::mouseClick(controls.keyChip()->minus(), Qt::LeftButton);
    EXPECT_EQ(keyValue(), QString::fromUtf8("-1 · B major"));
    EXPECT_EQ(keyCaption(), "from C major");
    EXPECT_TRUE(controls.keyChip()->isBright());
    EXPECT_FALSE(controls.revertRow()->isHidden());
    // The speed is unchanged, so there is no new tempo for the metronome, even though the revert
    // row shows.
    EXPECT_TRUE(controls.clickButton()->isHidden());

    player->queueControls().next();
    // Clears the step taken on A, so that D starts unshifted.
    player->speed().setSemitones(0);
    EXPECT_EQ(keyValue(), "original");
    EXPECT_EQ(keyCaption(), "key");
    QTest::mouseClick(controls.keyChip()->plus(), Qt::LeftButton);
    QTest::mouseClick(controls.keyChip()->plus(), Qt::LeftButton);
    // D has no key to name, so only the signed number of half steps is shown.
    EXPECT_EQ(keyValue(), "+2");
    EXPECT_EQ(keyCaption(), "half steps");
    // 12 is the upper limit, and a further press must not pass it. Revert then goes back to 0 in
    // one go.
    player->speed().setSemitones(12);
    QTest::mouseClick(controls.keyChip()->plus(), Qt::LeftButton);
    EXPECT_EQ(player->speed().semitones(), 12);
    QTest::mouseClick(controls.revertButton(), Qt::LeftButton);
    EXPECT_EQ(player->speed().semitones(), 0);
    EXPECT_TRUE(controls.revertRow()->isHidden());
}

TEST_F(FullPlayerTest, TheStemsMixerMutesWithoutLosingTheGainAndShrinksTheArt) {
    player->queueControls().playAll(items({2}), 0, false);
    player->pause();
    show(1000, 700);
    // The view picks the mixer by what is playing. The cast gives null for another kind, and the
    // assertion stops the test before it is used.
    auto* mixer = qobject_cast<PartsMixer*>(view->mixer());
    ASSERT_NE(mixer, nullptr);
    // The stems get rows only once the switch is on.
    EXPECT_TRUE(mixer->rows().empty());
    QTest::mouseClick(mixer->partsSwitch(), Qt::LeftButton);
    EXPECT_TRUE(player->mixer().playingParts());
    EXPECT_FALSE(player->isPlaying()) << "a paused player stays paused";
    // With the mixer open the art takes 0.3 of the height, 210 of 700, instead of 336.
    EXPECT_DOUBLE_EQ(view->artSide(), 210);
    ASSERT_EQ(mixer->rows().size(), 2u);
    // Used to the end of the test, so changes of gain and mute must update this row in place and
    // not replace it.
    MixerRow& row = *mixer->rows()[0];
    EXPECT_EQ(row.name(), "Drums");
    EXPECT_DOUBLE_EQ(row.gain(), 1.0) << "no stored gain reads 1";

    // The whole slider stands for a gain of 1.5, so 13/15 of it is 1.3, above the recorded level.
    row.slider()->setValue(row.slider()->maximum() * 13 / 15);
    EXPECT_NEAR(player->mixer().partGains().at(drums), 1.3, 1e-9);
    EXPECT_NEAR(player->engine().player(0).volume(), 1.3, 1e-6);
    QTest::mouseClick(row.muteButton(), Qt::LeftButton);
    EXPECT_TRUE(player->mixer().mutedParts().contains(drums));
    EXPECT_EQ(row.muteButton()->symbol(), "speaker.slash.fill");
    EXPECT_EQ(row.muteButton()->toolTip(), "Unmute");
    EXPECT_FALSE(row.slider()->isEnabled());
    // Muting sets the engine's volume to 0 and leaves the stored gain alone, which is how unmuting
    // below gets back to 1.3.
    EXPECT_EQ(player->engine().player(0).volume(), 0.0f);
    EXPECT_NEAR(player->mixer().partGains().at(drums), 1.3, 1e-9) << "muting keeps the gain";
    EXPECT_NEAR(row.gain(), 1.3, 1e-3);
    QTest::mouseClick(row.muteButton(), Qt::LeftButton);
    EXPECT_NEAR(player->engine().player(0).volume(), 1.3, 1e-6);
    EXPECT_TRUE(row.slider()->isEnabled());
    pump();
    savePicture(grabbed(*view), "full-player-stems");
}

TEST_F(FullPlayerTest, TheOverlayMixerMutesARowWithoutLosingItsGain) {
    writeFloatWAV(dir / "part.wav", {sine(20, 330)}, 48000);
    const SongNode& a = song(0);
    // The take plays on engine player 0 and the overlay on player 1. The title given here becomes
    // the name of the overlay's row.
    player->playWithOverlay(*a.currentTake(), a, {QStringLiteral("Bass part"), dir / "part.wav"},
                            Seconds(0));
    show(1000, 760);
    auto* mixer = qobject_cast<WithTakeMixer*>(view->mixer());
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->recordingRow()->name(), "Recording");
    EXPECT_EQ(mixer->overlayRow()->name(), "Bass part");
    MixerRow& overlay = *mixer->overlayRow();
    // 12/15 of a slider that spans 1.5 is 1.2.
    overlay.slider()->setValue(overlay.slider()->maximum() * 12 / 15);
    EXPECT_NEAR(player->mixer().overlayGain(), 1.2, 1e-9);
    EXPECT_NEAR(player->engine().player(1).volume(), 1.2, 1e-6);
    QTest::mouseClick(overlay.muteButton(), Qt::LeftButton);
    EXPECT_TRUE(player->mixer().overlayMuted());
    EXPECT_EQ(player->engine().player(1).volume(), 0.0f);
    EXPECT_NEAR(player->mixer().overlayGain(), 1.2, 1e-9);
    EXPECT_FALSE(overlay.slider()->isEnabled());
    // Muting one row must leave the other's volume as it was.
    EXPECT_EQ(player->engine().player(0).volume(), 1.0f) << "the recording plays on";
    QTest::mouseClick(overlay.muteButton(), Qt::LeftButton);
    EXPECT_NEAR(player->engine().player(1).volume(), 1.2, 1e-6);
}

TEST_F(FullPlayerTest, PicturesOfTheWideAndNarrowLayouts) {
    // The picture has to be in the folder and named in the metadata before reload() reads both.
    writePPM(songs[0] / "cover.ppm", 8, 8, RGBColor::fromHex(0xC83C28));
    SongMeta a = readMeta(songs[0]);
    a.artFile = "cover.ppm";
    writeMeta(songs[0], a);
    reload();
    player->queueControls().playAll(items({0, 1, 2}), 0, false);
    // The count is shared by all views and may not start at 0, so only its growth is checked. The
    // second view must reuse the first one's blurred picture.
    const std::size_t blurred = BlurredArt::cachedCount();
    show(1100, 720);
    EXPECT_TRUE(view->isWideLayout());
    EXPECT_DOUBLE_EQ(view->artwork()->scale(), 1) << "playing: full size from the start";
    QApplication::processEvents();
    savePicture(grabbed(*view), "full-player-wide");
    show(600, 900);
    EXPECT_FALSE(view->isWideLayout());
    savePicture(grabbed(*view), "full-player-narrow");
    EXPECT_EQ(BlurredArt::cachedCount(), blurred + 1) << "one blurred picture for the one art";
    player->pause();
    // The target is read because the artwork itself may still be on its way to the paused size.
    EXPECT_DOUBLE_EQ(view->artwork()->targetScale(), PlayerArtwork::pausedScale);
}

TEST_F(FullPlayerTest, ThePanelButtonsOpenSwitchAndCloseThePanels) {
    player->queueControls().playAll(items({0, 1, 2, 3}), 0, false);
    show(1200, 760);
    QTest::mouseClick(view->upNextButton(), Qt::LeftButton);
    EXPECT_EQ(view->panel(), FullPlayer::Panel::queue);
    // Pressed while the queue is open, it goes straight to the lyrics. The same button pressed
    // again closes the panel.
    QTest::mouseClick(view->lyricsButton(), Qt::LeftButton);
    EXPECT_EQ(view->panel(), FullPlayer::Panel::lyrics) << "switches without closing first";
    QTest::mouseClick(view->lyricsButton(), Qt::LeftButton);
    EXPECT_FALSE(view->panel());
    // Narrow: the small art of the panel header closes the panel.
    show(600, 900);
    // Opened by a direct call, as the new narrow view starts on its own.
    view->togglePanel(FullPlayer::Panel::queue);
    ASSERT_TRUE(view->smallArtwork()->isVisible());
    QApplication::processEvents();
    savePicture(grabbed(*view), "full-player-narrow-up-next");
    QTest::mouseClick(view->smallArtwork(), Qt::LeftButton, {},
                      view->smallArtwork()->rect().center());
    EXPECT_FALSE(view->panel());
}

TEST_F(FullPlayerTest, TheCloseButtonAndEscapeCloseIt) {
    // Whether the full player shows is a flag on the player. The close button and Escape only
    // clear it, and the view stays alive in the test, so the flag can be set again for the second
    // way out.
    player->setShowingFullPlayer(true);
    show(1000, 700);
    EXPECT_EQ(view->closeButton()->toolTip(), "Close (Esc)");
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(player->showingFullPlayer());
    player->setShowingFullPlayer(true);
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(player->showingFullPlayer());
}

}  // namespace
