// The note finder over 60 s of mono 22,050 Hz audio: the model over every window, the
// decoder and the clean-up of a bass stem, in times real time, beside the part-one onset
// envelope over the same audio as the yardstick.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/common/RatioReporter.h"
#include "core/analysis/NoteFinderResult.h"
#include "core/analysis/NoteFinderWindows.h"
#include "core/analysis/OnsetEnvelope.h"
#include "platform/ml/NoteTranscriptionModel.h"

using namespace cadrillo;

namespace {

// Builds one minute of synthetic audio and runs three timed loops on it, sharing two
// function-local statics, take() and model(), that are filled on their first call. main() makes
// both calls before any benchmark runs, so neither synthesis nor loading lands in a measured loop.
// Afterwards main() looks the times up in the reporter by benchmark name and prints two quotients.
constexpr double sampleRate = NoteFinderWindows::sampleRate;
constexpr double seconds = 60;

// A plucked bass line of quarter notes at 112 BPM with a piano-like chord every bar.
const std::vector<float>& take() {
    static const std::vector<float> audio = [] {
        std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate), 0.0f);
        // The fixed seed gives each run the same noise, so timings and note counts can be compared
        // between runs.
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, 0.003f);
        const double beat = 60.0 / 112;
        const double roots[] = {41.2, 55.0, 43.65, 49.0};
        // Adds to what the buffer already holds, so a chord ringing under later bass notes sums
        // with them. The second loop condition cuts a tone at the end of the buffer.
        auto tone = [&](double at, double hz, double length, double level) {
            const auto first = static_cast<std::size_t>(at * sampleRate);
            const auto count = static_cast<std::size_t>(length * sampleRate);
            for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
                const double t = static_cast<double>(i) / sampleRate;
                double v = 0;
                // Five harmonics at 1/h strength, under a decay that leaves about 8% of the level
                // after one second, as exp(-2.5) is 0.082.
                for (int h = 1; h <= 5; ++h)
                    v += std::sin(2 * std::numbers::pi * hz * h * t) / h;
                out[first + i] += static_cast<float>(level * v * std::exp(-2.5 * t));
            }
        };
        // A beat lasts about 0.536 s, so b runs from 0 to 110, and the last chord, at beat 108,
        // ends near 59.7 s, inside the buffer.
        for (int b = 0; b * beat < seconds - 1; ++b) {
            const double root = roots[(b / 4) % 4];
            // The third beat of each bar moves up a fifth, for example from 41.2 to 61.8 Hz.
            tone(b * beat, b % 4 == 2 ? root * 1.5 : root, beat * 0.9, 0.25);
            if (b % 4 == 0)
                for (double ratio : {4.0, 5.0, 6.0})
                    tone(b * beat, root * ratio, beat * 3.5, 0.08);
        }
        for (auto& x : out)
            x += noise(random);
        return out;
    }();
    return audio;
}

NoteTranscriptionModel& model() {
    static NoteTranscriptionModel loaded(std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources" /
                                         NoteTranscriptionModel::resourceFolder);
    return loaded;
}

void BM_NoteFinder(benchmark::State& state) {
    const auto& audio = take();
    std::size_t notes = 0;
    for (auto _ : state) {
        const auto frames = NoteModelFrames::transcribe(audio, model());
        const auto found =
            NoteFinderResult::notes(frames, NoteSource::ofStem(StemPart::bass), audio);
        notes = found.size();
        benchmark::DoNotOptimize(notes);
    }
    // A rate counter is divided by the measured time, so passes of 0.5 s each would show 60 / 0.5
    // = 120.
    state.counters["x_real_time"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_NoteFinder)->Unit(benchmark::kMillisecond)->MinTime(5);

// The model alone, one window.
void BM_ModelWindow(benchmark::State& state) {
    const auto window = NoteFinderWindows::windows(take()).front();
    for (auto _ : state)
        benchmark::DoNotOptimize(model().run(window));
}
BENCHMARK(BM_ModelWindow)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_OnsetEnvelope(benchmark::State& state) {
    const auto& audio = take();
    for (auto _ : state) {
        // A new envelope for each pass, so no state carries over from the pass before.
        OnsetEnvelope envelope(sampleRate);
        envelope.feed(audio);
        benchmark::DoNotOptimize(envelope.envelope());
    }
    state.counters["x_real_time"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OnsetEnvelope)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    take();  // made once, outside the timings
    model();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double finder = reporter.time("BM_NoteFinder");
    const double envelope = reporter.time("BM_OnsetEnvelope");
    // The factor 1000 puts the 60 s into milliseconds to match the finder's time: 500 ms would
    // print 120.0.
    std::printf(
        "\nNote finder: %.1f x real time; %.1f times the onset envelope over the same audio\n",
        seconds * 1000 / finder, finder / envelope);
    benchmark::Shutdown();
    return 0;
}
