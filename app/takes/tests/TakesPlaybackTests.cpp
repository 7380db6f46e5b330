// Playing takes through the song player, heard on its offline engine.

#include <gtest/gtest.h>

#include "app/testing/TakesFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// Drives playTake and listens to what the player then does: where sound starts, what the queue
// holds, when the same take pauses, seeks or loads anew, and when a call is turned down. Each test
// begins with a ten-second take offset by half a second and a one-second take without an offset.
// Both files are ramps whose sample values give away their frame number, so rendering the engine
// offline and decoding the first sounding sample shows the file position really heard, not only
// the one the player reports.
class TakePlayback : public TakesTest {
  protected:
    void SetUp() override {
        TakesTest::SetUp();
        songFolder = addSong("Song", {});
        // Every frame of the take tells where in the file it lies.
        writeAudio(songFolder / "takes" / "ramp.wav", frameRamp(10 * 48000), 48000);
        // The last argument is the latency offset in seconds: engine second 0 sounds file second
        // 0.5, which the tests below count on.
        take = addTake(songFolder, "ramp.wav", std::nullopt, false, 0.5);
        writeAudio(songFolder / "takes" / "other.wav", frameRamp(48000), 48000);
        other = addTake(songFolder, "other.wav");
    }
    const SongNode& song() const { return songNode(songFolder); }
    // The second of the take's file that the player sounds first from now.
    double heardSecond() {
        // Rendering moves the engine on by 0.2 s, so a second call hears a later place. Leading
        // silence is skipped, and -1 stands for a render that was silent throughout; frame 24000
        // comes back as 0.5.
        const auto out = render(0.2);
        std::size_t first = 0;
        while (first < out.left.size() && out.left[first] == 0)
            ++first;
        if (first == out.left.size()) return -1;
        return static_cast<double>(frameOfRamp(out.left[first])) / 48000;
    }

    fs::path songFolder;
    Take take, other;
};

TEST_F(TakePlayback, StartsAtTheFilePositionLessTheLatencyOffsetAndNeverBeforeZero) {
    struct Case {
        std::optional<double> from;
        double engineSecond;
    };
    // A file position less the 0.5 s offset gives the engine's start: 2.5 becomes 2, while 0.2
    // would become -0.3 and is held at 0, so file second 0.5 is heard instead of 0.2.
    for (const Case& c : std::vector<Case>{{std::nullopt, 0}, {0.2, 0}, {0.5, 0}, {2.5, 2}}) {
        SCOPED_TRACE(c.from.value_or(-1));
        // Empties the player so that each case loads from scratch; with the take still loaded, the
        // next call would pause or seek it.
        player->setQueue(std::nullopt);
        takes->playTake(take, song(), false,
                        c.from ? std::optional(Seconds(*c.from)) : std::nullopt);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(player->engine().startTime(), Seconds(c.engineSecond));
        EXPECT_NEAR(heardSecond(), c.engineSecond + 0.5, 1.0 / 48000);
        EXPECT_EQ(takes->nowPlayingItem(), take.id);
    }
}

TEST_F(TakePlayback, LoadsTheTakeAloneWithTheAskedLayeringAndNoOverlay) {
    // Set beforehand so that finding no overlay afterwards shows that loading the take removed it.
    player->mixer().setOverlay(NowPlayingMixer::Overlay{QStringLiteral("Bass"), dir / "bass.wav"});
    takes->playTake(take, song(), false);
    ASSERT_TRUE(player->queue());
    const QueueItem item{song().id(), take.id};
    EXPECT_EQ(player->queue()->items, std::vector<QueueItem>{item});
    EXPECT_EQ(player->queue()->current(), item);
    EXPECT_FALSE(player->queue()->isShuffled);
    EXPECT_EQ(player->queue()->repeatMode, NowPlayingModel::Repeat::off);
    EXPECT_FALSE(player->withLayers());
    EXPECT_FALSE(player->mixer().overlay());
    EXPECT_NEAR(player->fileOffset().value(), 0.5, 1e-12);

    takes->playTake(other, song(), false);
    EXPECT_EQ(takes->nowPlayingItem(), other.id) << "another take replaces it";
    EXPECT_NEAR(player->fileOffset().value(), 0, 1e-12);
}

TEST_F(TakePlayback, TheTakeThatPlaysPausesSeeksOrReloadsForTheOtherLayering) {
    takes->playTake(take, song(), true);
    render(1);
    int loads = 0;
    // Connected after the first load, so the counter sees only later queue changes; it must stay
    // at 0 through pausing, resuming and seeking.
    QObject::connect(player.get(), &NowPlayingModel::queueChanged, [&] { ++loads; });

    takes->playTake(take, song(), true);
    EXPECT_FALSE(player->isPlaying()) << "the same layering and no position pauses";
    EXPECT_FALSE(takes->nowPlayingItem());
    takes->playTake(take, song(), true);
    EXPECT_TRUE(player->isPlaying()) << "and plays again";

    takes->playTake(take, song(), true, Seconds(4.5));
    EXPECT_TRUE(player->isPlaying()) << "a seek keeps playing";
    EXPECT_NEAR(heardSecond(), 4.5, 1.0 / 48000);
    takes->pausePlayback();
    takes->playTake(take, song(), true, Seconds(3));
    EXPECT_TRUE(player->isPlaying()) << "a seek while paused starts playing";
    EXPECT_NEAR(heardSecond(), 3, 1.0 / 48000);
    EXPECT_EQ(loads, 0);

    takes->playTake(take, song(), false);
    EXPECT_EQ(loads, 1) << "the other layering reloads";
    EXPECT_FALSE(player->withLayers());
    // The reload doesn't keep the position: playback had been sought to file second 3, yet the
    // engine starts at 0 again.
    EXPECT_EQ(player->engine().startTime(), Seconds(0));
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(TakePlayback, PausingAndRecordingStopTakesFromPlaying) {
    takes->playTake(take, song(), false);
    takes->pausePlayback();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->engine().isPlaying());
    EXPECT_FALSE(takes->nowPlayingItem()) << "a paused player plays no take";
    player->setQueue(std::nullopt);
    EXPECT_FALSE(takes->nowPlayingItem());

    // The queue was emptied just above, so finding it still empty shows that playTake loaded
    // nothing. The refusal is silent too, leaving no error message.
    for (auto phase :
         {TakesModel::Phase::countingIn, TakesModel::Phase::recording, TakesModel::Phase::saving}) {
        takes->setPhase(phase);
        takes->playTake(take, song(), false);
        EXPECT_FALSE(player->queue()) << "no take plays while one is recorded or saved";
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(player->errorMessage());
    }
}

}  // namespace
}  // namespace cadrillo
