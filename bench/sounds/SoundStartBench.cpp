// How long the main thread is held when a drum part's Play is pressed, a take's Record with
// that drum part as its click (and the press that stops the take), and a change of its kit
// while it loops, in the application's models over a private sound server: the longest gap
// of a millisecond timer on the main thread from the press until the transport runs (Play,
// Record: until the beat plays from the downbeat; the stop: until the take is put away; a
// kit change: until the new kit has taken over), each beside the sound loader's own time to
// read the kit. Play also reports, for every press, when its first
// sound is heard after the press, once the song is open (its sounds asked for when it
// opened): the host time of the first frame the part's sampler sounds, seen by a probe
// between the sampler and the mixer, plus the output's latency as its stream tells it once
// it plays (a press whose delay is never told fails the run). Targets: no hold over 16 ms;
// the first sound within 300 ms.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <string>

#include "app/audio/SoundLoader.h"
#include "app/base/AppBundle.h"
#include "app/entry/AppDelegate.h"
#include "app/library/LibraryModels.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakeRecording.h"
#include "app/takes/TakesModel.h"
#include "app/testing/Heartbeat.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"
#include "core/render/HostClock.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEffectNode.h"
#include "platform/audio/SndfileSampleFileReader.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::Heartbeat;

namespace {

// Runs the event loop in steps of a few milliseconds until `done` or the bound.
bool runUntil(Heartbeat& beat, const std::function<bool()>& done,
              std::chrono::milliseconds bound = 20s) {
    return beat.runUntil(done, bound, 5ms);
}

// A song at 120 with a drum part that is its click, in a library opened by the models; the
// metronome's click engine on a private server's null sink, whose monitor takes record.
struct Studio {
    testsupport::PrivatePulseAudio server;
    testsupport::TempDir dir;
    testsupport::MemoryDefaults defaults;
    std::unique_ptr<LibraryModels> models;
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> player;
    std::unique_ptr<TakesModel> takes;
    std::unique_ptr<PartsModel> parts;
    UUID songID;
    UUID beatID;

