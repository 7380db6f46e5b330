// Separation against truth: songs whose drums, bass and other parts are rendered alone by
// FluidSynth, mixed by adding them, split by the application's stem model through the
// separator and its files, and scored by signal-to-distortion ratio beside the mixture
// itself and an ideal ratio mask on the separator's own spectrogram, each plainly (the
// truth's energy over the error's) and by mir_eval's bss_eval_sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "core/analysis/BenchmarkSong.h"
#include "core/analysis/StemShortTimeFourier.h"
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

// The same song with its bass played by another General MIDI program.
Song withBass(Song song, int program) {
    song.parts[1].tracks[0].program = static_cast<std::uint8_t>(program);
    song.name += "-bass-" + std::to_string(program);
    return song;
}

// The same song without its bass part.
Song withoutBass(Song song) {
    song.parts[1].tracks[0].notes.clear();
    song.name += "-no-bass";
    return song;
}

Song recipeSong(const std::string& name) {
    for (const auto& recipe : BenchmarkSong::recipes())
        if (recipe.name == name) return {name, split(benchmarkMIDI(BenchmarkSong(recipe), clip))};
    throw std::invalid_argument("no recipe " + name);
}

// The takes by name: band songs with finger-played bass, slapped bass (bright, its upper
// partials loud among the chords and a hard attack) and a band without bass.
Song song(const std::string& name) {
    if (name == "own-100") return ownSong();
    if (name == "own-100-bass-36") return withBass(ownSong(), 36);
    if (name == "steady-120-bass-37") return withBass(recipeSong("steady-120"), 37);
    if (name == "steady-120-no-bass") return withoutBass(recipeSong("steady-120"));
    return recipeSong(name);
}

struct Take {
    std::string name;
    // How far (plain SDR, dB) the drums and bass stems must rise over the mixture itself.
    double drumsGain = 0, bassGain = 0;
};

void PrintTo(const Take& take, std::ostream* out) {
    *out << take.name;
}

const std::vector<Take> takes{{"steady-120", 9, 3},        {"waltz-3-4", 9, 3},
                              {"shuffle", 9, 3},           {"own-100", 9, 3},
                              {"own-100-bass-36", 0, 0},   {"steady-120-bass-37", 0, 0},
                              {"steady-120-no-bass", 9, 0}};

// Both channels of a rendered part, kept in the build folder between runs; a part without
// notes is silence.
std::vector<std::vector<float>> rendered(const MIDIFile& part, const std::string& name) {
    if (std::ranges::all_of(part.tracks, [](const auto& t) { return t.notes.empty(); }))
        return {{}, {}};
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

using Stereo = std::vector<std::vector<float>>;

// Both channels cut or padded to `frames`, read `lag` samples later.
Stereo fitted(const Stereo& channels, std::size_t frames, std::ptrdiff_t lag = 0) {
    Stereo out(2, std::vector<float>(frames, 0.0f));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < frames; ++i) {
            const auto from = static_cast<std::ptrdiff_t>(i) + lag;
            if (from >= 0 && from < static_cast<std::ptrdiff_t>(channels[c].size()))
                out[c][i] = channels[c][static_cast<std::size_t>(from)];
        }
    return out;
}

double energy(const Stereo& s) {
    double sum = 0;
    for (const auto& c : s)
        for (const float v : c)
            sum += static_cast<double>(v) * v;
    return sum;
}

// Signal to distortion in dB over both channels: the truth's energy over the error's.
double sdr(const Stereo& truth, const Stereo& estimate) {
    double error = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < truth[c].size(); ++i) {
            const double d = static_cast<double>(truth[c][i]) - estimate[c][i];
            error += d * d;
        }
    return 10 * std::log10(energy(truth) / error);
}

