// A multitrack session of 16 lanes at 48 kHz (6 instrument and 5 drummer lanes on
// samplers, 5 audio lanes playing takes), each through a lane strip with five EQ stages,
// into the master limiter: the live graph pulled in 256-frame buffers, reported as the
// share of a buffer's duration that rendering it takes, and a 60 s bounce pulled in
// 4096-frame blocks, reported in times real time. Each stands beside a plain baseline
// timed in the same run (the 16 sources, already in memory, summed at fixed gains) and
// their ratio.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "app/audio/SoundLoader.h"
#include "app/base/ManualClock.h"
#include "app/multitrack/DAWPlayback.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;

namespace {

constexpr double rate = 48000;
constexpr std::int64_t liveFrames = 256;
constexpr std::int64_t bounceFrames = 4096;
constexpr double bounceSeconds = 60;
constexpr int instruments = 6, drummers = 5, takes = 5;
// 6 + 5 + 5 gives 16 lanes. Rig numbers them in that order: 0 to 5 are instruments, 6 to 10
// drummers and 11 to 15 audio.
constexpr int lanes = instruments + drummers + takes;

// One second of a 220 Hz sine that decays to about 9 % of its starting level (exp(-2.4)), with a
// single zone over it.
LoadedSound toneSound() {
    std::vector<float> sample(48000);
    for (std::size_t i = 0; i < sample.size(); ++i)
        sample[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 220 * i / rate) *
                                       std::exp(-static_cast<double>(i) / 20000));
    SoundMeta meta;
    // The length is taken here because the vector is moved away in the return below.
    meta.samples = {{0, static_cast<std::int64_t>(sample.size()), 48000}};
    SoundZone zone(0, 127, 0, 127, 0, 57);
    zone.release = 0.05;
    meta.zones = {zone};
    return LoadedSound{meta, SampleData{{{std::move(sample)}}, {48000}}};
}

// The index sets the pitch, so each lane's sound differs: index 0 is 110 Hz and index 11 is 440
// Hz. The audio lanes' files and the baseline's sources both come from here.
std::vector<float> takeSound(int index, std::size_t frames) {
    std::vector<float> sound(frames);
    for (std::size_t i = 0; i < frames; ++i)
        sound[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * (110.0 + 30 * index) *
                                                     static_cast<double>(i) / rate));
    return sound;
}

// Both cuts are switched on and the other three bands get a gain other than 0 dB, so none of the
// five is left flat.
ChannelEQ fiveBands() {
    ChannelEQ eq;
    eq.lowCut.on = true;
    eq.highCut.on = true;
    eq.lowShelf.gainDB = 2;
    eq.mid.gainDB = -3;
    eq.highShelf.gainDB = 1.5;
    return eq;
}

// Builds the session, its plan and the baseline's sources before any timing starts. The playback
// is handed pointers to the pool and the loader, so it is declared after them and destroyed before
// them.
struct Rig {
    testsupport::TempDir dir;
    std::filesystem::path song = dir / "Demo.cwso";
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Every preset gets the same tone made in memory, so no instrument files are needed.
    SoundLoader loader{[](InstrumentPreset) { return toneSound(); }};
    QThreadPool pool;
    std::unique_ptr<DAWPlayback> playback;
    std::vector<std::vector<float>> sources;

    Rig() {
        std::filesystem::create_directories(song / "takes");
        DAWSession session(UUID::random(), "Bench", QuarterBPM(120), TimeSignature::fourFour);
        DAWPlan plan;
        // 60 s at 120 BPM is 120 quarters. The 8 more make 128 quarters, or 64 s, so the material
        // outlasts the stretch that is rendered.
        const double quarters = bounceSeconds * 2 + 8;
        for (int i = 0; i < lanes; ++i) {
            const auto kind = i < instruments              ? DAWLaneKind::instrument
                              : i < instruments + drummers ? DAWLaneKind::drummer
                                                           : DAWLaneKind::audio;
            DAWLane lane(UUID::random(), kind, "Lane",
                         kind == DAWLaneKind::drummer ? InstrumentPreset::standardKit
                                                      : InstrumentPreset::grandPiano,
                         -6, false, false);
            lane.eq = fiveBands();
            // Spreads the lanes over five positions from -0.6 to 0.6: lane 0 gets -0.6, lane 2
            // gets 0 and lane 5 starts again at -0.6.
            lane.pan = (i % 5 - 2) * 0.3;
            session.lanes.push_back(lane);
            if (kind == DAWLaneKind::audio) {
                const std::string file = "take" + std::to_string(i) + ".wav";
                // The file lasts 66 s, longer than the 64 s its event covers, so the take does not
                // run out before the event ends.
                testsupport::writeFloatWAV(
                    song / "takes" / file,
                    {takeSound(i, static_cast<std::size_t>(rate * (bounceSeconds + 6)))}, 48000);
                DAWAudioEvent audio;
                audio.lane = lane.id;
                audio.take = UUID::random();
                audio.file = file;
                audio.length = QuarterNotes(quarters);
                plan.audio.push_back(audio);
                continue;
            }
            // A drummer lane gets 512 single notes over the 128 quarters, an instrument lane 256
            // chords of three, 7,168 notes in all. Both steps are exact in binary, so adding them
            // up does not drift.
            const double step = kind == DAWLaneKind::drummer ? 0.25 : 0.5;
            for (double at = 0; at < quarters; at += step) {
                for (int voice = 0; voice < (kind == DAWLaneKind::drummer ? 1 : 3); ++voice) {
                    DAWNoteEvent note;
                    note.lane = lane.id;
                    note.at = QuarterNotes(at);
                    note.length = QuarterNotes(step);
                    // Lane 0 plays 48, 52 and 56, and lane 5 plays 53, 57 and 61. A drummer lane
                    // keeps to one pitch, from 54 to 58.
                    note.pitch = static_cast<std::uint8_t>(48 + 4 * voice + i);
                    if (kind == DAWLaneKind::drummer)
                        note.intensity = 30 + static_cast<std::int64_t>(at * 4) % 50;
                    plan.events.push_back(note);
                }
            }
        }
        // The notes were added lane by lane, so they are put in time order here. The stable sort
        // keeps lane order among notes that start together.
        std::stable_sort(plan.events.begin(), plan.events.end(),
                         [](const auto& a, const auto& b) { return a.at < b.at; });
        plan.end = QuarterNotes(quarters);
        playback = std::make_unique<DAWPlayback>(DAWPlayback::Services{clock, &pool, &loader});
        const auto loaded = playback->load(session, plan, song, std::nullopt);
        // No event loop runs in this program, so events are processed by hand until the load is
        // finished. This needs the QCoreApplication that main makes first.
        while (!loaded.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int i = 0; i < lanes; ++i)
            sources.push_back(takeSound(i, static_cast<std::size_t>(rate * bounceSeconds)));
    }

