// Spoken lyrics placed by the lyric aligner: each line spoken by espeak-ng into its own
// file, the files joined by sox with known gaps, the words heard by PocketSphinx, and the
// share of lines whose start the aligner places within 0.3 s of where it was spoken.
// Synthetic speech is hard for this recogniser; the figure measures the chain for the
// speech work to come and is not a target.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/follow/LyricAligner.h"
#include "core/testing/SampleLyrics.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/speech/PocketSphinxWords.h"

using namespace cadrillo;
using testsupport::mustRun;
using testsupport::quoted;
using testsupport::TempDir;

namespace {

const char* const lyrics = testsupport::sampleLyrics;

constexpr double tolerance = 0.3;
constexpr double lead = 1.0;                 // seconds of silence before the first line
const double gaps[] = {1.0, 1.5, 0.8, 4.0};  // after each line, in turn

double duration(const std::filesystem::path& wav) {
    return std::stod(mustRun("soxi -D " + quoted(wav)));
}

}  // namespace

int main() {
    TempDir dir;
    const auto lines = LyricAligner::lyricLines(lyrics);
    std::vector<double> truth;
    std::string join = "sox -q " + quoted(dir.path() / "lead.wav");
    mustRun("sox -q -n -r 22050 -c 1 -b 16 " + quoted(dir.path() / "lead.wav") + " trim 0 " +
            std::to_string(lead));
    double t = lead;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto raw = dir.path() / ("raw" + std::to_string(k) + ".wav");
        const auto spoken = dir.path() / ("line" + std::to_string(k) + ".wav");
        const auto gap = dir.path() / ("gap" + std::to_string(k) + ".wav");
        const auto text = dir.path() / ("line" + std::to_string(k) + ".txt");
        testsupport::writeFile(text, lines[k]);
        mustRun("espeak-ng -v en-us -s 150 -w " + quoted(raw) + " -f " + quoted(text));
        // The line starts where its first sound does: silence trimmed at both ends.
        mustRun("sox -q " + quoted(raw) + " -b 16 " + quoted(spoken) +
                " silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse");
        const double gapSeconds = gaps[k % std::size(gaps)];
        mustRun("sox -q -n -r 22050 -c 1 -b 16 " + quoted(gap) + " trim 0 " +
                std::to_string(gapSeconds));
        truth.push_back(t);
        t += duration(spoken) + gapSeconds;
        join += " " + quoted(spoken) + " " + quoted(gap);
    }
    const auto joined = dir.path() / "joined.wav";
    mustRun(join + " " + quoted(joined) + " rate 16000");

    const auto audio = testsupport::decodeWithOurReader(joined);
    const auto started = std::chrono::steady_clock::now();
    PocketSphinxWords recogniser;
    const auto heard = recogniser.words(audio.mono());
    const double hearing =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto timings = LyricAligner::align(lyrics, heard);

    std::size_t placed = 0;
    std::printf("%-42s %8s %8s %7s\n", "line", "spoken", "placed", "error");
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double at = k < timings.size() ? timings[k].start.value() : NAN;
        const double error = at - truth[k];
        if (std::abs(error) <= tolerance) ++placed;
        std::printf("%-42s %8.2f %8.2f %+7.2f\n", lines[k].c_str(), truth[k], at, error);
    }
    std::string words;
    for (const auto& w : heard)
        words += w.text + "@" + std::to_string(w.start.value()).substr(0, 5) + " ";
    std::printf("\nHeard %zu words in %.1f s of speech (%.1f s to hear): %s\n", heard.size(), t,
                hearing, words.c_str());
    std::printf("Lines placed within %.1f s: %zu of %zu (%.0f %%)\n", tolerance, placed,
                lines.size(),
                100.0 * static_cast<double>(placed) / static_cast<double>(lines.size()));
    return 0;
}
