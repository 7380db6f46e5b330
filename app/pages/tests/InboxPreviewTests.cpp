/*
 * Checks how an inbox preview starts, waits, fails and ends. The first tests use a fake clock and
 * an offline engine, so a wait of two minutes passes at once; the last two play to a private sound
 * server and feed real time into the same clock. Toggles go through one helper that logs the
 * message together with what was playing at that moment, so order can be judged as well as text. A
 * test builds its own preview, because the engine differs, and must do so before the first toggle.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "app/pages/InboxPreview.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/Parecord.h"
#include "app/testing/PlayerFixture.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

class InboxPreviewTest : public PlayerTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, since the inbox path is derived from the library it
        // prepares.
        PlayerTest::SetUp();
        inbox = LibraryLayout::inboxFolder(library().root());
        fs::create_directories(inbox);
    }
    void TearDown() override {
        // The preview was built on the fixture's model, so it goes before the base tears that
        // down.
        preview.reset();
        PlayerTest::TearDown();
    }

    // A preview on an engine that never reaches a device: what it plays never ends.
    void makeSilentPreview() {
        auto engine = std::make_shared<AudioEngine>();
        engine->enableOfflineRendering();
        preview = std::make_unique<InboxPreview>(*model, engine);
    }
    fs::path tone(const std::string& name, double seconds) {
        TakeFile planned = lasting(seconds);
        planned.frequency = 440;
        writeTake(inbox / name, planned);
        return inbox / name;
    }
    void toggle(const fs::path& url) {
        // The callback asks the preview for its state while the message is being delivered. A
        // preview that reported first and stopped afterwards would leave its path in the log
        // instead of nullopt.
        preview->toggle(url, *player, [this](const QString& message) {
            messages.push_back(message);
            playingAtMessage.push_back(preview->playing());
        });
    }

    fs::path inbox;
    std::unique_ptr<InboxPreview> preview;
    // These two grow together: entry i of one belongs to entry i of the other.
    std::vector<QString> messages;
    std::vector<std::optional<fs::path>> playingAtMessage;
};

TEST_F(InboxPreviewTest, ASecondFileStopsTheFirstSilentlyAndTheSameFileStopsItself) {
    makeSilentPreview();
    const auto first = tone("First.wav", 1);
    const auto second = tone("Second.wav", 1);

    toggle(first);
    EXPECT_EQ(preview->playing(), first);
    EXPECT_FALSE(preview->downloading());
    toggle(second);
    EXPECT_EQ(preview->playing(), second);
    toggle(second);
    EXPECT_EQ(preview->playing(), std::nullopt);
    EXPECT_TRUE(messages.empty());
}

TEST_F(InboxPreviewTest, PausesASongPlayerThatPlaysAndLeavesAPausedOneAlone) {
    makeSilentPreview();
    const auto song = addSong("Rain", {lasting(4)});
    const auto idea = tone("Idea.wav", 1);

    player->queueControls().playAll({itemOf(song)}, 0, false);
    ASSERT_TRUE(player->isPlaying());
    toggle(idea);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->engine().isPlaying());
    // Without this stop, toggling the same file below would end the preview instead of starting it
    // again.
    preview->stop();

    // The spy is attached after the first preview has paused the player, so a count of 0 speaks
    // for the second start alone.
    QSignalSpy changes(player.get(), &NowPlayingModel::isPlayingChanged);
    const auto pausedAt = player->engine().pausedTime();
    toggle(idea);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(player->engine().pausedTime(), pausedAt);
    EXPECT_EQ(preview->playing(), idea);
}

TEST_F(InboxPreviewTest, AFileThatIsNotAudioStopsBeforeItsMessage) {
    makeSilentPreview();
    const auto text = inbox / "x.m4a";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // toggle reads it.
    std::ofstream(text) << "not a recording\n";

    toggle(text);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("“x” couldn't be played.")});
    EXPECT_EQ(playingAtMessage, std::vector<std::optional<fs::path>>{std::nullopt});
    EXPECT_EQ(preview->playing(), std::nullopt);
}

TEST_F(InboxPreviewTest, APlaceholderWaitsForItsFileForMoreThanTwoMinutes) {
    makeSilentPreview();
    const auto url = inbox / "Later.m4a";
    // The placeholder is the file's name with a leading dot and ".icloud" added. Later.m4a itself
    // doesn't exist, yet the preview is asked for it by that plain name.
    std::ofstream(inbox / ".Later.m4a.icloud") << "placeholder";

    toggle(url);
    EXPECT_EQ(preview->playing(), url);
    EXPECT_TRUE(preview->downloading());
    clock->advance(120s);
    EXPECT_TRUE(preview->downloading()) << "exactly 120 s is still within the wait";
    EXPECT_TRUE(messages.empty());
    // One more quarter second brings the wait to 120.25 s, past the limit, and the preview gives
    // up.
    clock->advance(250ms);
    EXPECT_EQ(preview->playing(), std::nullopt);
    EXPECT_FALSE(preview->downloading());
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral(
                            "“Later” hasn't downloaded yet. Try again in a moment.")});
    EXPECT_EQ(playingAtMessage, std::vector<std::optional<fs::path>>{std::nullopt});
}

TEST_F(InboxPreviewTest, AFileThatArrivesWhileWaitedForPlays) {
    makeSilentPreview();
    const auto url = inbox / "Arriving.wav";
    toggle(url);
    ASSERT_TRUE(preview->downloading());
    clock->advance(10s);
    // The file appears between two looks of the watch, so the clock must move another 250 ms
    // before the preview can notice it.
    tone("Arriving.wav", 1);
    clock->advance(250ms);
    EXPECT_FALSE(preview->downloading());
    EXPECT_EQ(preview->playing(), url);
    EXPECT_TRUE(messages.empty());
}

// Real sound on a private PulseAudio server; the app clock is moved along with the wall
// clock so the preview's quarter-second watch runs as in the app.
class InboxPreviewOnDevices : public InboxPreviewTest {
  protected:
    // Gives true as soon as the condition holds and false once the bound has passed. The condition
    // is tested before the deadline, so one that already holds succeeds whatever the bound.
    bool runWithClock(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        auto last = std::chrono::steady_clock::now();
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(5ms);
            const auto now = std::chrono::steady_clock::now();
            // Advances by the time measured, not by the 5 ms asked for: a round that took 12 ms
            // moves the app clock 12 ms, so the two clocks don't drift apart.
            clock->advance(now - last);
            last = now;
        }
        return true;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // preview.
    PrivatePulseAudio server;
};

TEST_F(InboxPreviewOnDevices, AToneSoundsAndThePreviewEndsSoonAfterIt) {
    Parecord monitor(std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "out.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    preview = std::make_unique<InboxPreview>(*model, std::make_shared<AudioEngine>());
    const auto idea = tone("Idea.wav", 1);

    toggle(idea);
    ASSERT_TRUE(runWithClock([&] { return monitor.hearsTheTake(); }, 5s));
    // Timed from the tone's first sound: how long a busy machine takes to start playing is
    // not what this judges.
    const auto heard = std::chrono::steady_clock::now();
    ASSERT_TRUE(runWithClock([&] { return !preview->playing(); }, 5s));
    const auto took = std::chrono::steady_clock::now() - heard;
    // The rest of the second of tone, then at most one watch interval.
    EXPECT_LE(took, 1s + 50ms + InboxPreview::pollInterval + 150ms);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(runWithClock([&] { return monitor.silent(); }, 2s));
    // The whole tone was heard before the preview ended.
    const auto all = monitor.samples();
    const auto loud = [](float x) { return std::abs(x) > 0.05f; };
    const auto first = std::find_if(all.begin(), all.end(), loud);
    // Turning the reverse iterator back with base() gives the position just after the last loud
    // sample. With no loud sample, first is the end and last the beginning, and the assertion
    // below stops the test.
    const auto last = std::find_if(all.rbegin(), all.rend(), loud).base();
    ASSERT_LT(first, last);
    // At 48000 samples a second, 0.95 asks for a span of at least 45600 samples. Quiet samples
    // inside the span, where the wave crosses zero, don't shorten it.
    EXPECT_GE(static_cast<double>(last - first) / 48000, 0.95);
}

TEST_F(InboxPreviewOnDevices, ASecondRowSilencesTheFirst) {
    Parecord monitor(std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "out.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    preview = std::make_unique<InboxPreview>(*model, std::make_shared<AudioEngine>());
    const auto first = tone("First.wav", 10);
    const auto second = inbox / "Quiet.wav";
    // Written without the 440 that tone sets, so the monitor can fall silent while this file is
    // still the one playing.
    writeTake(second, lasting(10));

    toggle(first);
    // The first file must be heard before the switch; otherwise the silence checked below could be
    // the one before it began.
    ASSERT_TRUE(runWithClock([&] { return monitor.hearsTheTake(); }, 5s));
    toggle(second);
    EXPECT_TRUE(runWithClock([&] { return monitor.silent(); }, 3s));
    EXPECT_EQ(preview->playing(), second);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace cadrillo
