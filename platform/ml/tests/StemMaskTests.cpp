// The application's stem model on one segment of made-up material whose parts are known.
// The masks the model puts on the mixture are put on each part alone as well, so each
// stem can be taken apart by where its sound came from.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>

#include "core/analysis/StemChunker.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/ml/MaskingStemModel.h"
#include "platform/ml/NoteTranscriptionModel.h"
#include "platform/ml/StemModel.h"
#include "platform/ml/StemSeparator.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t length = StemChunker::size;
constexpr double rate = 44100;
constexpr double pi = std::numbers::pi;
using Signal = std::vector<float>;

double energy(const Signal& s) {
    double sum = 0;
    for (const float v : s)
        sum += static_cast<double>(v) * v;
    return sum;
}

void scaleTo(Signal& s, double rms) {
    const double now = std::sqrt(energy(s) / static_cast<double>(s.size()));
    for (auto& v : s)
        v = static_cast<float>(v * rms / now);
}

// The energy of the bins from `hz` up in the stem model's own spectrogram.
double energyAbove(const Signal& s, double hz) {
    const StemSpectrogram spectrogram;
    const auto spectrum = spectrogram.forward(s);
    const auto first = static_cast<std::size_t>(std::ceil(hz / (rate / StemSpectrogram::n)));
    double sum = 0;
    for (std::size_t i = first * static_cast<std::size_t>(spectrum.frames);
         i < spectrum.real.size(); ++i)
        sum += static_cast<double>(spectrum.real[i]) * spectrum.real[i] +
               static_cast<double>(spectrum.imag[i]) * spectrum.imag[i];
    return sum;
}

// A kit at 120 BPM: kick (a sine falling from 110 to 45 Hz) on beats one and three, snare
// (a noise burst over a 190 Hz body) on two and four, closed hi-hat (bright noise) on
// every eighth.
Signal drums() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1, 1);
    Signal out(length, 0.0f);
    const auto eighth = static_cast<std::size_t>(0.25 * rate);
    for (std::size_t n = 0, at = 0; at < length; ++n, at += eighth) {
        float previous = 0;
        for (std::size_t i = 0; i < 2000 && at + i < length; ++i) {
            const float white = noise(random);
            out[at + i] += 0.25f * (white - previous) * std::exp(-static_cast<float>(i) / 250.0f);
            previous = white;
        }
        if (n % 2) continue;
        const double t0 = static_cast<double>(at) / rate;
        for (std::size_t i = 0; i < 12000 && at + i < length; ++i) {
            const double t = static_cast<double>(i) / rate;
            if (n % 4 == 0) {
                const double phase = 2 * pi * (45 * t + 65 * 0.03 * (1 - std::exp(-t / 0.03)));
                out[at + i] += static_cast<float>(0.9 * std::sin(phase) * std::exp(-t / 0.12));
            } else {
                out[at + i] += static_cast<float>(
                    (0.6 * noise(random) + 0.4 * std::sin(2 * pi * 190 * (t0 + t))) *
                    std::exp(-t / 0.06));
            }
        }
    }
    return out;
}

// Spoken words by espeak-ng at 44.1 kHz, from the start, cut or padded to the segment.
Signal spoken(const fs::path& folder) {
    const auto raw = folder / "spoken-raw.wav", wav = folder / "spoken.wav";
    mustRun("espeak-ng -v en-us -s 150 -w " + quoted(raw) +
            " 'Well I walked down to the river, and I told her what I saw. The water "
            "was so cold that night, I never spoke at all.'");
    mustRun("sox -q " + quoted(raw) + " -r 44100 " + quoted(wav));
    auto samples = decodeWithOurReader(wav).mono();
    samples.resize(length, 0.0f);
    return samples;
}

// Eighths on A1, D2, E2 and A1 and their octaves, each with its first eight partials.
Signal bassLine() {
    const double roots[] = {55.0, 73.42, 82.41, 55.0};
    Signal out(length, 0.0f);
    const auto eighth = static_cast<std::size_t>(0.25 * rate);
    for (std::size_t n = 0, at = 0; at < length; ++n, at += eighth) {
        const double f = roots[(n / 8) % 4] * (n % 2 ? 2 : 1);
        for (std::size_t i = 0; i < eighth && at + i < length; ++i) {
            const double t = static_cast<double>(i) / rate;
            double v = 0;
            for (int k = 1; k <= 8; ++k)
                v += std::sin(2 * pi * k * f * t) / k * std::exp(-t * k / 0.4);
            out[at + i] =
                static_cast<float>(v * std::min(1.0, static_cast<double>(eighth - i) / 200));
        }
    }
    return out;
}

// Sustained triads (A minor, D major, E major, A minor) a bar each, sounded by tones with
// four partials.
Signal chords() {
    const std::vector<std::vector<int>> triads = {
        {57, 60, 64}, {62, 66, 69}, {64, 68, 71}, {57, 60, 64}};
    Signal out(length, 0.0f);
    const auto bar = static_cast<std::size_t>(2 * rate);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto& triad = triads[(i / bar) % 4];
        const double since = static_cast<double>(i % bar) / rate;
        double v = 0;
        for (int note : triad) {
            const double f = 440 * std::pow(2.0, (note - 69) / 12.0);
            for (int k = 1; k <= 4; ++k)
                v += std::sin(2 * pi * k * f * t) / (k * k);
        }
        out[i] = static_cast<float>(v * std::min(1.0, since / 0.01) * std::exp(-since / 1.5));
    }
    return out;
}