    void playFromStart() { playback->play(std::nullopt, QuarterNotes(0)); }

    // The sources summed at fixed gains into the buffers, from `at`.
    void plain(std::size_t at, std::int64_t frames, float* left, float* right) const {
        // The loop below adds to the buffers, so whatever the engine left in them has to be
        // cleared first.
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        for (const auto& source : sources) {
            // Wrapping 4096 frames before the end keeps a whole block inside the source: with
            // 2,880,000 samples, position 2,875,904 goes back to 0. It holds only while frames is
            // at most bounceFrames.
            const float* from = source.data() + at % (source.size() - bounceFrames);
            for (std::int64_t i = 0; i < frames; ++i) {
                left[i] += 0.5f * from[i];
                right[i] += 0.5f * from[i];
            }
        }
    }
};

using Clock = std::chrono::steady_clock;

void BM_MultitrackLiveBuffer(benchmark::State& state) {
    Rig rig;
    rig.playFromStart();
    std::vector<float> left(liveFrames), right(liveFrames);
    float* const out[2] = {left.data(), right.data()};
    HostTime at(1'000'000'000);
    std::size_t plainAt = 0;
    double engineSeconds = 0, plainSeconds = 0;
    std::int64_t played = 0;
    for (auto _ : state) {
        // After 60 s, or 11,250 buffers, playback goes back to the start with the timer paused, so
        // the plan's 64 s are not used up. The host time runs on.
        if (played >= static_cast<std::int64_t>(rate * bounceSeconds)) {
            state.PauseTiming();
            rig.playFromStart();
            played = 0;
            state.ResumeTiming();
        }
        // Each iteration runs the engine and then the baseline, so the library's own time covers
        // both. These clock readings separate them for the counters.
        const auto start = Clock::now();
        rig.playback->engine().renderOffline(SampleFrames(liveFrames), at, out);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        rig.plain(plainAt, liveFrames, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        // Moves on by one buffer's duration: 256 frames at 48 kHz are 5,333,333 ns, the fraction
        // dropped.
        at = HostTime(at.value() + static_cast<std::uint64_t>(liveFrames * 1e9 / rate));
        plainAt += liveFrames;
        played += liveFrames;
    }
    const double bufferSeconds = static_cast<double>(liveFrames) / rate;
    const double iterations = static_cast<double>(state.iterations());
    // Average render time over the buffer's 5.33 ms: 0.533 ms gives 0.1. A share above 1 could not
    // keep up with live playback.
    state.counters["engine_share_of_buffer"] = engineSeconds / iterations / bufferSeconds;
    state.counters["baseline_share_of_buffer"] = plainSeconds / iterations / bufferSeconds;
    state.counters["engine_over_baseline"] = engineSeconds / plainSeconds;
}
BENCHMARK(BM_MultitrackLiveBuffer)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_MultitrackBounce60s(benchmark::State& state) {
    Rig rig;
    std::vector<float> left(bounceFrames), right(bounceFrames);
    float* const out[2] = {left.data(), right.data()};
    double engineSeconds = 0, plainSeconds = 0;
    const auto total = static_cast<std::int64_t>(rate * bounceSeconds);
    for (auto _ : state) {
        state.PauseTiming();
        rig.playFromStart();
        state.ResumeTiming();
        const auto start = Clock::now();
        HostTime at(1'000'000'000);
        // Starting one block below zero makes the engine render 705 blocks, where the baseline
        // loop sums 704.
        for (std::int64_t done = -bounceFrames; done < total; done += bounceFrames) {
            rig.playback->engine().renderOffline(SampleFrames(bounceFrames), at, out);
            benchmark::DoNotOptimize(left.data());
            at = HostTime(at.value() + static_cast<std::uint64_t>(bounceFrames * 1e9 / rate));
        }
        const auto middle = Clock::now();
        for (std::int64_t done = 0; done < total; done += bounceFrames) {
            rig.plain(static_cast<std::size_t>(done), bounceFrames, left.data(), right.data());
            benchmark::DoNotOptimize(left.data());
        }
        const auto end = Clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    // Audio seconds over rendering seconds, so higher is faster: three bounces taking 6 s together
    // give 30.
    state.counters["engine_times_real_time"] = bounceSeconds * iterations / engineSeconds;
    state.counters["baseline_times_real_time"] = bounceSeconds * iterations / plainSeconds;
    state.counters["engine_over_baseline"] = engineSeconds / plainSeconds;
}
BENCHMARK(BM_MultitrackBounce60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Made before the benchmarks run, since building a Rig processes Qt events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
