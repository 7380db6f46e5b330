/*
 * Plays short queues through the playback model and checks which song is current, whether it
 * plays, where it stands and what is published about it. Tests write take files and metadata,
 * bring them into the model with loadLibraryNow and settle, start a queue with
 * queueControls().playAll, then read the outcome from the model, from the nodes of its engine and
 * from details(). Changes on disk are loaded before the step that depends on them. The first half
 * works on a queue of three songs, the publishing tests at the end add just the songs they need.
 */
#include <gtest/gtest.h>

#include "app/testing/LoadLibraryNow.h"
#include "app/testing/PlayerFixture.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/TimePitchNode.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using Repeat = NowPlayingModel::Repeat;

// Three songs of 10 seconds give each queue test a first, a middle and a last item, so index 1 has
// a neighbour on both sides. The paths in songs stand in queue order, and tests use them to change
// or remove the takes behind a queued item.
class Player : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        for (const char* title : {"One", "Two", "Three"})
            songs.push_back(addSong(title, {lasting(10)}));
    }
    std::vector<QueueItem> items() const {
        std::vector<QueueItem> out;
        for (const auto& song : songs)
            out.push_back(itemOf(song));
        return out;
    }
    // Changes the mode in a copy of the current queue and hands the copy back, so the items and
    // the position stay as they were. It dereferences the queue, so playAll must have run first.
    void setRepeat(Repeat mode) {
        auto queue = *player->queue();
        queue.repeatMode = mode;
        player->setQueue(queue);
    }
    std::vector<fs::path> songs;
};

TEST_F(Player, PlaysAllFromTheStartItemAndMovesOnByRepeatMode) {
    player->queueControls().playAll(items(), 1, false);
    EXPECT_EQ(playingTitle(), "Two");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->withLayers());
    EXPECT_DOUBLE_EQ(player->duration().value(), 10);
    player->queueControls().next();
    EXPECT_EQ(playingTitle(), "Three");
    player->queueControls().next();
    EXPECT_EQ(playingTitle(), "Three") << "the end of a queue without repeat";
    // One press leads from off to all, after which next() wraps from index 2 to index 0 instead of
    // staying on the last item.
    player->queueControls().cycleRepeat();
    EXPECT_EQ(player->queue()->repeatMode, Repeat::all);
    player->queueControls().next();
    EXPECT_EQ(playingTitle(), "One");
    // Two further presses close the circle, so the cycle has three steps and ends where it began.
    player->queueControls().cycleRepeat();
    player->queueControls().cycleRepeat();
    EXPECT_EQ(player->queue()->repeatMode, Repeat::off);
}

TEST_F(Player, PlayAllWithNothingSaysSoAndKeepsWhatPlays) {
    player->queueControls().playAll(items(), 0, false);
    // An empty list must not replace the queue: only the message changes, while "One" stays
    // current and keeps playing.
    player->queueControls().playAll({}, 0, false);
    EXPECT_EQ(player->errorMessage(), NowPlayingModel::nothingToPlayMessage);
    EXPECT_EQ(playingTitle(), "One");
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(Player, PreviousRestartsAfterThreeSecondsAndStepsBackBefore) {
    struct Case {
        std::int64_t start;
        double at;
        const char* then;
        double position;
    };
    // At 3.5 seconds "Two" starts over, at 2.9 seconds the step goes back to "One". The last case
    // has nothing before it, so index 0 starts over although it is under the limit.
    const Case cases[] = {
        {1, 3.5, "Two", 0},
        {1, 2.9, "One", 0},
        {0, 2.9, "One", 0},
    };
    for (const Case& c : cases) {
        player->queueControls().playAll(items(), c.start, false);
        // Pausing first means that previous() judges exactly the position that seek sets.
        player->pause();
        player->seek(Seconds(c.at));
        player->queueControls().previous();
        EXPECT_EQ(playingTitle(), c.then) << c.at;
        EXPECT_NEAR(player->engine().currentTime().value(), c.position, 1e-9) << c.at;
    }
}

TEST_F(Player, TheEndOfAMixMovesOnRepeatsOneOrStopsAtTheStartOfTheLast) {
    // The 10 second takes are replaced by 0.3 second ones, so that one playThrough(0.5) lasts
    // longer than a take but shorter than two.
    for (auto& song : songs)
        writeTake(LibraryLayout::takesFolder(song) / "Take 1.wav", lasting(0.3));
    player->queueControls().playAll(items(), 1, false);
    playThrough(0.5);
    EXPECT_EQ(playingTitle(), "Three");
    EXPECT_TRUE(player->isPlaying());

    setRepeat(Repeat::one);
    playThrough(0.5);
    EXPECT_EQ(playingTitle(), "Three") << "repeat one plays the item again";
    EXPECT_TRUE(player->isPlaying());
    player->queueControls().next();
    EXPECT_EQ(playingTitle(), "One") << "the next button moves on under repeat one";

    // From "One", two steps lead to "Three" again: the end must be reached on the last item for
    // the queue to stop.
    player->queueControls().next();
    player->queueControls().next();
    setRepeat(Repeat::off);
    playThrough(0.5);
    // The stopped queue keeps its last item current and rewinds it to 0, and the published info
    // has to agree that nothing plays.
    EXPECT_EQ(playingTitle(), "Three");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->engine().currentTime(), Seconds(0));
    ASSERT_TRUE(player->details().nowPlayingInfo());
    EXPECT_FALSE(player->details().nowPlayingInfo()->isPlaying);
}

