// A drum part played, recorded as a take's click and given another kit in a fresh
// application, heard through a private sound server, with a heartbeat on the main thread:
// the window never waits for a kit to load, a play or a count-in starts once the kit is
// in, and a kit changed while the beat loops comes in at a bar line without moving it.

#include "app/audio/SoundLoader.h"
#include "app/drums/views/tests/DrumPageFixture.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/takes/TakeRecording.h"
#include "app/takes/TakesModel.h"
#include "app/testing/Heartbeat.h"
#include "app/testing/HeldSounds.h"
#include "app/testing/Onsets.h"
#include "app/testing/Pictures.h"
#include "platform/audio/AudioDevices.h"

namespace cadrillo {
namespace {

using testsupport::Heartbeat;
using testsupport::PrivatePulseAudio;
using namespace std::chrono_literals;

// The longest the main thread may be held while a press, a kit's load and the start that
// follows it run. A kit's load takes the best part of a second (some two seconds under the
// sanitizers), and a window that waited for it was held as long; a press and a start take
// milliseconds, the page's repaints a few tens under the sanitizers, more on a busy
// machine. The benchmark holds them to 16 ms in an optimised build.
constexpr Heartbeat::Milliseconds longestHold{500};

class DrumPartOnTheServer : public testsupport::DrumPage {
  protected:
    // The beat's steps, 16 a bar: a kick on each step given, a snare on 2.
    void pattern(std::vector<int> kicks, bool snare) {
        drums().change(beat(), song(), "Steps", [&](DrumMachine& m) {
            DrumPattern& a = *m.pattern("A");
            a.rows.clear();
            std::vector<DrumStep> kick(16, DrumStep::off), snares(16, DrumStep::off);
            for (const int step : kicks)
                kick[static_cast<std::size_t>(step)] = DrumStep::on;
            if (snare) snares[4] = DrumStep::on;
            a.rows[DrumVoice::kick] = kick;
            if (snare) a.rows[DrumVoice::snare] = snares;
        });
    }
    // As after a start: no kit read yet (earlier tests of this process may have read one).
    void noKitLoaded() {
        SoundLoader::shared().keepOnly({});
        ASSERT_FALSE(SoundLoader::shared().isLoaded(beat().preset()));
    }
    // Records the null sink's monitor from now on, once the server has settled.
    std::unique_ptr<testsupport::Parecord> listen() {
        auto recording = std::make_unique<testsupport::Parecord>(
            std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "heard.wav");
        EXPECT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
        return recording;
    }
    std::vector<double> heard(const testsupport::Parecord& recording) {
        return testsupport::onsets(recording.samples(), 48000);
    }

    PrivatePulseAudio server;
};

// Over a sound loader of its own, whose loads wait until the test lets them go: nothing is
// read yet, as after a start, and a kit asked for stays loading for as long as the test says.
class DrumPartFirstPlay : public DrumPartOnTheServer {
  protected:
    AppModel::Services appServices() override {
        AppModel::Services held = services();
        held.soundLoader = &sounds.loader();
        return held;
    }

