/*
 * Turns a stream of samples into three parallel lists of chroma frames. The constructor assigns
 * the FFT bins to pitch classes once; feed() queues samples and cuts overlapping frames from the
 * queue; makeFrame() windows each frame, takes its spectrum and sums the bins through those
 * tables.
 */
#include "core/analysis/ChromaBuilder.h"

#include <cmath>

#include "core/analysis/OnsetEnvelope.h"

namespace cadrillo {

namespace {

// The frame's sums scaled to add up to 1, unless it is silent.
ChromaFrame normalised(ChromaFrame sums) {
    float total = 0;
    for (float v : sums)
        total += v;
    if (total > 1e-9f)
        for (float& v : sums)
            v /= total;
    return sums;
}

}  // namespace

ChromaBuilder::ChromaBuilder(double sampleRate) : sampleRate_(sampleRate) {
    fillHannWindow(window_);
    for (std::size_t i = 0; i < pitchClass_.size(); ++i) {
        const double f = sampleRate * static_cast<double>(i) / static_cast<double>(fftSize);
        int pitchClass = -1;
        if (f > 0) {
            // With 440 Hz as note 69, 440 Hz gives 69 % 12 = 9, which is A counted from C = 0. Bin
            // 0 stays out because log2(0) is minus infinity.
            auto note = static_cast<int>(std::round(12 * std::log2(f / 440))) + 69;
            pitchClass = ((note % 12) + 12) % 12;
        }
        pitchClass_[i] = f >= 55 && f <= 5000 ? pitchClass : -1;
        bassClass_[i] = f >= 30 && f <= 250 ? pitchClass : -1;
        chordClass_[i] = f > 250 && f <= 5000 ? pitchClass : -1;
    }
    pending_.reserve(2 * fftSize);
}

void ChromaBuilder::feed(std::span<const float> samples) {
    for (float s : samples)
        pending_.push_back(std::isfinite(s) ? s : 0.0f);
    std::size_t offset = 0;
    // Feeding 10000 samples into an empty queue makes frames at 0, 2048 and 4096; the 3856 samples
    // from 6144 on wait for the next call, so the block sizes do not change the frames.
    while (pending_.size() >= offset + fftSize) {
        makeFrame(pending_.data() + offset);
        offset += hop;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void ChromaBuilder::makeFrame(const float* samples) {
    for (std::size_t i = 0; i < fftSize; ++i)
        windowed_[i] = samples[i] * window_[i];
    spectrum_.magnitudes(windowed_, magnitudes_);
    ChromaFrame sums{}, bass{}, chords{};
    for (std::size_t i = 1; i < magnitudes_.size(); ++i) {
        const float m = magnitudes_[i];
        if (const int c = pitchClass_[i]; c >= 0) sums[static_cast<std::size_t>(c)] += m * m;
        if (const int c = bassClass_[i]; c >= 0) bass[static_cast<std::size_t>(c)] += m * m;
        if (const int c = chordClass_[i]; c >= 0) chords[static_cast<std::size_t>(c)] += m;
    }
    frames_.push_back(normalised(sums));
    bassFrames_.push_back(normalised(bass));
    chordFrames_.push_back(normalised(chords));
}

}  // namespace cadrillo