// The best a mask on the separator's own spectrogram can do: each part's share of the
// summed power of the parts in every bin, put on the mixture.
std::array<Stereo, 3> idealRatioMasked(const std::array<Stereo, 3>& parts, const Stereo& mixture) {
    const StemSpectrogram spectrogram;
    std::array<Stereo, 3> out;
    for (std::size_t c = 0; c < 2; ++c) {
        const auto length = static_cast<std::int64_t>(mixture[c].size());
        const auto whole = spectrogram.forward(mixture[c]);
        std::array<StemSpectrogram::Spectrum, 3> spectra;
        for (std::size_t p = 0; p < 3; ++p)
            spectra[p] = spectrogram.forward(parts[p][c]);
        for (std::size_t p = 0; p < 3; ++p) {
            std::vector<float> real(whole.real.size()), imag(whole.imag.size());
            for (std::size_t i = 0; i < real.size(); ++i) {
                double power[3], total = 0;
                for (std::size_t k = 0; k < 3; ++k) {
                    const double re = spectra[k].real[i], im = spectra[k].imag[i];
                    total += power[k] = re * re + im * im;
                }
                const double share = total > 0 ? power[p] / total : 1.0 / 3;
                real[i] = static_cast<float>(share * whole.real[i]);
                imag[i] = static_cast<float>(share * whole.imag[i]);
            }
            out[p].push_back(spectrogram.inverse(real, imag, whole.frames, length));
        }
    }
    return out;
}

