#pragma once

// Chroma frames, twelve pitch-class energies a hop, built from a stream of samples. The
// beat and downbeat finders read a take's harmony from them.

#include <array>
#include <span>
#include <vector>

#include "core/analysis/RealFourier.h"

namespace cadrillo {

// Twelve pitch-class energies, C first, normalised to sum 1 (or all 0 in silence).
using ChromaFrame = std::array<float, 12>;

// Chroma frames of a stream of mono samples: every 2048 samples, the power of a
// 4096-sample spectrum (55...5000 Hz) folded onto the twelve pitch classes. Frame k
// covers samples 2048 k ... 2048 k + 4095. From the same spectra, the bass's chroma (the
// power of 30...250 Hz) and the chords' (the magnitudes above 250 Hz up to 5000 Hz, so that
// the bass's overtones and the loudest note do not drown the others).
class ChromaBuilder {
  public:
    static constexpr std::size_t fftSize = 4096;
    static constexpr std::size_t hop = 2048;

    explicit ChromaBuilder(double sampleRate);

    // A sample that is not finite counts as silence.
    void feed(std::span<const float> samples);

    double framesPerSecond() const { return sampleRate_ / static_cast<double>(hop); }
    const std::vector<ChromaFrame>& frames() const { return frames_; }
    const std::vector<ChromaFrame>& bassFrames() const { return bassFrames_; }
    const std::vector<ChromaFrame>& chordFrames() const { return chordFrames_; }
    // The pitch class of each FFT bin, -1 outside the analysed range.
    const std::array<int, fftSize / 2>& pitchClasses() const { return pitchClass_; }

  private:
    void makeFrame(const float* samples);

    double sampleRate_;
    RealSpectrum spectrum_{fftSize};
    std::array<float, fftSize> window_{};
    std::array<int, fftSize / 2> pitchClass_{};
    std::array<int, fftSize / 2> bassClass_{};
    std::array<int, fftSize / 2> chordClass_{};
    std::vector<float> pending_;
    std::array<float, fftSize> windowed_{};
    std::array<float, fftSize / 2> magnitudes_{};
    std::vector<ChromaFrame> frames_, bassFrames_, chordFrames_;
};

}  // namespace cadrillo
