/*
 * Checks how TakePlayer starts, mixes, ends and replaces layered takes, with an offline
 * ClickEngine in place of a sound device. Each test hands the player a list of file, start
 * position and gain, then renders frames by hand through `pull`, so sound advances only as far as
 * a test asks. Completions arrive separately, so tests that depend on them wait with `runUntil`.
 */
#include <gtest/gtest.h>

#include "app/metronome/ClickEngine.h"
#include "app/takes/TakePlayer.h"
#include "app/testing/MainThreadEvents.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

const HostTime origin(3'000'000'000ULL);

HostTime after(double seconds) {
    return HostTime(origin.value() + toHostTime(Seconds(seconds)).value());
}

// `click` is declared before `player` because the player is built from `*click`; members are
// constructed in declaration order and destroyed in reverse.
struct Layers : ::testing::Test {
    std::unique_ptr<ClickEngine> click = ClickEngine::offline();
    TakePlayer player{*click};
    TempDir dir;
    std::filesystem::path ramp = dir / "ramp.wav";
    void SetUp() override { writeFloatWAV(ramp, {frameRamp(3 * 48000)}, 48000); }
    Rendered pull(std::size_t frames, HostTime at) {
        return renderFrames(click->engine(), frames, at);
    }
};

TEST_F(Layers, StartTogetherAtTheHostTimeEachFromItsOwnPosition) {
    // Layers from 0.5 s and 2.0 s (one too late to sound, and one from before the start)
    // all begin on the frame of H.
    player.play({{ramp, Seconds(0.5), 1.0},
                 {ramp, Seconds(2.0), 0.5},
                 {ramp, Seconds(3.0), 1.0},
                 {ramp, Seconds(-1.0), 0.25}},
                after(700 / 48000.0));
    EXPECT_EQ(player.playerCount(), 3u) << "the track at the file's end is left out";
    EXPECT_TRUE(click->isPlayingTakes);
    EXPECT_TRUE(click->engineIsRunning());
    const auto out = pull(2000, origin);
    const auto values = frameRamp(3 * 48000);
    for (std::size_t i = 0; i < 700; ++i)
        ASSERT_EQ(out.left[i], 0.0f);
    // At 48000 frames a second, 0.5 s is frame 24000 and 2.0 s is frame 96000. The layer at -1.0 s
    // sounds from its frame 0 at once, with no second of silence first.
    for (std::size_t k = 0; k < 1300; ++k)
        ASSERT_FLOAT_EQ(out.left[700 + k],
                        values[24000 + k] + 0.5f * values[96000 + k] + 0.25f * values[k])
            << k;
}

TEST_F(Layers, AnEmptyListStopsWhatPlayedWithoutAnError) {
    player.play({{ramp, Seconds(0), 1.0}}, origin);
    player.play({}, origin);
    EXPECT_EQ(player.playerCount(), 0u);
    EXPECT_FALSE(click->isPlayingTakes);
    EXPECT_FALSE(click->engineIsRunning());
}

TEST_F(Layers, OnlyFilesThatOpenPlayAndNoneThrowsTheFirstError) {
    player.play({{dir / "gone.wav", Seconds(0), 1.0}, {ramp, Seconds(0), 1.0}}, origin);
    EXPECT_EQ(player.playerCount(), 1u);
    // One layer still plays from the call above, so the count of 0 afterwards shows that a failing
    // `play` also ends the earlier playback.
    EXPECT_THROW(player.play({{dir / "gone.wav", Seconds(0), 1.0}}, origin), std::exception);
    EXPECT_EQ(player.playerCount(), 0u);
}

TEST_F(Layers, PlayOutStopsThePlayerAndPausesTheEngineUnlessTheClickRuns) {
    for (const bool clickRuns : {false, true}) {
        click->isRunning = clickRuns;
        player.play({{ramp, Seconds(2.9), 1.0}}, origin);
        // Starting at 2.9 s of a 3 s file leaves 4800 frames, so 9600 run well past its end.
        pull(9600, origin);
        ASSERT_TRUE(runUntil([&] { return player.playerCount() == 0; }, std::chrono::seconds(20)));
        EXPECT_FALSE(click->isPlayingTakes);
        EXPECT_EQ(click->engineIsRunning(), clickRuns);
    }
}

TEST_F(Layers, CompletionsOfAStoppedPlaybackAreIgnored) {
    player.play({{ramp, Seconds(2.9), 1.0}}, origin);
    pull(9600, origin);  // the first playback has played out; its completion is on its way
    player.stop();
    player.play({{ramp, Seconds(0), 1.0}, {ramp, Seconds(1), 1.0}}, after(0.2));
    // Nothing is rendered after the second `play`, so its layers can't finish; a count below 2
    // could only come from the first playback's late completion. The wait is meant to run out.
    EXPECT_FALSE(runUntil([&] { return player.unfinished() < 2; }, std::chrono::milliseconds(500)));
    EXPECT_EQ(player.playerCount(), 2u);
}

}  // namespace
}  // namespace cadrillo
