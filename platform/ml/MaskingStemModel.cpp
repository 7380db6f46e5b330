#include "platform/ml/MaskingStemModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/analysis/NoteFinderWindows.h"
#include "core/analysis/NoteFrames.h"
#include "core/analysis/NoteModelFrames.h"
#include "core/library/Parallel.h"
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
// The widest median filter: half its size.
constexpr std::int64_t maxMedianHalf = 8;
static_assert(MaskingStemModel::medianFrames / 2 <= maxMedianHalf &&
              MaskingStemModel::medianBins / 2 <= maxMedianHalf);
// The pieces each channel's filters and masks are cut into to share the cores.
constexpr std::int64_t pieces = 8;

// The median of each window of `size` values along `count` values spaced `stride` apart,
// the window shortened at the ends: the window is kept sorted as it slides, the upper of
// the two middle values taken for an even count.
void medians(const float* in, float* out, std::int64_t count, std::int64_t stride,
             std::int64_t size) {
    const std::int64_t half = size / 2;
    std::array<float, 2 * maxMedianHalf + 1> window{};
    const auto first = window.begin();
    std::ptrdiff_t held = 0;
    std::int64_t lo = 0, hi = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        for (const auto start = std::max<std::int64_t>(0, i - half); lo < start; ++lo, --held) {
            const auto at = std::lower_bound(first, first + held, in[lo * stride]);
            std::copy(at + 1, first + held, at);
        }
        for (const auto end = std::min(count, i + half + 1); hi < end; ++hi, ++held) {
            const float v = in[hi * stride];
            const auto at = std::upper_bound(first, first + held, v);
            std::copy_backward(at, first + held, first + held + 1);
            *at = v;
        }
        out[i * stride] = window[static_cast<std::size_t>(held / 2)];
    }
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
        for (int k = 1; k <= MaskingStemModel::bassPartials &&
                        k * root <= MaskingStemModel::bassPartialCeiling;
             ++k) {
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

MaskingStemModel::MaskingStemModel(std::unique_ptr<NoteModelRunner> notes) {
    notes_.push_back(std::move(notes));
}

MaskingStemModel::MaskingStemModel(std::vector<std::unique_ptr<NoteModelRunner>> notes)
    : notes_(std::move(notes)) {
    if (notes_.empty()) throw std::invalid_argument("the stem model needs a note model");
}

StemModelOutput MaskingStemModel::run(std::span<const float> spectrogram,
                                      std::span<const float> wave) {
    StemModelOutput out;
    runInto(spectrogram, wave, out);
    return out;
}

void MaskingStemModel::runInto(std::span<const float> spectrogram, std::span<const float> wave,
                               StemModelOutput& out) {
    if (static_cast<std::int64_t>(spectrogram.size()) != planes * plane ||
        static_cast<std::int64_t>(wave.size()) != 2 * segment)
        throw std::invalid_argument("the stem model takes one segment of two channels");
    const auto channel = [&](std::int64_t c, std::int64_t part) {
        return spectrogram.subspan(static_cast<std::size_t>((2 * c + part) * plane),
                                   static_cast<std::size_t>(plane));
    };

    // The note model's input, each channel's magnitudes and the answer's room, side by side.
    std::vector<float> low;
    auto& magnitude = magnitude_;
    auto& harmonic = harmonic_;
    auto& percussive = percussive_;
    const auto spectrumValues = static_cast<std::size_t>(sources * planes * plane);
    const auto waveValues = static_cast<std::size_t>(sources * 2 * segment);
    // An answer of the right size is reused: every value is written below.
    const bool fresh = out.spectrogram.size() != spectrumValues || out.wave.size() != waveValues;
    Parallel::forEachOnCores(5, [&](std::size_t job) {
        if (job == 0) {
            // What the note model hears in the mix of both channels.
            std::vector<std::vector<float>> mono(
                1, std::vector<float>(static_cast<std::size_t>(segment)));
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
            low = std::move(
                Resampling::convert(mono, sampleRate, NoteFinderWindows::sampleRate, 1)[0]);
        } else if (job <= 2) {
            const auto c = static_cast<std::int64_t>(job - 1);
            const auto real = channel(c, 0), imag = channel(c, 1);
            auto& m = magnitude[job - 1];
            m.resize(static_cast<std::size_t>(plane));
            for (std::size_t i = 0; i < m.size(); ++i)
                m[i] = std::hypot(real[i], imag[i]);
            harmonic[job - 1].resize(m.size());
            percussive[job - 1].resize(m.size());
        } else if (job == 3) {
            if (fresh) out.spectrogram.assign(spectrumValues, 0.0f);
        } else {
            if (fresh) out.wave.assign(waveValues, 0.0f);
        }
    });

    std::vector<NoteModelRunner*> runners;
    for (const auto& n : notes_)
        runners.push_back(n.get());
    const auto heard = NoteModelFrames::transcribe(low, runners);

    // The notes' bins, and the median filters of each channel in pieces: across frames
    // (harmonic) a piece of the bins, across bins (percussive) a piece of the frames.
    std::vector<std::vector<bool>> bass;
    std::vector<float> pitched;
    Parallel::forEachOnCores(2 + 2 * 2 * pieces, [&](std::size_t job) {
        if (job == 0) {
            bass = heard.frames.count > 0 ? bassBins(heard.frames)
                                          : std::vector<std::vector<bool>>(frames);
            return;
        }
        if (job == 1) {
            pitched = pitchedBins(heard.contours, heard.frames.count);
            return;
        }
        const auto k = static_cast<std::int64_t>(job - 2);
        const auto c = static_cast<std::size_t>(k / (2 * pieces));
        const bool acrossFrames = (k / pieces) % 2 == 0;
        const auto piece = k % pieces;
        const auto* m = magnitude[c].data();
        if (acrossFrames) {
            for (auto b = bins * piece / pieces; b < bins * (piece + 1) / pieces; ++b)
                medians(m + b * frames, harmonic[c].data() + b * frames, frames, 1, medianFrames);
        } else {
            for (auto t = frames * piece / pieces; t < frames * (piece + 1) / pieces; ++t)
                medians(m + t, percussive[c].data() + t, bins, frames, medianBins);
        }
    });

    // The masks: the percussive share of every bin by soft masks from the medians. A
    // spoken or sung voice glides within a frame and stops and starts from syllable to
    // syllable, so both medians call it percussive; where the note model follows a pitch,
    // the bin's own level counts as harmonic as well, in the measure of how surely that
    // pitch is heard.
    constexpr std::int64_t drums = 0, bassSource = 1, other = 2;
    Parallel::forEachOnCores(2 * pieces, [&](std::size_t job) {
        const auto c = static_cast<std::int64_t>(job) / pieces;
        const auto piece = static_cast<std::int64_t>(job) % pieces;
        const auto real = channel(c, 0), imag = channel(c, 1);
        const auto& m = magnitude[static_cast<std::size_t>(c)];
        const auto& h = harmonic[static_cast<std::size_t>(c)];
        const auto& q = percussive[static_cast<std::size_t>(c)];
        for (auto b = bins * piece / pieces; b < bins * (piece + 1) / pieces; ++b) {
            for (std::int64_t t = 0; t < frames; ++t) {
                const auto i = static_cast<std::size_t>(b * frames + t);
                const float held = std::max(h[i], pitchedWeight * pitched[i] * m[i]);
                const float hh = held * held, pp = q[i] * q[i];
                const float p = hh + pp > 0 ? pp / (hh + pp) : 0.0f;
                const auto& frameBass = bass[static_cast<std::size_t>(t)];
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
        if (fresh) return;
        // The sources this model leaves empty, and the waveform, cleared of the last answer.
        const auto rows = static_cast<std::size_t>(bins * piece / pieces * frames);
        const auto rowsEnd = static_cast<std::size_t>(bins * (piece + 1) / pieces * frames);
        for (auto s = other + 1; s < sources; ++s)
            for (const auto part : {2 * c, 2 * c + 1}) {
                auto* values = out.spectrogram.data() + (s * planes + part) * plane;
                std::fill(values + rows, values + rowsEnd, 0.0f);
            }
        const auto jobs = static_cast<std::size_t>(2 * pieces);
        std::fill(out.wave.begin() + static_cast<std::ptrdiff_t>(waveValues * job / jobs),
                  out.wave.begin() + static_cast<std::ptrdiff_t>(waveValues * (job + 1) / jobs),
                  0.0f);
    });
}

}  // namespace cadrillo
