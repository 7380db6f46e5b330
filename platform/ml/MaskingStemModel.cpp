#include "platform/ml/MaskingStemModel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/analysis/NoteFinderWindows.h"
#include "core/analysis/NoteFrames.h"
#include "core/analysis/NoteModelFrames.h"
#include "platform/ml/Resampling.h"

namespace cadrillo {

namespace {

constexpr std::int64_t bins = StemModelRunner::bins;
constexpr std::int64_t frames = StemModelRunner::frames;
constexpr std::int64_t plane = bins * frames;
constexpr double sampleRate = 44100;
constexpr double binHz = sampleRate / 4096;
constexpr double hop = 1024;
// Half the span of one spectrogram frame; the note frames within it count for it.
constexpr double frameReach = 0.023;

// The median of each window of `size` values along `count` values spaced `stride` apart,
// the window shortened at the ends.
void medians(const float* in, float* out, std::int64_t count, std::int64_t stride,
             std::int64_t size, std::vector<float>& scratch) {
    const std::int64_t half = size / 2;
    for (std::int64_t i = 0; i < count; ++i) {
        const auto lo = std::max<std::int64_t>(0, i - half);
        const auto hi = std::min(count, i + half + 1);
        scratch.clear();
        for (auto k = lo; k < hi; ++k)
            scratch.push_back(in[k * stride]);
        const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
        std::nth_element(scratch.begin(), middle, scratch.end());
        out[i * stride] = *middle;
    }
}

// The percussive share of every bin of one channel: soft masks from the medians across
// frames (harmonic) and across bins (percussive). A spoken or sung voice glides within a
// frame and stops and starts from syllable to syllable, so both medians call it
// percussive; where the note model follows a pitch, the bin's own level counts as
// harmonic as well, in the measure of how surely that pitch is heard.
std::vector<float> percussiveShare(std::span<const float> real, std::span<const float> imag,
                                   const std::vector<float>& pitched) {
    std::vector<float> magnitude(static_cast<std::size_t>(plane));
    for (std::size_t i = 0; i < magnitude.size(); ++i)
        magnitude[i] = std::hypot(real[i], imag[i]);
    std::vector<float> harmonic(magnitude.size()), percussive(magnitude.size());
    std::vector<float> scratch;
    for (std::int64_t b = 0; b < bins; ++b)
        medians(magnitude.data() + b * frames, harmonic.data() + b * frames, frames, 1,
                MaskingStemModel::medianFrames, scratch);
    for (std::int64_t t = 0; t < frames; ++t)
        medians(magnitude.data() + t, percussive.data() + t, bins, frames,
                MaskingStemModel::medianBins, scratch);
    std::vector<float> share(magnitude.size(), 0.0f);
    for (std::size_t i = 0; i < share.size(); ++i) {
        const float held =
            std::max(harmonic[i], MaskingStemModel::pitchedWeight * pitched[i] * magnitude[i]);
        const float h = held * held, p = percussive[i] * percussive[i];
        if (h + p > 0) share[i] = p / (h + p);
    }
    return share;
}

double frequency(std::int64_t midi) {
    return 440.0 * std::pow(2.0, (static_cast<double>(midi) - 69) / 12);
}

// Per spectrogram frame, the bins that belong to the bass: none without a bass note.
std::vector<std::vector<bool>> bassBins(const NoteFrames& notes) {
    std::vector<std::vector<bool>> out(static_cast<std::size_t>(frames));
    for (std::int64_t t = 0; t < frames; ++t) {
        const double centre = (static_cast<double>(t) * hop + hop / 2) / sampleRate;
        const auto first = NoteFinderWindows::frame(Seconds(centre - frameReach));
        const auto last =
            std::min(NoteFinderWindows::frame(Seconds(centre + frameReach)), notes.count - 1);
        std::vector<std::int64_t> heard;
        for (std::int64_t k = 0; k < NoteFrames::keys; ++k) {
            float most = 0;
            for (auto f = first; f <= last; ++f)
                most =
                    std::max(most, notes.notes[static_cast<std::size_t>(f * NoteFrames::keys + k)]);
            if (most >= MaskingStemModel::heardActivation) heard.push_back(21 + k);
        }
        if (heard.empty() || heard.front() > MaskingStemModel::highestBassNote) continue;
        auto& bass = out[static_cast<std::size_t>(t)];
        bass.assign(static_cast<std::size_t>(bins), false);
        // Below the lowest other note, where no other note's partials reach.
        const double ceiling = heard.size() > 1 ? frequency(heard[1]) : sampleRate / 2;
        for (std::int64_t b = 0; b < bins && (static_cast<double>(b) + 2) * binHz < ceiling; ++b)
            bass[static_cast<std::size_t>(b)] = true;
        const double root = frequency(heard.front());
        for (int k = 1; k <= MaskingStemModel::bassPartials; ++k) {
            const double centreBin = k * root / binHz;
            const double reach = std::max(2.0, centreBin * 0.03);
            const auto lo = std::max<std::int64_t>(0, std::llround(std::ceil(centreBin - reach)));
            const auto hi =
                std::min<std::int64_t>(bins - 1, std::llround(std::floor(centreBin + reach)));
            for (auto b = lo; b <= hi; ++b)
                bass[static_cast<std::size_t>(b)] = true;
        }
    }
    return out;
}

// Per bin of every spectrogram frame, how surely a pitched sound lies there: the salience
// of the strongest pitch of the note model's contour with a partial in the bin. The low
// bins are left out: there a snare's or a kick's body would pass for a pitch.
std::vector<float> pitchedBins(const std::vector<float>& contours, std::int64_t count) {
    constexpr std::int64_t contourBins = NoteModelFrames::contourBins;
    std::vector<float> out(static_cast<std::size_t>(plane), 0.0f);
    if (count <= 0 || static_cast<std::int64_t>(contours.size()) < count * contourBins) return out;
    const auto lowest = static_cast<std::int64_t>(MaskingStemModel::pitchedFloor / binHz);
    std::vector<float> most(static_cast<std::size_t>(contourBins));
    for (std::int64_t t = 0; t < frames; ++t) {
        const double centre = (static_cast<double>(t) * hop + hop / 2) / sampleRate;
        const auto first = NoteFinderWindows::frame(Seconds(centre - frameReach));
        const auto last =
            std::min(NoteFinderWindows::frame(Seconds(centre + frameReach)), count - 1);
        std::fill(most.begin(), most.end(), 0.0f);
        for (auto f = first; f <= last; ++f)
            for (std::int64_t j = 0; j < contourBins; ++j)
                most[static_cast<std::size_t>(j)] =
                    std::max(most[static_cast<std::size_t>(j)],
                             contours[static_cast<std::size_t>(f * contourBins + j)]);
        for (std::int64_t j = 1; j + 1 < contourBins; ++j) {
            const float v = most[static_cast<std::size_t>(j)];
            if (v < MaskingStemModel::pitchedSalience ||
                v < most[static_cast<std::size_t>(j - 1)] ||
                v < most[static_cast<std::size_t>(j + 1)])
                continue;
            // Three contour bins a semitone from A0.
            const double f0 = 27.5 * std::pow(2.0, static_cast<double>(j) / 36);
            for (int k = 1; k <= MaskingStemModel::pitchedPartials &&
                            k * f0 < MaskingStemModel::pitchedCeiling;
                 ++k) {
                const double centreBin = k * f0 / binHz;
                const double reach = std::max(2.0, centreBin * MaskingStemModel::pitchedReach);
                const auto lo =
                    std::max<std::int64_t>(lowest, std::llround(std::ceil(centreBin - reach)));
                const auto hi =
                    std::min<std::int64_t>(bins - 1, std::llround(std::floor(centreBin + reach)));
                for (auto b = lo; b <= hi; ++b) {
                    auto& w = out[static_cast<std::size_t>(b * frames + t)];
                    w = std::max(w, v);
                }
            }
        }
    }
    return out;
}

}  // namespace

MaskingStemModel::MaskingStemModel(std::unique_ptr<NoteModelRunner> notes)
    : notes_(std::move(notes)) {}

StemModelOutput MaskingStemModel::run(std::span<const float> spectrogram,
                                      std::span<const float> wave) {
    if (static_cast<std::int64_t>(spectrogram.size()) != planes * plane ||
        static_cast<std::int64_t>(wave.size()) != 2 * segment)
        throw std::invalid_argument("the stem model takes one segment of two channels");

    // What the note model hears in the mix of both channels.
    std::vector<std::vector<float>> mono(1, std::vector<float>(static_cast<std::size_t>(segment)));
    float peak = 0;
    for (std::int64_t i = 0; i < segment; ++i) {
        const float v = 0.5f * (wave[static_cast<std::size_t>(i)] +
                                wave[static_cast<std::size_t>(segment + i)]);
        mono[0][static_cast<std::size_t>(i)] = v;
        peak = std::max(peak, std::fabs(v));
    }
    if (peak > 0)
        for (auto& v : mono[0])
            v *= 0.5f / peak;
    const auto low = Resampling::convert(mono, sampleRate, NoteFinderWindows::sampleRate, 1);
    const auto heard = NoteModelFrames::transcribe(low[0], *notes_);
    const auto bass =
        heard.frames.count > 0 ? bassBins(heard.frames) : std::vector<std::vector<bool>>(frames);

    const auto pitched = pitchedBins(heard.contours, heard.frames.count);

    StemModelOutput out;
    out.spectrogram.assign(static_cast<std::size_t>(sources * planes * plane), 0.0f);
    out.wave.assign(static_cast<std::size_t>(sources * 2 * segment), 0.0f);
    constexpr std::int64_t drums = 0, bassSource = 1, other = 2;
    for (std::int64_t c = 0; c < 2; ++c) {
        const auto real = spectrogram.subspan(static_cast<std::size_t>(2 * c * plane),
                                              static_cast<std::size_t>(plane));
        const auto imag = spectrogram.subspan(static_cast<std::size_t>((2 * c + 1) * plane),
                                              static_cast<std::size_t>(plane));
        const auto percussive = percussiveShare(real, imag, pitched);
        for (std::int64_t b = 0; b < bins; ++b) {
            for (std::int64_t t = 0; t < frames; ++t) {
                const auto i = static_cast<std::size_t>(b * frames + t);
                const auto& frameBass = bass[static_cast<std::size_t>(t)];
                const float p = percussive[i];
                const float toBass =
                    !frameBass.empty() && frameBass[static_cast<std::size_t>(b)] ? 1 - p : 0.0f;
                const float toOther = 1 - p - toBass;
                const float shares[3] = {p, toBass, toOther};
                const std::int64_t targets[3] = {drums, bassSource, other};
                for (int s = 0; s < 3; ++s) {
                    const auto base = targets[s] * planes * plane;
                    out.spectrogram[static_cast<std::size_t>(base + 2 * c * plane) + i] =
                        shares[s] * real[i];
                    out.spectrogram[static_cast<std::size_t>(base + (2 * c + 1) * plane) + i] =
                        shares[s] * imag[i];
                }
            }
        }
    }
    return out;
}

}  // namespace cadrillo