    Studio() {
        server.waitUntilSettled(testsupport::PrivatePulseAudio::firstSink);
        RecordingInputChoice::save(
            defaults, RecordingInput{
                          std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor", {}});
        Library library(dir / "Lib", nullptr, AppModel::readTimeout);
        PackageFolders folders(library);
        folders.createStandardFolders();
        const auto song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        beatID = DrumParts(library).createDrumPart(song, false, 7).id;
        library.updateMeta<SongMeta>(song, [&](SongMeta& meta) {
            meta.bpm = MeterBPM(120);
            meta.setClickPart(beatID);
        });
        songID = library.readMeta<SongMeta>(song).meta.id;

        AppModel::Services services = AppModel::standardServices(defaults);
        services.applicationData = dir / "data";
        services.workFolder = dir / "work";
        models = std::make_unique<LibraryModels>(std::move(services));
        const QFuture<void> opened = models->opening.open(dir / "Lib", false);
        while (!opened.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        metronome = std::make_unique<MetronomeModel>(defaults);
        MetronomeSettings settings = metronome->settings();
        settings.countInBars = 1;
        metronome->setSettings(settings);
        player = std::make_unique<NowPlayingModel>(
            *models, MusicEngine::offline([] { return HostClock::now(); }), false);
        takes = std::make_unique<TakesModel>(*models, *metronome, *player);
        parts = std::make_unique<PartsModel>(models->model, models->records, *metronome);
        AppDelegate::linkParts(*takes, *parts);
    }
    ~Studio() {
        parts->player().stop();
        parts.reset();
        takes.reset();
        player.reset();
        metronome.reset();
        models.reset();
    }

    SongNode song() const { return *models->model.snapshot().song(songID); }
    InstrumentPart beat() const {
        for (const InstrumentPart& part : song().parts())
            if (part.id == beatID) return part;
        return {};
    }
    // The song opened: its sounds asked for, and in.
    void open(Heartbeat& heartbeat) {
        parts->player().prefetch(song());
        runUntil(heartbeat, [&] {
            return parts->instruments().ready({{beatID, beat().preset(), PartLoop()}});
        });
    }
    // What the models said went wrong, for a benchmark that can't go on.
    std::string failure() const {
        for (const auto& message :
             {parts->errorMessage(), takes->errorMessage(), metronome->errorMessage()})
            if (message) return message->toStdString();
        return "nothing said why";
    }
    bool stopped() const {
        return !parts->playing() && !metronome->isPlaying() && !metronome->partsPlaying() &&
               takes->phase() == TakesModel::Phase::idle;
    }
};

// Passes the part's sampler through and notes, once armed, the host time of the first frame
// it sounds: whether the engine started for the press or ran on, that is the part's first
// note, as the probe is armed only while the part is silent.
class FirstSoundProbe : public AudioEffectNode {
  public:
    void arm() {
        heard_.store(0);
        armed_.store(true);
    }
    // 0 until the armed probe heard the part.
    HostTime heard() const { return HostTime(heard_.load()); }
    // The last cycle rendered held nothing.
    bool quiet() const { return lastPeak_.load() < quietLevel; }

    int process(const RenderCycle& cycle, std::span<float* const> buffers,
                AudioNode* input) override {
        if (input) input->render(cycle, buffers);
        float peak = 0;
        std::int64_t first = -1;
        for (std::int64_t i = 0; i < cycle.frames.value(); ++i) {
            for (float* buffer : buffers)
                if (buffer) peak = std::max(peak, std::abs(buffer[i]));
            if (first < 0 && peak >= soundLevel) first = i;
        }
        lastPeak_.store(peak);
        if (first < 0 || !armed_.exchange(false)) return 0;
        heard_.store(cycle.hostTime.value() +
                     static_cast<std::uint64_t>(
                         toHostTime(toSeconds(SampleFrames(first), cycle.sampleRate)).value()));
        return 0;
    }

  private:
    static constexpr float soundLevel = 1e-3f;
    static constexpr float quietLevel = 1e-4f;

    std::atomic<std::uint64_t> heard_{0};
    std::atomic<bool> armed_{false};
    std::atomic<float> lastPeak_{0};
};

// Made by the first benchmark that needs it and gone before the application object is.
std::unique_ptr<Studio> made;

Studio& studio() {
    if (!made) made = std::make_unique<Studio>();
    return *made;
}

std::chrono::duration<double, std::milli> since(HostTime start, HostTime end) {
    return std::chrono::nanoseconds(end.value() - std::min(end.value(), start.value()));
}

void reportHolds(benchmark::State& state, const std::vector<double>& holds,
                 const std::string& name = "hold") {
    std::vector<double> sorted = holds;
    std::sort(sorted.begin(), sorted.end());
    state.counters[name + "_longest_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters[name + "_median_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

// The sound loader's own time: a fresh loader reads the kit.
void kitLoad(benchmark::State& state) {
    const auto resources = AppBundle::resourcesFolder();
    if (!resources) return state.SkipWithError("no resources folder");
    for (auto _ : state) {
        SoundLoader fresh(*resources / "sounds");
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fresh.bank(InstrumentPreset::standardKit).get());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(kitLoad)
    ->Name("kit load (the loader's own time)")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The part's sampler, made as a play makes it, heard through a probe of the benchmark's.
std::shared_ptr<FirstSoundProbe> probePart(Studio& s) {
    AudioEngine& engine = s.metronome->engine().engine();
    const auto sampler = s.parts->instruments().sampler(s.beatID, s.beat().preset());
    auto probe = std::make_shared<FirstSoundProbe>();
    engine.disconnect(*sampler);
    engine.connect(probe);
    engine.connect(sampler, *probe);
    return probe;
}

void reportSpread(benchmark::State& state, const std::string& name, std::vector<double> values) {
    state.counters[name + "_first_ms"] = values.empty() ? 0 : values.front();
    std::sort(values.begin(), values.end());
    state.counters[name + "_median_ms"] = values.empty() ? 0 : values[values.size() / 2];
    state.counters[name + "_longest_ms"] = values.empty() ? 0 : values.back();
}

void play(benchmark::State& state) {
    Studio& s = studio();
    Heartbeat heartbeat;
    s.open(heartbeat);
    AudioEngine& engine = s.metronome->engine().engine();
    const auto probe = probePart(s);
    std::vector<double> holds, firstSounds;
    for (auto _ : state) {
        // Armed once the part is silent: stopped, or its tail rung out.
        runUntil(heartbeat, [&] { return !engine.isRunning() || probe->quiet(); });
        probe->arm();
        heartbeat.reset();
        const HostTime pressed = HostClock::now();
        s.parts->player().playPart(s.song(), s.beatID);
        if (!runUntil(heartbeat, [&] { return probe->heard().value() != 0; }))
            return state.SkipWithError("the part was not heard");
        const HostTime heard = probe->heard();
        runUntil(
            heartbeat, [] { return false; }, 100ms);
        holds.push_back(heartbeat.longest().count());
        state.SetIterationTime(heartbeat.longest().count() / 1000);
        // The stream tells its delay a moment after it begins to play: a first sound without
        // it would be the sampler's, not what is heard.
        const auto delay = engine.outputLatencyOnceKnown();
        if (!runUntil(heartbeat, [&] { return delay.wait_for(0s) == std::future_status::ready; }))
            return state.SkipWithError("the output never told its delay");
        if (!delay.get()) return state.SkipWithError("the output's stream never played");
        firstSounds.push_back(since(pressed, heard).count() + delay.get()->value() * 1000);
        s.parts->player().stop();
        runUntil(
            heartbeat, [] { return false; }, 50ms);
    }
    reportHolds(state, holds);
    reportSpread(state, "first_sound", firstSounds);
}
BENCHMARK(play)->Name("Play")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void record(benchmark::State& state) {
    Studio& s = studio();
    Heartbeat heartbeat;
    s.open(heartbeat);
    std::vector<double> holds, stopHolds;
    for (auto _ : state) {
        heartbeat.reset();
        s.takes->toggleRecording(s.songID, {});
        const bool began = runUntil(heartbeat, [&] {
            return s.parts->playing() == PartsModel::Playing::part(s.beatID) ||
                   s.takes->errorMessage() || s.parts->errorMessage();
        });
        if (!began) return state.SkipWithError("the take did not start");
        runUntil(
            heartbeat, [] { return false; }, 100ms);
        holds.push_back(heartbeat.longest().count());
        state.SetIterationTime(heartbeat.longest().count() / 1000);
        heartbeat.reset();
        s.takes->toggleRecording(s.songID, {});
        if (!runUntil(heartbeat, [&] { return s.stopped(); }))
            return state.SkipWithError(("the take did not stop: " + s.failure()).c_str());
        runUntil(
            heartbeat, [] { return false; }, 50ms);
        stopHolds.push_back(heartbeat.longest().count());
    }
    reportHolds(state, holds);
    reportHolds(state, stopHolds, "stop_hold");
}
BENCHMARK(record)
    ->Name("Record, the beat as its click")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void kitChange(benchmark::State& state) {
    Studio& s = studio();
    Heartbeat heartbeat;
    s.open(heartbeat);
    s.parts->player().playPart(s.song(), s.beatID);
    if (!runUntil(heartbeat,
                  [&] { return s.metronome->engine().engine().firstCycleHostTime().value(); }))
        return state.SkipWithError(("the beat did not start: " + s.failure()).c_str());
    std::vector<double> holds;
    bool jazz = false;
    for (auto _ : state) {
        jazz = !jazz;
        const InstrumentPreset kit =
            jazz ? InstrumentPreset::jazzKit : InstrumentPreset::standardKit;
        heartbeat.reset();
        s.parts->records().setPreset(s.beatID, s.songID, kit);
        if (!runUntil(heartbeat, [&] { return s.parts->instruments().presetOf(s.beatID) == kit; }))
            return state.SkipWithError(("the kit did not change: " + s.failure()).c_str());
        runUntil(
            heartbeat, [] { return false; }, 100ms);
        holds.push_back(heartbeat.longest().count());
        state.SetIterationTime(heartbeat.longest().count() / 1000);
    }
    s.parts->player().stop();
    runUntil(
        heartbeat, [] { return false; }, 50ms);
    reportHolds(state, holds);
}
BENCHMARK(kitChange)
    ->Name("kit change while the beat loops")
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    made.reset();
    benchmark::Shutdown();
    return 0;
}