TEST_F(Player, SkipsAnItemWhoseTakeIsGone) {
    player->queueControls().playAll(items(), 0, false);
    // Only the file goes; the queue still holds the item, so next() from "One" has to pass over
    // "Two" by itself and give no message.
    fs::remove(LibraryLayout::takesFolder(songs[1]) / "Take 1.wav");
    loadLibraryNow(*model);
    settle();
    player->queueControls().next();
    EXPECT_EQ(playingTitle(), "Three");
    EXPECT_FALSE(player->errorMessage());

    // At the end of a queue without repeat it pauses, without a message.
    player->queueControls().playAll(items(), 0, false);
    // "Two" is still gone from the first half, so with "Three" removed as well nothing playable is
    // left after "One".
    fs::remove(LibraryLayout::takesFolder(songs[2]) / "Take 1.wav");
    loadLibraryNow(*model);
    settle();
    player->queueControls().next();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->errorMessage());
}

TEST_F(Player, ARepeatingQueueWhereNothingLoadsStopsOnceEachItemWasTried) {
    // Under both modes next() wraps at the end of the queue, so a search for a playable item would
    // go round for good if it weren't bounded. A broken bound shows as a test that hangs, not as a
    // failed check.
    for (const Repeat mode : {Repeat::all, Repeat::one}) {
        player->queueControls().playAll(items(), 0, false);
        setRepeat(mode);
        for (auto& song : songs)
            fs::remove_all(LibraryLayout::takesFolder(song));
        loadLibraryNow(*model);
        settle();
        player->queueControls().next();
        EXPECT_FALSE(player->isPlaying()) << enumName(mode);
        // The takes are put back so that playAll has something to start in the pass for the second
        // mode.
        for (auto& song : songs)
            writeTake(LibraryLayout::takesFolder(song) / "Take 1.wav", lasting(10));
        loadLibraryNow(*model);
        settle();
    }
}

TEST_F(Player, AFileThatDoesNotOpenIsShownWithTheSongsTitle) {
    // The take exists but holds no audio. Unlike a missing take, which is skipped in silence, this
    // one stops the player and is reported, even though two playable songs follow it in the queue.
    // Only the start of the message is compared, since the reason comes after it.
    writeFile(LibraryLayout::takesFolder(songs[0]) / "Take 1.wav", "not audio");
    player->queueControls().playAll(items(), 0, false);
    ASSERT_TRUE(player->errorMessage());
    EXPECT_TRUE(player->errorMessage()->startsWith(QStringLiteral("“One” couldn't be played: ")))
        << player->errorMessage()->toStdString();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(player->details().nowPlayingInfo()) << "published also after a failure";
}

