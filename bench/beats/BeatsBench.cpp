// The beat chain beside aubio on the same rendered benchmark songs: beats, bars, tempo and
// bar one scored by mir_eval at 70 ms, with and without the song's tempo, then how many
// times real time each runs on one thread over the same files (the chain with the reading
// and decoding of the file, aubio's beat tracker as a whole program). Then the take
// model's whole beat search (the beat finder with its settings, reading the file from
// disk) on a four-minute take, alone and with its Drums stem, beside aubio on the same
// file, three rounds, medians ("--search-only" runs these rows alone). The songs a split
// misleads are scored in a table of their own. The songs are rendered once into the build
// folder.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/common/Rounds.h"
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
    // Three rounds, each with aubio first on the same file; the medians count.
    std::vector<double> aubio, alone, withDrums;
    bool found = true;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        aubioBeats(mix);
        aubio.push_back(secondsSince(start));
        for (const bool drumsToo : {false, true}) {
            start = Clock::now();
            const auto map =
                BeatFinder::find(mix, drumsToo ? std::optional(drums) : std::nullopt, song.songBPM,
                                 song.timeSignature.beats, song.timeSignature.unit, {}, {},
                                 BeatFinder::Settings(), opener);
            (drumsToo ? withDrums : alone).push_back(secondsSince(start));
            found = found && map;
        }
    }
    const double aubioTime = benchsupport::median(aubio);
    std::printf("The beat search on a %.0f s take at 44.1 kHz; aubio beat %.0f x real time.\n",
                audio, audio / aubioTime);
    for (const bool drumsToo : {false, true}) {
        const double took = benchsupport::median(drumsToo ? withDrums : alone);
        std::printf("%-24s %6.0f x real time, %5.2f x aubio's speed%s\n",
                    drumsToo ? "with its Drums stem" : "the take alone", audio / took,
                    aubioTime / took, found ? "" : " (no beats)");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // "--search-only": the beat search rows alone.
    if (argc > 1 && std::string_view(argv[1]) == "--search-only") {
        beatSearchRows();
        return 0;
    }
    const auto songs = everyBenchmarkSong();
    std::vector<HardRow> rows;
    for (const auto& song : songs)
        rows.push_back(analyseBothWays(song));
    TempDir scratch;
    std::printf("%s\n", scoreHard(rows, scratch.path()).table.c_str());
    // The songs whose Drums stem misleads a split, apart, so the figures above stay those of
    // the same songs.
    std::vector<HardRow> splitRows;
    for (const auto& song : BenchmarkSong::split())
        splitRows.push_back(analyseBothWays(song));
    std::printf("%s\n", scoreHard(splitRows, scratch.path()).table.c_str());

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