// How many samples later the decoded stems lie than the mixture: the lag that matches
// their sum best over a quarter of a second of the middle.
std::ptrdiff_t lagOf(const std::vector<float>& mixture, const std::vector<float>& sum) {
    const std::size_t from = mixture.size() / 4, length = 11025;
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

const char* const names[] = {"drums", "bass", "other"};

// SDR in dB by the figures a separation is judged on, per part: the estimate, the mixture
// itself and the ideal ratio mask.
struct Figures {
    double estimate = 0, mixture = 0, ideal = 0;
};

// mir_eval's bss_eval_sources on the first 8 s, in mono at 22.05 kHz, of the parts that
// sound: what the project's separations were scored by.
std::map<std::string, Figures> mirEval(const fs::path& folder,
                                       const std::vector<std::string>& parts) {
    writeFile(folder / "score.py",
              "import multiprocessing, sys, warnings\n"
              "import numpy as np\n"
              "import mir_eval\n"
              "from scipy.io import wavfile\n"
              "from scipy.signal import resample_poly\n"
              "warnings.simplefilter('ignore')\n"
              "def load(name):\n"
              "    rate, data = wavfile.read(sys.argv[1] + '/' + name)\n"
              "    return resample_poly(data.mean(axis=1)[: rate * 8], 1, 2)\n"
              "parts = sys.argv[2].split(',')\n"
              "ref = np.array([load(p + '-truth.wav') for p in parts])\n"
              "def score(names):\n"
              "    est = np.array([load(n) for n in names])\n"
              "    return mir_eval.separation.bss_eval_sources(ref, est, False)[0]\n"
              "kinds = [[p + '-estimate.wav' for p in parts], ['mixture-8.wav'] * len(parts),\n"
              "         [p + '-ideal.wav' for p in parts]]\n"
              "with multiprocessing.Pool(3) as pool:\n"
              "    estimate, mixture, ideal = pool.map(score, kinds)\n"
              "for p, e, m, i in zip(parts, estimate, mixture, ideal):\n"
              "    print(p, e, m, i)\n");
    std::string list;
    for (const auto& p : parts)
        list += (list.empty() ? "" : ",") + p;
    std::istringstream lines(mustRun("/usr/bin/python3 " + quoted(folder / "score.py") + " " +
                                     quoted(folder) + " " + list));
    std::map<std::string, Figures> out;
    std::string name;
    Figures f;
    while (lines >> name >> f.estimate >> f.mixture >> f.ideal)
        out[name] = f;
    return out;
}

class StemSeparationTruth : public ::testing::TestWithParam<Take> {};

TEST_P(StemSeparationTruth, EachStemBeatsTheMixtureAndIsScoredBesideAnIdealMask) {
    const auto resources = fs::path(CADRILLO_SOURCE_DIR) / "resources";
    const SystemAudioFileOpener opener;
    const auto& take = GetParam();
    const auto song = ::song(take.name);
    TempDir dir;
    std::array<Stereo, 3> truth;
    std::size_t frames = 0;
    for (std::size_t p = 0; p < 3; ++p) {
        truth[p] = rendered(song.parts[p], song.name + "-" + std::to_string(p));
        frames = std::max(frames, truth[p][0].size());
    }
    frames = std::min(frames, static_cast<std::size_t>(clip.value() * 44100));
    for (auto& part : truth)
        part = fitted(part, frames);
    Stereo mixture(2, std::vector<float>(frames, 0.0f));
    for (const auto& part : truth)
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                mixture[c][i] += part[c][i];
    writeFloatWAV(dir / "mixture.wav", mixture, 44100);

    const auto written = StemSeparator::separate(
        dir / "mixture.wav",
        {{StemPart::drums, {StemPart::drums}},
         {StemPart::bass, {StemPart::bass}},
         {StemPart::other, {StemPart::other}}},
        dir / "stems", {}, [&] { return StemModel::load(resources); }, opener);
    ASSERT_EQ(written.size(), 3u);
    std::array<Stereo, 3> estimates;
    for (std::size_t p = 0; p < 3; ++p)
        estimates[p] = decodeWithOurReader(written[p].second).channels;
    std::vector<float> sum(estimates[0][0].size(), 0.0f);
    for (const auto& e : estimates)
        for (std::size_t i = 0; i < sum.size() && i < e[0].size(); ++i)
            sum[i] += e[0][i];
    const auto lag = lagOf(mixture[0], sum);
    for (auto& e : estimates)
        e = fitted(e, frames, lag);
    const auto ideal = idealRatioMasked(truth, mixture);

    std::array<Figures, 3> plain;
    std::vector<std::string> sounding;
    // mir_eval scores the first 8 s.
    const auto scored8 = [&](const std::string& name, const Stereo& s) {
        writeFloatWAV(dir / name, fitted(s, 8 * 44100), 44100);
    };
    scored8("mixture-8.wav", mixture);
    for (std::size_t p = 0; p < 3; ++p) {
        scored8(std::string(names[p]) + "-truth.wav", truth[p]);
        scored8(std::string(names[p]) + "-estimate.wav", estimates[p]);
        scored8(std::string(names[p]) + "-ideal.wav", ideal[p]);
        if (energy(truth[p]) == 0) continue;
        sounding.emplace_back(names[p]);
        plain[p] = {sdr(truth[p], estimates[p]), sdr(truth[p], mixture), sdr(truth[p], ideal[p])};
    }
    const auto scored = mirEval(dir.path(), sounding);
    std::printf("SDR dB, stem / mixture / ideal ratio mask, plain then mir_eval:\n%-20s",
                song.name.c_str());
    for (std::size_t p = 0; p < 3; ++p) {
        if (energy(truth[p]) == 0) {
            // A part that does not sound: how much of the take its stem holds.
            std::printf(" | %s silent, stem %.1f dB of the take", names[p],
                        10 * std::log10(energy(estimates[p]) / energy(mixture)));
            continue;
        }
        const auto& m = scored.at(names[p]);
        std::printf(" | %s %5.1f %5.1f %5.1f  %5.1f %5.1f %5.1f", names[p], plain[p].estimate,
                    plain[p].mixture, plain[p].ideal, m.estimate, m.mixture, m.ideal);
    }
    std::printf("\n");

    // A stem no better than the mixture is not worth listening to: most of all a bass stem,
    // whose mask errs where it is unsure of the bass.
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[p]);
        if (energy(truth[p]) == 0) continue;
        EXPECT_GE(plain[p].estimate, plain[p].mixture);
        EXPECT_GE(scored.at(names[p]).estimate, scored.at(names[p]).mixture);
    }
    if (energy(truth[1]) > 0) {
        EXPECT_GE(plain[1].estimate - plain[1].mixture, take.bassGain);
    } else {
        // Without a bass the bass stem stays nearly silent.
        EXPECT_LE(10 * std::log10(energy(estimates[1]) / energy(mixture)), -10);
    }
    EXPECT_GE(plain[0].estimate - plain[0].mixture, take.drumsGain);
}

INSTANTIATE_TEST_SUITE_P(Takes, StemSeparationTruth, ::testing::ValuesIn(takes),
                         [](const auto& info) {
                             auto name = info.param.name;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

}  // namespace
