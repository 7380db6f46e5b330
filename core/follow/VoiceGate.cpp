#include "core/follow/VoiceGate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "core/analysis/RealFourier.h"

namespace cadrillo {

namespace {

// The vocal band in third-octave parts: a sung voice's formants, above a bass line's
// fundamentals and below cymbals' hiss.
constexpr double lowestHz = 250;
constexpr int parts = 12;
// The share of the take's frames that sets each part's floor.
constexpr double floorShare = 0.2;
// The rise is averaged over this many seconds: a sung syllable lasts, a struck chord or a
// drum's attack fades within it.
constexpr double syllable = 0.3;
// A voice's rise over the floor.
constexpr float threshold = 6;
// Held on after a voiced frame and before one, for soft onsets and endings.
constexpr double hold = 0.2;
// Of a word's frames, the share that must be voiced.
constexpr double voicedShare = 1.0 / 3;
// What is left of a frame without a voice when quietened.
constexpr double unvoicedGain = 0.1;
// Below this a frame is silent, whatever its floor.
constexpr double silentPower = 1e-10;

std::size_t windowFor(double rate) {
    std::size_t n = 2;
    while (static_cast<double>(n) < 0.064 * rate)
        n *= 2;
    return n;
}

}  // namespace

std::vector<float> VoiceGate::presence(std::span<const float> samples, double sampleRate) {
    if (samples.empty() || !(sampleRate >= 8000)) return {};
    const std::size_t n = windowFor(sampleRate);
    const auto step = static_cast<std::size_t>(std::lround(sampleRate * hop));
    const std::size_t frames = (samples.size() + step - 1) / step;
    std::vector<float> window(n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                    static_cast<double>(n)));
    // The bins of each part.
    std::vector<std::size_t> edges;
    for (int k = 0; k <= parts; ++k) {
        const double hz = lowestHz * std::pow(2.0, k / 3.0);
        edges.push_back(std::min<std::size_t>(
            n / 2,
            static_cast<std::size_t>(std::lround(hz * static_cast<double>(n) / sampleRate))));
    }

    RealSpectrum spectrum(n);
    std::vector<float> frame(n), magnitudes(n / 2);
    std::vector<std::vector<float>> levels(parts, std::vector<float>(frames));
    std::vector<bool> silent(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        // Frames centred on their time.
        const auto centre = static_cast<std::ptrdiff_t>(f * step);
        const std::ptrdiff_t first = centre - static_cast<std::ptrdiff_t>(n / 2);
        for (std::size_t i = 0; i < n; ++i) {
            const std::ptrdiff_t at = first + static_cast<std::ptrdiff_t>(i);
            frame[i] = at >= 0 && at < static_cast<std::ptrdiff_t>(samples.size())
                           ? samples[static_cast<std::size_t>(at)] * window[i]
                           : 0.0f;
        }
        spectrum.magnitudes(frame, magnitudes);
        double total = 0;
        for (int p = 0; p < parts; ++p) {
            double power = 0;
            for (std::size_t k = edges[p]; k < edges[p + 1]; ++k)
                power += static_cast<double>(magnitudes[k]) * magnitudes[k];
            total += power;
            levels[static_cast<std::size_t>(p)][f] =
                static_cast<float>(10 * std::log10(power + silentPower));
        }
        silent[f] = total < silentPower * parts;
    }

    std::vector<float> rise(frames, 0.0f);
    for (auto& level : levels) {
        std::vector<float> sorted = level;
        const auto at = static_cast<std::size_t>(floorShare * static_cast<double>(frames - 1));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at),
                         sorted.end());
        const float floor = sorted[at];
        for (std::size_t f = 0; f < frames; ++f)
            if (!silent[f]) rise[f] += std::max(0.0f, level[f] - floor) / parts;
    }

    // Averaged over a syllable, centred.
    const auto half = static_cast<std::size_t>(std::lround(syllable / hop / 2));
    std::vector<double> sums(frames + 1, 0.0);
    for (std::size_t f = 0; f < frames; ++f)
        sums[f + 1] = sums[f] + rise[f];
    std::vector<float> out(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t from = f >= half ? f - half : 0;
        const std::size_t to = std::min(frames, f + half + 1);
        out[f] = static_cast<float>((sums[to] - sums[from]) / static_cast<double>(to - from));
    }
    return out;
}

std::vector<bool> VoiceGate::voicedFrames(const std::vector<float>& presence) {
    const auto widen = static_cast<std::size_t>(std::lround(hold / hop));
    std::vector<bool> voiced(presence.size(), false);
    for (std::size_t f = 0; f < presence.size(); ++f) {
        if (presence[f] < threshold) continue;
        const std::size_t from = f >= widen ? f - widen : 0;
        const std::size_t to = std::min(presence.size(), f + widen + 1);
        for (std::size_t g = from; g < to; ++g)
            voiced[g] = true;
    }
    return voiced;
}

void VoiceGate::quietenUnvoiced(std::span<float> samples, double sampleRate,
                                const std::vector<bool>& voiced) {
    const double step = sampleRate * hop;
    const auto gain = [&](std::size_t f) {
        return f < voiced.size() && voiced[f] ? 1.0 : unvoicedGain;
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Frame f is centred on f * step: glide between the two frames around the sample.
        const double at = static_cast<double>(i) / step;
        const auto f = static_cast<std::size_t>(at);
        const double part = at - static_cast<double>(f);
        samples[i] = static_cast<float>(samples[i] * ((1 - part) * gain(f) + part * gain(f + 1)));
    }
}

std::vector<HeardWord> VoiceGate::voicedWords(const std::vector<HeardWord>& heard,
                                              const std::vector<bool>& voiced) {
    std::vector<HeardWord> out;
    for (const auto& word : heard) {
        const auto first = static_cast<std::size_t>(std::max(0.0, word.start.value()) / hop);
        const auto last = static_cast<std::size_t>(std::max(0.0, word.end.value()) / hop);
        std::size_t count = 0, on = 0;
        for (std::size_t f = first; f <= last; ++f, ++count)
            if (f < voiced.size() && voiced[f]) ++on;
        if (static_cast<double>(on) >= voicedShare * static_cast<double>(count))
            out.push_back(word);
    }
    return out;
}

}  // namespace cadrillo
