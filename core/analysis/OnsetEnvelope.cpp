/*
 * Turns a stream of samples into a curve that rises at note onsets. feed keeps the latest samples
 * in a ring and calls processFrame once per hop, which adds one flux value to the full band and to
 * each added band. envelope and tempo work from the stored flux, so they can be asked for at any
 * time between feeds.
 */
#include "core/analysis/OnsetEnvelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/analysis/TempoDetector.h"

namespace cadrillo {

void fillHannWindow(std::span<float> window) {
    const double n = static_cast<double>(window.size());
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] = static_cast<float>(
            0.5 * (1 - std::cos(2 * std::numbers::pi * static_cast<double>(i) / n)));
}

OnsetEnvelope::OnsetEnvelope(double sampleRate, std::optional<double> cutoff)
    : sampleRate_(sampleRate),
      hop_(std::max<std::int64_t>(1, std::llround(sampleRate / frameRate))),
      topBin_(binCount) {
    if (cutoff) topBin_ = binsBelow(*cutoff);
    fillHannWindow(window_);
}

// The result is an exclusive upper bin. At 48,000 Hz a bin is 46.875 Hz wide, so a cut-off of 200
// Hz gives 5 and bins 1 to 4 are summed. The lower limit of 2 leaves at least bin 1.
std::size_t OnsetEnvelope::binsBelow(double cutoff) const {
    double bin = std::trunc(cutoff / (sampleRate_ / static_cast<double>(fftSize))) + 1;
    return static_cast<std::size_t>(std::clamp(bin, 2.0, static_cast<double>(binCount)));
}

std::size_t OnsetEnvelope::addBand(double cutoff) {
    bands_.push_back({std::min(binsBelow(cutoff), topBin_), {}});
    const std::size_t added = bands_.size() - 1;
    // The sorted list holds indices into bands_, so the numbers already handed out stay valid as
    // bands are added.
    bandsByTop_.insert(std::upper_bound(bandsByTop_.begin(), bandsByTop_.end(), added,
                                        [&](std::size_t a, std::size_t b) {
                                            return bands_[a].top < bands_[b].top;
                                        }),
                       added);
    return added;
}

void OnsetEnvelope::feed(std::span<const float> samples) {
    for (float s : samples) {
        // One value that is not finite would spread to all bins of every frame whose 1024 samples
        // include it.
        ring_[ringIndex_] = std::isfinite(s) ? s : 0.0f;
        ringIndex_ = (ringIndex_ + 1) % fftSize;
        if (++sinceHop_ == hop_) {
            sinceHop_ = 0;
            processFrame();
        }
    }
}

void OnsetEnvelope::processFrame() {
    // Oldest sample first: the ring from the write position on, then its start.
    const std::size_t older = fftSize - ringIndex_;
    for (std::size_t i = 0; i < older; ++i)
        frame_[i] = ring_[ringIndex_ + i] * window_[i];
    for (std::size_t i = older; i < fftSize; ++i)
        frame_[i] = ring_[i - older] * window_[i];
    spectrum_.magnitudes(frame_, magnitudes_);
    float sum = 0;
    // Bin 0 is left out. j carries on from band to band, so each bin is compared with its previous
    // value once, before that value is overwritten.
    std::size_t j = 1;
    const auto sumBelow = [&](std::size_t top) {
        for (; j < top; ++j) {
            float h = std::log(magnitudes_[j] + 1.0f);
            // The first frame has nothing to compare with; its flux stays 0 and it only fills
            // previous_.
            if (hasPrevious_) sum += std::max(0.0f, h - previous_[j]);
            previous_[j] = h;
        }
    };
    // A band's sum is this one's up to its top: the same terms in the same order.
    for (std::size_t band : bandsByTop_) {
        sumBelow(bands_[band].top);
        bands_[band].flux.push_back(sum);
    }
    sumBelow(topBin_);
    hasPrevious_ = true;
    flux_.push_back(sum);
}

std::vector<float> OnsetEnvelope::envelope() const {
    return smoothed(flux_);
}

std::vector<float> OnsetEnvelope::envelope(std::size_t band) const {
    return smoothed(bands_.at(band).flux);
}

std::vector<float> OnsetEnvelope::smoothed(const std::vector<float>& flux) const {
    const auto n = flux.size();
    std::vector<float> out(n);
    if (n == 0) return out;
    auto w = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::trunc(sampleRate_ / static_cast<double>(hop_) * 0.1)));
    // Running sums give each local mean from one subtraction, however wide the window.
    std::vector<float> prefix(n + 1, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + flux[i];
    for (std::size_t i = 0; i < n; ++i) {
        // At 200 frames a second w is 20, so the mean spans 41 frames; at the ends it spans fewer
        // and is divided by the number really there, 21 for the first frame of a long envelope.
        std::size_t lo = i > w ? i - w : 0;
        std::size_t hi = std::min(n, i + w + 1);
        float mean = (prefix[hi] - prefix[lo]) / static_cast<float>(hi - lo);
        float value = flux[i] - mean;
        out[i] = value > 0 ? value : 0.0f;
    }
    return out;
}

TempoEstimate OnsetEnvelope::tempo() const {
    return TempoDetector::estimate(envelope(), framesPerSecond());
}

}  // namespace cadrillo
