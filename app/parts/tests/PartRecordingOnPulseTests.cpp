// Recording keys into a part against the click as it sounds through the private PulseAudio
// server, on real time.

#include <cstdlib>

#include "app/base/AppClock.h"
#include "app/parts/PartRecording.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/PartsFixture.h"
#include "core/render/HostClock.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// The parts model over a click that plays on the server's null sink, the model waiting on
// the real clock.
class RecordingOnPulse : public PartsTest {
  protected:
    void SetUp() override {
        // The sound server holds a fifth of a second of our streams, as a desktop set for
        // large buffers does: the output's delay is long.
        ::setenv("PULSE_LATENCY_MSEC", "200", 1);
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.bpm = MeterBPM(120); });
        keys = SongParts(library).createPart("Keys", InstrumentPreset::grandPiano, songFolder);
        SongParts(library).savePartNotes(startNotes(), std::nullopt, keys, songFolder);
        AppModel::Services s = services();
        s.clock = std::make_shared<QtAppClock>();
        AppModel& m = makeModel(std::move(s));
        await(models->opening.open(dir / "Lib", false));
        songID = m.snapshot().projects.front().unsorted.front().id();
        auto engine = std::make_unique<ClickEngine>(*defaults);
        click = engine.get();
        metronome = std::make_unique<MetronomeModel>(*defaults, std::move(engine), m.clock());
        makeParts();
    }
    void TearDown() override {
        PartsTest::TearDown();
        ::unsetenv("PULSE_LATENCY_MSEC");
    }
    void setClick(std::int64_t countInBars) {
        MetronomeSettings settings = metronome->settings();
        settings.bpm = MeterBPM(120);
        settings.timeSignature = TimeSignature{4, 4};
        settings.countInBars = countInBars;
        metronome->setSettings(settings);
    }
    // Until the host time: the main thread's events (the model's timers on the real clock
    // among them) up to a moment before it, then the clock itself, so the key goes down as
    // the click is heard.
    static void until(HostTime time) {
        const auto near = [&] {
            return HostClock::now().value() + toHostTime(Seconds(0.03)).value() >= time.value();
        };
        ASSERT_TRUE(runUntil(near, bound));
        while (HostClock::now().value() < time.value()) {
        }
    }
    static constexpr std::chrono::seconds bound{20};
    PrivatePulseAudio server;
};

// A player keeps time with the click as they hear it, a delay after the click engine
// renders it. Record starts the click, whose stream opens only then and tells its delay a
// moment after it begins to play, after the downbeat when there is no count-in: every key
// played on a heard click still lands on its beat, within 5 ms.
TEST_F(RecordingOnPulse, KeysPlayedOnTheClickAsHeardLandOnItsBeatsWhenRecordStartsTheClick) {
    for (const std::int64_t countIn : {0, 1}) {
        SCOPED_TRACE("count-in bars " + std::to_string(countIn));
        // Each take its own keys, the one below the beat's number.
        const int below = countIn == 0 ? 59 : 71;
        setClick(countIn);
        ASSERT_FALSE(metronome->isPlaying());
        parts->recording().startRecording(keys.id, songID);
        const auto& signal = click->signal();
        ASSERT_TRUE(runUntil([&] { return signal->downbeat().value() != 0; }, bound));
        const HostTime downbeat = signal->downbeat();
        AudioEngine& engine = click->engine();
        ASSERT_TRUE(runUntil([&] { return engine.outputLatency().has_value(); }, bound));
        // The delay the running stream tells, a moment before each key: when it is heard.
        for (const std::uint8_t beat : {1, 2, 3, 4, 5}) {
            const HostTime heard(downbeat.value() + toHostTime(Seconds(0.5 * beat)).value() +
                                 toHostTime(*engine.outputLatency()).value());
            until(heard);
            parts->recording().keyDown(static_cast<std::uint8_t>(below + beat), 90, keys, true);
            until(HostTime(heard.value() + toHostTime(Seconds(0.2)).value()));
            parts->recording().keyUp(static_cast<std::uint8_t>(below + beat));
        }
        SCOPED_TRACE("output delay " + std::to_string(engine.outputLatency()->value()) + " s");
        parts->recording().finishRecording();
        ASSERT_TRUE(runUntil(
            [&] { return notes().size() == 5 && notes().front().pitch == below + 1; }, bound))
            << "the take is placed";
        for (const PartNote& note : notes())
            EXPECT_NEAR(note.start.value(), note.pitch - below, 0.01) << int(note.pitch);
        EXPECT_FALSE(metronome->isPlaying()) << "the click the recording started stops";
    }
}

}  // namespace
}  // namespace cadrillo
