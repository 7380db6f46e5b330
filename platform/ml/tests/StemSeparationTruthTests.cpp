// Separation against truth: songs whose drums, bass and other parts are rendered alone by
// FluidSynth, mixed by adding them, split by the application's stem model through the
// separator and its files, and scored by the improvement in signal-to-distortion ratio
// over the mixture itself. mir_eval's bss_eval_sources is printed beside.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/analysis/BenchmarkSong.h"
#include "core/model/MIDIFile.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/BenchmarkRendering.h"
#include "platform/audio/tests/WavWriting.h"
#include "platform/ml/StemModel.h"
#include "platform/ml/StemSeparator.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;
namespace fs = std::filesystem;

namespace {

constexpr Seconds clip{16};

struct Song {
    std::string name;
    // Drums, bass, and everything else, each a file of its own.
    std::array<MIDIFile, 3> parts;
};

std::array<MIDIFile, 3> split(const MIDIFile& whole) {
    auto only = [&](std::vector<std::size_t> tracks) {
        MIDIFile part = whole;
        part.tracks.clear();
        for (auto t : tracks)
            part.tracks.push_back(whole.tracks[t]);
        return part;
    };
    return {only({0}), only({1}), only({2, 3})};
}

// 100 BPM in 4/4, eight bars of Am, F, C, G twice: bass eighths on the roots (A1 to G2)
// alternating with the octave or the fifth, guitar strums from E3 and piano triads from C4.
Song ownSong() {
    constexpr double bpm = 100;
    const int roots[] = {33, 41, 36, 43};
    const std::vector<std::vector<int>> strums = {
        {52, 57, 60, 64}, {53, 57, 60, 65}, {52, 55, 60, 64}, {55, 59, 62, 67}};
    const std::vector<std::vector<int>> triads = {
        {60, 64, 69}, {60, 65, 69}, {60, 64, 67}, {62, 67, 71}};
    MIDIFile::Track drums, bass, guitar, piano;
    drums.channel = 9;
    bass.channel = 0;
    bass.program = 33;
    guitar.channel = 1;
    guitar.program = 25;
    piano.channel = 2;
    piano.program = 0;
    auto note = [](int pitch, double start, double length, int velocity) {
        return PartNote(static_cast<std::uint8_t>(pitch), QuarterNotes(start), QuarterNotes(length),
                        static_cast<std::uint8_t>(velocity));
    };
    for (int bar = 0; bar < 8; ++bar) {
        const double first = bar * 4.0;
        const int chord = bar % 4;
        for (int e = 0; e < 8; ++e) {
            const int offsets[] = {0, 12, 0, 7};
            bass.notes.push_back(note(roots[chord] + offsets[e % 4], first + e * 0.5, 0.45, 96));
            drums.notes.push_back(note(42, first + e * 0.5, 0.1, e % 2 ? 60 : 80));
        }
        for (int q = 0; q < 4; ++q) {
            drums.notes.push_back(note(q % 2 ? 38 : 36, first + q, 0.2, q % 2 ? 100 : 110));
            for (std::size_t s = 0; s < strums[chord].size(); ++s)
                guitar.notes.push_back(
                    note(strums[chord][s], first + q + 0.02 * static_cast<double>(s), 0.9, 78));
        }
        for (int half = 0; half < 2; ++half)
            for (int p : triads[chord])
                piano.notes.push_back(note(p, first + half * 2, 1.9, 70));
    }
    MIDIFile whole(960, QuarterTempo(bpm), TimeSignature::fourFour, {drums, bass, guitar, piano});
    return {"own-100", split(whole)};
}

std::vector<Song> songs() {
    std::vector<Song> out;
    for (const auto& recipe : BenchmarkSong::recipes())
        if (recipe.name == "steady-120" || recipe.name == "shuffle" || recipe.name == "waltz-3-4")
            out.push_back({recipe.name, split(benchmarkMIDI(BenchmarkSong(recipe), clip))});
    out.push_back(ownSong());
    return out;
}

// Both channels of a rendered part, kept in the build folder between runs.
std::vector<std::vector<float>> rendered(const MIDIFile& part, const std::string& name) {
    const auto bytes = part.encoded();
    const std::string midi(bytes.begin(), bytes.end());
    const auto folder = fs::path(CADRILLO_TEST_FIXTURES_DIR) / "stem-parts";
    fs::create_directories(folder);
    const auto wav =
        folder / (name + "-" + std::to_string(std::hash<std::string>{}(midi)) + ".wav");
    if (!fs::exists(wav)) renderWithFluidSynth(midi, wav);
    auto audio = decodeWithOurReader(wav);
    EXPECT_EQ(audio.sampleRate, 44100.0);
    return std::move(audio.channels);
}

// Both channels one after the other, cut or padded to `frames`.
std::vector<float> joined(const std::vector<std::vector<float>>& channels, std::size_t frames,
                          std::ptrdiff_t lag = 0) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < frames; ++i) {
            const auto from = static_cast<std::ptrdiff_t>(i) + lag;
            if (from >= 0 && from < static_cast<std::ptrdiff_t>(channels[c].size()))
                out[c * frames + i] = channels[c][static_cast<std::size_t>(from)];
        }
    return out;
}

