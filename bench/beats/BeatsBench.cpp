// The beat chain beside aubio on the same rendered benchmark songs: beats, bars, tempo and
// bar one scored by mir_eval at 70 ms, with and without the song's tempo, then how many
// times real time each runs on one thread over the same files (the chain with the reading
// and decoding of the file, aubio's beat tracker as a whole program). The songs are
// rendered once into the build folder.

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/testing/TempDir.h"
#include "platform/audio/tests/KnownTruthScoring.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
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
        const auto wav = renderBenchmark(song, 3600);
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
    return 0;
}