// Runs the real model once on the mixture and keeps the share of the input it gave each
// source in every value; played back, it puts those shares on a part alone.
class MaskKeeper : public StemModelRunner {
  public:
    explicit MaskKeeper(std::unique_ptr<StemModelRunner> model) : model_(std::move(model)) {}
    bool replaying = false;

    StemModelOutput run(std::span<const float> spectrogram, std::span<const float> wave) override {
        if (!replaying) {
            auto out = model_->run(spectrogram, wave);
            shares_.assign(out.spectrogram.size(), 0.0f);
            for (std::size_t i = 0; i < shares_.size(); ++i) {
                const float in = spectrogram[i % spectrogram.size()];
                if (in != 0) shares_[i] = out.spectrogram[i] / in;
            }
            return out;
        }
        StemModelOutput out;
        out.spectrogram.resize(shares_.size());
        for (std::size_t i = 0; i < shares_.size(); ++i)
            out.spectrogram[i] = shares_[i] * spectrogram[i % spectrogram.size()];
        out.wave.assign(static_cast<std::size_t>(sources * 2 * segment), 0.0f);
        return out;
    }

  private:
    std::unique_ptr<StemModelRunner> model_;
    std::vector<float> shares_;
};

constexpr std::array<StemPart, 3> stems{StemPart::drums, StemPart::bass, StemPart::other};

struct Split {
    Signal mixture;
    // Per stem, the whole stem and what of each part it holds (left channel).
    std::map<StemPart, Signal> stem;
    std::map<StemPart, std::map<std::string, Signal>> from;
};

// The parts (mono, the same in both channels) mixed and split by the application's model.
Split split(const std::map<std::string, Signal>& parts) {
    Split out;
    out.mixture.assign(length, 0.0f);
    for (const auto& [name, part] : parts)
        for (std::size_t i = 0; i < length; ++i)
            out.mixture[i] += part[i];
    MaskKeeper keeper(StemModel::load(fs::path(CADRILLO_SOURCE_DIR) / "resources"));
    const StemSpectrogram spectrogram;
    const std::array<bool, StemModelRunner::sources> wanted{true, true, true};
    auto run = [&](const Signal& s) {
        return StemSeparator::runChunk(s, s, keeper, spectrogram, wanted);
    };
    const auto whole = run(out.mixture);
    keeper.replaying = true;
    for (const auto part : stems)
        out.stem[part] = whole[static_cast<std::size_t>(part)]->left;
    for (const auto& [name, signal] : parts) {
        const auto result = run(signal);
        for (const auto part : stems)
            out.from[part][name] = result[static_cast<std::size_t>(part)]->left;
    }
    return out;
}

class StemMasks : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(StemMasks, TheDrumsStemHoldsTheDrumsAndLittleOfASpokenVoice) {
    auto kit = drums(), voice = spoken(dir.path()), bass = bassLine(), pad = chords();
    scaleTo(kit, 0.1);
    scaleTo(voice, 0.1);
    scaleTo(bass, 0.08);
    scaleTo(pad, 0.05);
    const auto result = split({{"drums", kit}, {"voice", voice}, {"bass", bass}, {"chords", pad}});
    const auto& drumsStem = result.from.at(StemPart::drums);
    // Below the bass's register the kick's ringing body is as harmonic as a bass note, so
    // the drums are weighed above it.
    const double kept = energyAbove(drumsStem.at("drums"), 150) / energyAbove(kit, 150);
    const double voiceShare =
        energy(drumsStem.at("voice")) / energy(result.stem.at(StemPart::drums));
    std::printf("drums above 150 Hz kept %.2f; the drums stem %.2f voice, %.2f of the voice\n",
                kept, voiceShare, energy(drumsStem.at("voice")) / energy(voice));
    EXPECT_GE(kept, 0.6);
    EXPECT_LE(voiceShare, 0.25);
}

TEST(StemMaskModel, SeveralNoteModelsSideBySideAnswerExactlyAsOne) {
    // The segment's note windows go to copies of the note model on several threads, and an
    // answer of the right size is reused: neither may change a value. Bass, drums and
    // chords give the notes and the medians something to find.
    auto mixture = bassLine();
    const auto kit = drums(), pad = chords();
    for (std::size_t i = 0; i < length; ++i)
        mixture[i] = 0.5f * mixture[i] + 0.3f * kit[i] + 0.2f * pad[i];
    const StemSpectrogram spectrogram;
    const auto spectrum = spectrogram.forward(mixture);
    std::vector<float> planes;
    for (int c = 0; c < 2; ++c)
        for (const auto* p : {&spectrum.real, &spectrum.imag})
            planes.insert(planes.end(), p->begin(), p->end());
    std::vector<float> wave(mixture);
    wave.insert(wave.end(), mixture.begin(), mixture.end());

    const auto folder =
        fs::path(CADRILLO_SOURCE_DIR) / "resources" / NoteTranscriptionModel::resourceFolder;
    MaskingStemModel one(std::make_unique<NoteTranscriptionModel>(folder));
    std::vector<std::unique_ptr<NoteModelRunner>> copies;
    for (int k = 0; k < 4; ++k)
        copies.push_back(std::make_unique<NoteTranscriptionModel>(folder));
    MaskingStemModel several(std::move(copies));

    const auto alone = one.run(planes, wave);
    // A reused answer first holds something else entirely.
    StemModelOutput reused;
    reused.spectrogram.assign(alone.spectrogram.size(), 7.0f);
    reused.wave.assign(alone.wave.size(), 7.0f);
    several.runInto(planes, wave, reused);
    EXPECT_TRUE(reused.spectrogram == alone.spectrogram);
    EXPECT_TRUE(reused.wave == alone.wave);
}

}  // namespace