TEST_F(Player, SpeedFollowsTheTakesTempoAndStaysInRange) {
    // Each song has a tempo of 100 while the takes have 120, 60 (set to 0 below) and none, so the
    // resulting rate tells which tempo was used.
    const auto take120 = addSong("Fast", {lasting(10, 120)}, true, std::nullopt, 100);
    const auto take0 = addSong("Zero", {lasting(10, 60)}, true, std::nullopt, 100);
    const auto songOnly = addSong("Plain", {lasting(10)}, true, std::nullopt, 100);
    // Records never hold a tempo of 0; a snapshot made otherwise might.
    LibrarySnapshot zeroed = model->snapshot();
    for (auto& song : zeroed.projects.front().albums.front().songs)
        if (song.title() == "Zero") song.meta.takes.front().bpm = MeterBPM(0);
    // The zeroed tempo lives only in this snapshot, so the test must not load the library again
    // after this step.
    model->setSnapshot(zeroed);
    // The upper limit holds before anything is queued: 2.0 becomes 1.5, in the model and on the
    // time-pitch node alike.
    player->speed().setRate(2.0);
    EXPECT_EQ(player->speed().rate(), 1.5);
    EXPECT_EQ(player->engine().timePitch().rate(), 1.5f);

    player->queueControls().playAll({itemOf(take120)}, 0, false);
    // The rate is the wanted tempo over the take's: 90 / 120 = 0.75. The song's 100 would give
    // 0.9.
    player->speed().setBPM(90);
    EXPECT_DOUBLE_EQ(player->speed().rate(), 0.75);
    EXPECT_EQ(player->speed().currentBPM(), 90);
    // 1.004 × 120 is 120.48, which is shown as the whole number 120.
    player->speed().setRate(1.004);
    EXPECT_EQ(player->speed().currentBPM(), 120);

    player->queueControls().playAll({itemOf(take0)}, 0, false);
    // No rate can be worked out from a tempo of 0, and the song's 100 doesn't step in, which would
    // have led to 50 / 100 = 0.5. The 1.004 set for the song before also shows that the speed
    // carries over to a new queue.
    player->speed().setBPM(50);
    EXPECT_DOUBLE_EQ(player->speed().rate(), 1.004) << "a take tempo of 0 does nothing";

    player->queueControls().playAll({itemOf(songOnly)}, 0, false);
    player->speed().setBPM(75);
    EXPECT_DOUBLE_EQ(player->speed().rate(), 0.75) << "the song's tempo without one of the take";
    // At normal speed, with no key change set, the time-pitch node is bypassed.
    player->speed().setRate(1);
    EXPECT_TRUE(player->engine().timePitch().isBypassed());
}

TEST_F(Player, TheKeyMovesWithTheSemitones) {
    const auto song = addSong("Minor", {lasting(10)}, true, "Am");
    player->queueControls().playAll({itemOf(song)}, 0, false);
    struct Case {
        int semitones;
        const char* key;
    };
    // Each value counts from the song's own key, not from the last one set. Five up from A is D;
    // ten down is the same note name as two up, B. 30 is held at 12, a full octave, and so gives A
    // again, where 30 itself would land six semitones away.
    for (const Case c : {Case{5, "D minor"}, Case{-10, "B minor"}, Case{30, "A minor"}}) {
        player->speed().setSemitones(c.semitones);
        ASSERT_TRUE(player->speed().currentKey());
        EXPECT_EQ(player->speed().currentKey()->name(), c.key) << c.semitones;
    }
    EXPECT_EQ(player->speed().semitones(), 12);
    EXPECT_EQ(player->engine().timePitch().pitchCents(), 1200.0f);
}

TEST_F(Player, VolumeIsTheMainMixersAndStaysInRange) {
    // Anything above 1 is held at full volume. The second value, 0.25, is exact as a float, so it
    // can be compared without a tolerance.
    player->speed().setVolume(1.7);
    EXPECT_EQ(player->speed().volume(), 1.0);
    player->speed().setVolume(0.25);
    EXPECT_EQ(player->engine().mainMixer().volume(), 0.25f);
}

TEST_F(Player, StemsSwitchedOnWhilePausedStayPausedWhereTheyWere) {
    const auto song = addSong("Split", {lasting(60)});
    // The stems name the take they were split from by this ID, which is how they belong to it and
    // aren't just more takes of the song.
    const UUID source = *songNode(song).meta.currentTakeID;
    Library lib = library();
    std::vector<Take> stems;
    for (const char* name : {"drums", "bass"}) {
        Take stem;
        stem.id = UUID::random();
        stem.title = name;
        stem.file = std::string(name) + ".wav";
        stem.stemOf = source;
        writeTake(LibraryLayout::takesFolder(song) / stem.file, lasting(60));
        stems.push_back(stem);
    }
    lib.updateMeta<SongMeta>(song, [&](SongMeta& meta) {
        meta.takes.insert(meta.takes.end(), stems.begin(), stems.end());
    });
    // The stems were added to the files on disk, so the model must load them before the song is
    // queued.
    loadLibraryNow(*model);
    settle();

    player->queueControls().playAll({itemOf(song)}, 0, false);
    player->pause();
    player->seek(Seconds(42));
    // The gain is set while the whole take is still loaded, so it has to be kept by the stem's ID
    // and applied once the stems get their own players.
    player->mixer().setPartGain(stems[1].id, 0.5);
    player->mixer().setPlayingParts(true);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->engine().currentTime(), Seconds(42));
    // The two tracks are the stems without their source take, in the order of the metadata: drums
    // is player 0 and bass is player 1.
    ASSERT_EQ(player->engine().trackCount(), 2u);
    EXPECT_EQ(player->engine().player(1).volume(), 0.5f);

    // Muting has to act on the running player's volume alone. A reload would show as a changed
    // generation.
    const auto generation = player->engine().generation();
    player->mixer().toggleMute(stems[0].id);
    EXPECT_EQ(player->engine().player(0).volume(), 0.0f);
    EXPECT_EQ(player->engine().generation(), generation) << "no reload";
    // The gain is stored as given, 3, while the node's volume stops at 2, so the two readings
    // differ on purpose.
    player->mixer().setPartGain(stems[1].id, 3);
    EXPECT_EQ(player->engine().player(1).volume(), 2.0f);
    EXPECT_EQ(player->mixer().partGains().at(stems[1].id), 3.0);
}

