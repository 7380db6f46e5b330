// The beat chain beside aubio on the same rendered benchmark songs: beats, bars, tempo and
// bar one scored by mir_eval at 70 ms, with and without the song's tempo, then how many
// times real time each runs on one thread over the same files (the chain with the reading
// and decoding of the file, aubio's beat tracker as a whole program). Then the take
// model's whole beat search (the beat finder with its settings, reading the file from
// disk) on a four-minute take, alone and with its Drums stem, beside aubio on the same
// file. The songs are rendered once into the build folder.

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/analysis/BeatFinder.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/KnownTruthScoring.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A steady song at 120 beats a minute four minutes long, as a take of ours runs.
BenchmarkSong fourMinuteSong() {
    auto recipe = BenchmarkSong::recipes().front();
    recipe.name = "four-minutes";
    recipe.bars = 120;
    return BenchmarkSong(recipe);
}

void beatSearchRows() {
    const auto song = fourMinuteSong();
    auto drumsOnly = song;
    std::erase_if(drumsOnly.events, [](const auto& e) { return !BenchmarkSong::isDrum(e.part); });
    drumsOnly.name += "-drums";
    const auto mix = renderBenchmark(song, Seconds(3600));
    const auto drums = renderBenchmark(drumsOnly, Seconds(3600));
    SystemAudioFileOpener opener;
    double audio = 0;
    {
        const auto reader = AudioFileOpening::open(mix, opener);
        audio = static_cast<double>(reader->length().value()) / reader->sampleRate();
    }
    auto start = Clock::now();
    aubioBeats(mix);
    const double aubio = secondsSince(start);
    std::printf("The beat search on a %.0f s take at 44.1 kHz; aubio beat %.0f x real time.\n",
                audio, audio / aubio);
    for (const bool withDrums : {false, true}) {
        start = Clock::now();
        const auto map =
            BeatFinder::find(mix, withDrums ? std::optional(drums) : std::nullopt, song.songBPM,
                             song.timeSignature.beats, song.timeSignature.unit, {}, {},
                             BeatFinder::Settings(), opener);
        const double took = secondsSince(start);
        std::printf("%-24s %6.0f x real time, %5.2f x aubio's speed%s\n",
                    withDrums ? "with its Drums stem" : "the take alone", audio / took,
                    aubio / took, map ? "" : " (no beats)");
    }
}

}  // namespace

int main() {
    const auto songs = everyBenchmarkSong();
    std::vector<HardRow> rows;
    for (const auto& song : songs)
        rows.push_back(analyseBothWays(song));
    TempDir scratch;
    std::printf("%s\n", scoreHard(rows, scratch.path()).table.c_str());

    double audio = 0, ours = 0, aubio = 0;
    for (const auto& song : songs) {
        const auto wav = renderBenchmark(song, Seconds(3600));
        {
            SystemAudioFileOpener opener;
            const auto reader = AudioFileOpening::open(wav, opener);
            audio += static_cast<double>(reader->length().value()) / reader->sampleRate();
        }
        auto start = Clock::now();
        const auto found = fedChain(wav)->finish(song.songBPM, song.timeSignature);
        ours += secondsSince(start);
        if (!found) std::printf("%s: no beats\n", song.name.c_str());
        start = Clock::now();
        aubioBeats(wav);
        aubio += secondsSince(start);
    }
    std::printf("Over %.0f s of audio: the beat chain %.0f x real time, aubio beat %.0f x.\n",
                audio, audio / ours, audio / aubio);
    beatSearchRows();
    return 0;
}