double sdr(const std::vector<float>& truth, const std::vector<float>& estimate) {
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        signal += static_cast<double>(truth[i]) * truth[i];
        const double d = static_cast<double>(truth[i]) - estimate[i];
        error += d * d;
    }
    return 10 * std::log10(signal / error);
}

// How many samples later the decoded stems lie than the mixture: the lag that matches
// their sum best over one second of the middle.
std::ptrdiff_t lagOf(const std::vector<float>& mixture, const std::vector<float>& sum) {
    const std::size_t from = mixture.size() / 4, length = 44100;
    std::ptrdiff_t best = 0;
    double bestScore = -1e300;
    for (std::ptrdiff_t lag = -2200; lag <= 2200; ++lag) {
        double score = 0;
        for (std::size_t i = from; i < from + length; ++i)
            score += static_cast<double>(mixture[i]) *
                     sum[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + lag)];
        if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
}

std::string mirEvalLine(const fs::path& folder) {
    writeFile(folder / "score.py",
              "import sys, warnings\n"
              "import numpy as np\n"
              "import mir_eval\n"
              "from scipy.io import wavfile\n"
              "from scipy.signal import resample_poly\n"
              "warnings.simplefilter('ignore')\n"
              "def load(name):\n"
              "    rate, data = wavfile.read(sys.argv[1] + '/' + name)\n"
              "    return resample_poly(data.mean(axis=1)[: rate * 8], 1, 2)\n"
              "parts = ['drums', 'bass', 'other']\n"
              "ref = np.array([load(p + '-truth.wav') for p in parts])\n"
              "est = np.array([load(p + '-estimate.wav') for p in parts])\n"
              "mix = np.array([load('mixture.wav')] * 3)\n"
              "sdr = mir_eval.separation.bss_eval_sources(ref, est, False)[0]\n"
              "base = mir_eval.separation.bss_eval_sources(ref, mix, False)[0]\n"
              "print(' '.join('%s %.1f dB (%.1f)' % (p, s - b, s) for p, s, b in zip(parts, sdr, "
              "base)))\n");
    return mustRun("/usr/bin/python3 " + quoted(folder / "score.py") + " " + quoted(folder));
}

TEST(StemSeparationTruth, DrumsAndBassComeOutOfRenderedSongsAboveTheirTargets) {
    const auto resources = fs::path(CADRILLO_SOURCE_DIR) / "resources";
    const SystemAudioFileOpener opener;
    for (const auto& song : songs()) {
        SCOPED_TRACE(song.name);
        TempDir dir;
        std::array<std::vector<std::vector<float>>, 3> truth;
        std::size_t frames = 0;
        for (std::size_t p = 0; p < 3; ++p) {
            truth[p] = rendered(song.parts[p], song.name + "-" + std::to_string(p));
            frames = std::max(frames, truth[p][0].size());
        }
        frames = std::min(frames, static_cast<std::size_t>(clip.value() * 44100));
        std::vector<std::vector<float>> mixture(2, std::vector<float>(frames, 0.0f));
        for (const auto& part : truth)
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < std::min(frames, part[c].size()); ++i)
                    mixture[c][i] += part[c][i];
        writeFloatWAV(dir / "mixture.wav", mixture, 44100);

        const auto written = StemSeparator::separate(
            dir / "mixture.wav",
            {{StemPart::drums, {StemPart::drums}},
             {StemPart::bass, {StemPart::bass}},
             {StemPart::other, {StemPart::other}}},
            dir / "stems", {}, [&] { return StemModel::load(resources); }, opener);
        ASSERT_EQ(written.size(), 3u);
        std::array<std::vector<std::vector<float>>, 3> estimates;
        for (std::size_t p = 0; p < 3; ++p)
            estimates[p] = decodeWithOurReader(written[p].second).channels;

        const auto mixed = joined(mixture, frames);
        std::vector<std::vector<float>> sum(2, std::vector<float>(estimates[0][0].size(), 0.0f));
        for (const auto& e : estimates)
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < sum[c].size() && i < e[c].size(); ++i)
                    sum[c][i] += e[c][i];
        const auto lag = lagOf(mixture[0], sum[0]);

        std::array<double, 3> gains{};
        std::ostringstream line;
        const char* names[] = {"drums", "bass", "other"};
        for (std::size_t p = 0; p < 3; ++p) {
            const auto reference = joined(truth[p], frames);
            const auto estimate = joined(estimates[p], frames, lag);
            gains[p] = sdr(reference, estimate) - sdr(reference, mixed);
            line << names[p] << " " << gains[p] << " dB  ";
            writeFloatWAV(dir / (std::string(names[p]) + "-truth.wav"),
                          {std::vector<float>(reference.begin(), reference.begin() + frames),
                           std::vector<float>(reference.begin() + frames, reference.end())},
                          44100);
            writeFloatWAV(dir / (std::string(names[p]) + "-estimate.wav"),
                          {std::vector<float>(estimate.begin(), estimate.begin() + frames),
                           std::vector<float>(estimate.begin() + frames, estimate.end())},
                          44100);
        }
        std::printf("%-12s lag %td  %s| mir_eval: %s", song.name.c_str(), lag, line.str().c_str(),
                    mirEvalLine(dir.path()).c_str());
        EXPECT_GE(gains[0], 9.0);
        EXPECT_GE(gains[1], 3.0);
    }
}

}  // namespace