TEST_F(Player, AnOverlayKeepsItsMixerForTheSameTitleAndPlaysOnlyAlone) {
    const auto overlayFile = dir / "part.wav";
    writeTake(overlayFile, lasting(10));
    const SongNode& song = songNode(songs[0]);
    const Take take = *song.currentTake();
    player->playWithOverlay(take, song, {QStringLiteral("Bass"), overlayFile}, Seconds(0));
    EXPECT_EQ(player->engine().trackCount(), 2u);
    player->mixer().setOverlayGain(0.4);
    player->mixer().setRecordingMuted(true);
    player->mixer().applyOverlayMix();
    // Player 0 carries the recording and player 1 the overlay, so the mute and the gain of 0.4
    // show up on different nodes.
    EXPECT_EQ(player->engine().player(0).volume(), 0.0f);
    EXPECT_EQ(player->engine().player(1).volume(), 0.4f);

    // The mix settings hang on the title, not on the file: another file called "Bass" keeps them,
    // while the same file called "Keys" starts again from gain 1 and unmuted.
    player->playWithOverlay(take, song, {QStringLiteral("Bass"), dir / "other.wav"}, Seconds(0));
    EXPECT_EQ(player->mixer().overlayGain(), 0.4);
    EXPECT_TRUE(player->mixer().recordingMuted());
    player->playWithOverlay(take, song, {QStringLiteral("Keys"), overlayFile}, Seconds(0));
    EXPECT_EQ(player->mixer().overlayGain(), 1.0);
    EXPECT_FALSE(player->mixer().recordingMuted());
    EXPECT_FALSE(player->withLayers());

    auto queue = NowPlayingModel::Queue(items(), 0, false);
    player->setQueue(queue);
    // Loading from a queue of three songs brings in just the song's own take, though an overlay
    // was playing before.
    player->loadCurrent(Seconds(0));
    EXPECT_EQ(player->engine().trackCount(), 1u) << "not with two items queued";
}

TEST_F(Player, TheCurrentTimeCountsInTheTakesFile) {
    const auto song = addSong("Late", {lasting(20, std::nullopt, 0.12)});
    const UUID take = *songNode(song).meta.currentTakeID;
    player->queueControls().playAll({itemOf(song)}, 0, false);
    player->pause();
    // Playback time starts at 0 where the file already stands at 0.12 seconds, so 10 on the
    // player's clock is 10.12 in the file. Asking with the ID of a take that isn't playing gives
    // no time at all.
    player->seek(Seconds(10));
    ASSERT_TRUE(player->details().currentTime(take));
    EXPECT_NEAR(player->details().currentTime(take)->value(), 10.12, 1e-9);
    EXPECT_FALSE(player->details().currentTime(UUID::random()));
    EXPECT_NEAR(player->fileOffset().value(), 0.12, 1e-12);
}

