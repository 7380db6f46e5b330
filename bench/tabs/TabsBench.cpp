// A 2,000-measure tab (a song's guitar part with chords, techniques, effects, sections
// and repeats) read from its file text and written back, and turned into playback
// notes; each against a plain split of the same text into lines, timed in the same run:
// measures per second, and how many line splits one pass costs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabs/TabFile.h"
#include "core/tabs/TabNotes.h"

using namespace cadrillo;

namespace {

constexpr int measureCount = 2000;

// The generator starts from the same seed on each call, so both benchmarks work on the same tab
// within one build. Each pick moves the generator on, so adding, removing or reordering one
// changes everything drawn after it, and timings from before and after such a change no longer
// compare.
TabPart songTab() {
    std::mt19937 random(2000);
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    static const char* chords[] = {"Am", "F", "C", "G", "Em7", "Dsus4", "E7", "Bb/D"};
    static const char* sections[] = {"Intro", "Verse", "Pre-Chorus", "Chorus", "Bridge", "Solo"};
    TabPart part;
    part.title = "Long Song";
    for (int m = 0; m < measureCount; ++m) {
        TabMeasure measure;
        if (m % 8 == 0) measure.section = sections[pick(0, 5)];
        if (m % 16 == 8) measure.repeatStart = true;
        // Closes the repeat opened three measures earlier: 8 to 11, 24 to 27 and so on. With 2,000
        // measures the last pair is 1992 to 1995, so no repeat is left open at the end.
        if (m % 16 == 11) measure.repeatEnd = 2;
        // Four quarters, eighths or a mix; a chord on each downbeat.
        const int figure = pick(0, 2);
        const int beats = figure == 0 ? 4 : figure == 1 ? 8 : 6;
        for (int b = 0; b < beats; ++b) {
            // Each figure fills one whole note: four quarters, eight eighths, or four eighths and
            // then two quarters (4/8 + 2/4).
            const int value = figure == 0 ? 4 : figure == 1 ? 8 : (b < 4 ? 8 : 4);
            TabBeat beat{TabDuration(value)};
            if (b == 0) beat.chord = chords[pick(0, 7)];
            if (pick(1, 10) == 1) continue;  // rest
            if (pick(1, 6) == 1) beat.effects.push_back(TabBeatEffect::palmMute);
            if (pick(1, 12) == 1) beat.effects.push_back(TabBeatEffect::letRing);
            const int notes = pick(1, 3);
            for (int n = 0; n < notes; ++n) {
                const int string = pick(1, 6);
                // A string already taken in this beat is passed over, so three draws can leave
                // fewer than three notes. The first draw finds the beat empty.
                if (beat.note(string)) continue;
                std::vector<TabTechnique> techniques;
                if (pick(1, 8) == 1) techniques.push_back(TabTechnique::legato);
                if (pick(1, 12) == 1) techniques.push_back(TabTechnique::slide);
                if (pick(1, 15) == 1) techniques.push_back(TabTechnique::bendFull);
                if (pick(1, 15) == 1) techniques.push_back(TabTechnique::vibrato);
                beat.notes.emplace_back(string, pick(0, 15), pick(1, 15) == 1, techniques);
            }
            beat = TabBeat(beat.duration, beat.notes, {}, beat.effects, beat.chord);
            measure.beats.push_back(std::move(beat));
        }
        // Beats drawn as rests are not added, so a measure can come out with none; it then gets a
        // single whole-note beat.
        if (measure.beats.empty()) measure.beats.emplace_back(TabDuration(1));
        part.measures.push_back(std::move(measure));
    }
    return part;
}

// The yardstick: one pass that copies no characters. The views point into the text, which must
// outlive them. A line counts only once its newline is found, so "a\nb\n" gives two lines.
std::vector<std::string_view> lineSplit(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return lines;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Runs the work and one line split back to back in every round, so both meet the same machine
// conditions. Only the work is reported as the round's time, which takes effect because the
// benchmarks are registered with UseManualTime.
template <typename Work>
void measure(benchmark::State& state, const std::string& text, Work&& work) {
    double workSeconds = 0, splitSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work();
        const auto worked = Clock::now();
        auto lines = lineSplit(text);
        benchmark::DoNotOptimize(lines);
        const auto split = Clock::now();
        state.SetIterationTime(seconds(start, worked));
        workSeconds += seconds(start, worked);
        splitSeconds += seconds(worked, split);
    }
    // All rounds together: 100 rounds in 2 s give 100 * 2000 / 2 = 100,000 measures per second.
    state.counters["measures_per_s"] =
        static_cast<double>(state.iterations()) * measureCount / workSeconds;
    // A ratio of the two sums, not a mean of per-round ratios: 600 ms of work over 5 ms of
    // splitting gives 120.
    state.counters["x_line_split"] = workSeconds / splitSeconds;
}

void BM_ReadAndWrite(benchmark::State& state) {
    // Written once before timing starts; each round then parses this text and writes the result
    // out again.
    const std::string text = TabFile::write(songTab());
    measure(state, text, [&] {
        TabPart part = TabFile::read(text);
        std::string written = TabFile::write(part);
        benchmark::DoNotOptimize(written);
    });
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB of tab text");
}

void BM_PlaybackNotes(benchmark::State& state) {
    const TabPart part = songTab();
    const std::string text = TabFile::write(part);
    // Set anew by each round and read after the last one for the label; the part never changes
    // between rounds.
    std::size_t notes = 0;
    measure(state, text, [&] {
        auto performance = TabNotes::build(part);
        notes = performance.notes.size();
        benchmark::DoNotOptimize(performance);
    });
    state.SetLabel(std::to_string(notes) + " notes played");
}

}  // namespace

BENCHMARK(BM_ReadAndWrite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackNotes)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