    testsupport::HeldSounds sounds{std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources/sounds"};
};

TEST_F(DrumPartFirstPlay, WaitsForItsKitWithoutHoldingTheWindowAndBeginsOnBeatOne) {
    // A kick on 1, a snare on 2 and a kick on 4: the gaps after the first sound heard tell
    // which beat it was (1: half a second, then a second; 2: a second; 4: half, half).
    pattern({0, 12}, true);
    const auto listening = listen();
    const testsupport::Parecord& recording = *listening;
    PartsModel& parts = app->delegate().parts();
    Heartbeat heartbeat;
    const auto playing = PartsModel::Playing::part(beatID);
    // Pressed as soon as the page shows: the kit its opening asked for is still loading.
    page = std::make_unique<DrumPartView>(app->delegate().environment(), song(), beat());
    page->show();
    ASSERT_TRUE(sounds.waitStarted(1)) << "the page's opening asks for its kit";
    heartbeat.reset();
    page->playButton()->click();
    // The press came back while the kit loads, and said so.
    EXPECT_EQ(parts.player().loading(), playing);
    EXPECT_EQ(parts.playing(), std::nullopt);
    EXPECT_EQ(page->playButton()->text(), QStringLiteral("Loading…"));
    // While the load is held, a second press calls the play off and a third asks again,
    // served by the load under way: the kit is read once, however often it was asked for.
    page->playButton()->click();
    EXPECT_EQ(parts.player().loading(), std::nullopt);
    EXPECT_EQ(page->playButton()->text(), QStringLiteral("Play"));
    page->playButton()->click();
    EXPECT_EQ(parts.player().loading(), playing);
    EXPECT_EQ(parts.playing(), std::nullopt);
    EXPECT_EQ(page->playButton()->text(), QStringLiteral("Loading…"));
    heartbeat.paused([&] {
        // Laid out for its new text, as before the window paints.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        testsupport::savePicture(page.get(), "drum-play-loading.png");
    });
    sounds.release();
    ASSERT_TRUE(heartbeat.runUntil([&] { return heard(recording).size() >= 6; }, 20s))
        << parts.errorMessage().value_or("").toStdString();
    EXPECT_LT(heartbeat.longest(), longestHold) << "the window answered all along";
    EXPECT_EQ(parts.playing(), playing) << "the third press plays";
    // Any other read would have begun on the loader's idle thread long before the beat
    // was heard.
    EXPECT_EQ(sounds.started(), 1) << "the read under way served the opening and every press";
    EXPECT_EQ(page->playButton()->text(), QStringLiteral("Stop"));
    const auto onsets = heard(recording);
    // 120 a minute: 1 → 2 → 4 → next 1 → 2 → 4.
    const double gaps[] = {0.5, 1.0, 0.5, 0.5, 1.0};
    for (std::size_t i = 0; i < std::size(gaps); ++i)
        EXPECT_NEAR(onsets[i + 1] - onsets[i], gaps[i], 0.01)
            << "gap " << i << " after the first sound at " << onsets[0] << " s";

    // Every later play holds the window no longer.
    for (int again = 0; again < 3; ++again) {
        page->playButton()->click();
        pump();
        ASSERT_EQ(parts.playing(), std::nullopt);
        heartbeat.reset();
        page->playButton()->click();
        EXPECT_EQ(parts.playing(), playing) << "its kit is in: it plays at once";
        heartbeat.runUntil([] { return false; }, 300ms);
        EXPECT_LT(heartbeat.longest(), longestHold) << "play " << again + 2;
    }
    page->playButton()->click();
    pump();
}

using DrumPartBeat = DrumPartOnTheServer;

// A take whose click is the beat, recorded before any page loaded the kit: the count-in
// starts once the kit is in, and the beat comes in on the downbeat after it.
TEST_F(DrumPartBeat, ATakeWithTheBeatAsItsClickCountsInOnceTheKitIsInAndKeepsItsDownbeat) {
    pattern({0, 12}, true);
    RecordingInputChoice::save(
        *defaults, RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
    models().records.changeSong(songID, [&](SongMeta& meta) { meta.setClickPart(beatID); });
    pump();
    MetronomeModel& metronome = app->delegate().metronome();
    MetronomeSettings settings = metronome.settings();
    settings.countInBars = 1;
    metronome.setSettings(settings);
    const auto listening = listen();
    const testsupport::Parecord& recording = *listening;
    noKitLoaded();
    TakesModel& takes = app->delegate().takes();
    Heartbeat heartbeat;
    // The takes model polls on the app's clock, which follows real time here.
    const auto along = [&](const std::function<bool()>& done) {
        return [&, done] {
            clock->advance(50ms);
            return done();
        };
    };

    takes.toggleRecording(songID, {});
    ASSERT_TRUE(heartbeat.runUntil(along([&] {
                                       return takes.recording().startingTakeSongID() ||
                                              takes.phase() != TakesModel::Phase::idle;
                                   }),
                                   5s));
    EXPECT_EQ(takes.recording().startingTakeSongID(), songID) << "it waits for the kit";
    EXPECT_FALSE(metronome.isPlaying()) << "no count-in runs on through the load";
    // A second press calls the take off; a third asks again.
    takes.toggleRecording(songID, {});
    EXPECT_EQ(takes.recording().startingTakeSongID(), std::nullopt);
    takes.toggleRecording(songID, {});
    // The count-in's clicks are far louder than the kit: each is heard on its own level.
    struct Heard {
        std::vector<double> clicks, beat;
    };
    const auto split = [&] {
        const auto all = recording.samples();
        Heard out{testsupport::onsets(all, 48000), {}};
        if (out.clicks.size() < 4) return out;
        out.clicks.resize(4);
        const auto from = static_cast<std::size_t>((out.clicks.back() + 0.25) * 48000);
        if (from >= all.size()) return out;
        for (const double at : testsupport::onsets(
                 std::vector<float>(all.begin() + static_cast<long>(from), all.end()), 48000))
            out.beat.push_back(at + static_cast<double>(from) / 48000);
        return out;
    };
    ASSERT_TRUE(heartbeat.runUntil(along([&] { return split().beat.size() >= 4; }), 20s))
        << takes.errorMessage().value_or("").toStdString();
    EXPECT_LT(heartbeat.longest(), longestHold) << "the window answered all along";
    EXPECT_EQ(takes.phase(), TakesModel::Phase::recording) << "the third press records";
    // Four clicks of the count-in, then the beat from the downbeat: 1, 2, 4, 1.
    const Heard heard = split();
    for (std::size_t i = 1; i < heard.clicks.size(); ++i)
        EXPECT_NEAR(heard.clicks[i] - heard.clicks[i - 1], 0.5, 0.01) << "click " << i;
    EXPECT_NEAR(heard.beat[0] - heard.clicks.back(), 0.5, 0.01) << "the beat's downbeat";
    const double gaps[] = {0.5, 1.0, 0.5};
    for (std::size_t i = 0; i < std::size(gaps); ++i)
        EXPECT_NEAR(heard.beat[i + 1] - heard.beat[i], gaps[i], 0.01) << "gap " << i;
    takes.toggleRecording(songID, {});
    ASSERT_TRUE(
        heartbeat.runUntil(along([&] { return takes.phase() == TakesModel::Phase::idle; }), 20s));
    EXPECT_EQ(app->delegate().parts().playing(), std::nullopt);
}

// The kit changed from the page's menu in the middle of a bar while the beat loops: the
// window is not held, and the beat goes on on every beat, the new kit from the bar line.
TEST_F(DrumPartBeat, AKitChangedWhileTheBeatLoopsComesInAtTheBarLineWithoutMovingIt) {
    pattern({0, 4, 8, 12}, false);
    const auto listening = listen();
    const testsupport::Parecord& recording = *listening;
    PartsModel& parts = app->delegate().parts();
    Heartbeat heartbeat;
    open();
    page->playButton()->click();
    ASSERT_TRUE(heartbeat.runUntil([&] { return heard(recording).size() >= 6; }, 20s))
        << parts.errorMessage().value_or("").toStdString();
    heartbeat.runUntil([] { return false; }, 250ms);  // into the bar

    QAction* kits = menuItem(QStringLiteral("Kit"));
    ASSERT_TRUE(kits && kits->menu());
    QAction* jazz = nullptr;
    for (QAction* item : kits->menu()->actions())
        if (item->text() == QStringLiteral("Jazz Kit")) jazz = item;
    ASSERT_TRUE(jazz);
    heartbeat.reset();
    jazz->trigger();
    // The old kit plays on while the new one loads, then the new one from a bar line.
    ASSERT_TRUE(heartbeat.runUntil(
        [&] { return parts.instruments().presetOf(beatID) == InstrumentPreset::jazzKit; }, 20s));
    // Reading the recording is the test's own work, not the window's.
    const std::size_t switched = heartbeat.paused([&] { return heard(recording).size(); });
    ASSERT_TRUE(heartbeat.runUntil([&] { return heard(recording).size() >= switched + 8; }, 20s));
    EXPECT_LT(heartbeat.longest(), longestHold) << "the window answered all along";
    EXPECT_EQ(beat().preset(), InstrumentPreset::jazzKit);
    EXPECT_EQ(parts.playing(), PartsModel::Playing::part(beatID));
    const auto onsets = heard(recording);
    for (std::size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i] - onsets[i - 1], 0.5, 0.01)
            << "gap " << i - 1 << " after the first sound at " << onsets[0] << " s";
    page->playButton()->click();
    pump();
}

}  // namespace
}  // namespace cadrillo