TEST_F(Player, PlayResumesWhereItPausedWithoutReloading) {
    player->queueControls().playAll(items(), 0, false);
    render(0.55);
    player->pause();
    const auto paused = player->engine().currentTime();
    EXPECT_NEAR(paused.value(), 0.5, 0.011);
    player->togglePlayPause();
    EXPECT_TRUE(player->isPlaying());
    // The start is compared exactly, not within a tolerance, so a resume that drifted by even a
    // little at each pause would fail.
    EXPECT_EQ(player->engine().startTime(), paused);
    EXPECT_EQ(player->engine().trackCount(), 1u);
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

// Starts without the three songs of the fixture above, so each test decides fully what the library
// and the queue hold.
class Publishing : public PlayerTest {};

TEST_F(Publishing, TellsWhatPlaysWhereItStandsAndWhereTheSongLies) {
    player->details().updateNowPlayingInfo();
    EXPECT_FALSE(player->details().nowPlayingInfo()) << "nothing without a queue";

    const auto inAlbum = addSong("Kept", {lasting(30)});
    // The last argument keeps the song out of the album; it lies among the project's unsorted
    // songs.
    const auto loose = addSong("Loose", {lasting(30)}, false);
    player->queueControls().playAll({itemOf(inAlbum), itemOf(loose)}, 0, false);
    player->pause();
    player->speed().setRate(0.8);
    player->seek(Seconds(12.5));
    // Paused, the playback rate is 0 while the default rate keeps the chosen 0.8. Elapsed time and
    // duration are in the song's own time: 30 seconds stay 30 and aren't stretched to 30 / 0.8 =
    // 37.5. The info is a copy, so it has to be fetched again after each step.
    auto info = *player->details().nowPlayingInfo();
    EXPECT_EQ(info.title, QStringLiteral("Kept"));
    EXPECT_EQ(info.elapsed, Seconds(12.5));
    EXPECT_EQ(info.duration, Seconds(30));
    EXPECT_EQ(info.playbackRate, 0.0);
    EXPECT_DOUBLE_EQ(info.defaultPlaybackRate, 0.8);
    EXPECT_FALSE(info.isPlaying);
    EXPECT_EQ(info.artist, QStringLiteral("Band"));
    EXPECT_EQ(info.albumTitle, QStringLiteral("Record"));
    EXPECT_EQ(player->details().currentContext(), QStringLiteral("Band · Record"));

    // Moving on starts the next song although the player was paused, which turns the rate from 0
    // to 0.8.
    player->queueControls().next();
    info = *player->details().nowPlayingInfo();
    EXPECT_DOUBLE_EQ(info.playbackRate, 0.8);
    EXPECT_EQ(info.albumTitle, QStringLiteral("Unsorted"));
    EXPECT_EQ(player->details().currentContext(), QStringLiteral("Band · Unsorted"));

    // The song leaves the library while it is the current item.
    LibrarySnapshot without = model->snapshot();
    // Only "Loose" lies here, so the queue now points to a song the snapshot lacks. Info is still
    // published, with an empty title and with artist, album and art left out.
    without.projects.front().unsorted.clear();
    model->setSnapshot(without);
    player->details().updateNowPlayingInfo();
    info = *player->details().nowPlayingInfo();
    EXPECT_EQ(info.title, QString());
    EXPECT_FALSE(info.artist);
    EXPECT_FALSE(info.albumTitle);
    EXPECT_FALSE(info.artURL);
}

TEST_F(Publishing, MakesTheArtworkOnlyWhenTheArtChanges) {
    const auto first = addSong("First", {lasting(10)});
    const auto second = addSong("Second", {lasting(10)});
    const auto own = addSong("Own", {lasting(10)}, false);
    const auto bare = addSong("Bare", {lasting(10)}, false);
    Library lib = library();
    // Both images are called art.png but lie in different folders, so telling them apart takes the
    // whole path. "First" and "Second" share the album's image, "Own" has its own and "Bare" has
    // none.
    writePPM(album / "art.png", 4, 4, RGBColor{1, 0, 0});
    writePPM(own / "art.png", 4, 4, RGBColor{0, 0, 1});
    lib.updateMeta<AlbumMeta>(album, [](AlbumMeta& meta) { meta.artFile = "art.png"; });
    lib.updateMeta<SongMeta>(own, [](SongMeta& meta) { meta.artFile = "art.png"; });
    loadLibraryNow(*model);
    settle();

    player->queueControls().playAll({itemOf(first), itemOf(second), itemOf(own), itemOf(bare)}, 0,
                                    false);
    const auto albumArt = player->details().artwork();
    ASSERT_TRUE(albumArt);
    EXPECT_EQ(player->details().nowPlayingInfo()->artURL, album / "art.png");
    // Neither publishing again nor moving to another song of the album may make the artwork anew.
    player->details().updateNowPlayingInfo();
    player->queueControls().next();
    EXPECT_EQ(player->details().artwork(), albumArt) << "the same art URL keeps its artwork";
    player->queueControls().next();
    EXPECT_NE(player->details().artwork(), albumArt);
    EXPECT_EQ(player->details().nowPlayingInfo()->artURL, own / "art.png");
    player->queueControls().next();
    EXPECT_FALSE(player->details().artwork());
    EXPECT_FALSE(player->details().nowPlayingInfo()->artURL);
}

}  // namespace
}  // namespace cadrillo
