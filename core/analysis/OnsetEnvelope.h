#pragma once

// A spectral-flux onset envelope at about 200 frames a second: large where new energy
// enters the spectrum, near zero in steady sound. Samples go in in blocks of any size;
// every `hop` samples the latest 1024 are analysed. Frame k of the envelope stands for
// k / framesPerSecond() seconds. Narrower bands come from the same spectra (addBand), each
// exactly the envelope of its own cut-off fed the same audio.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/RealFourier.h"

namespace cadrillo {

struct TempoEstimate;

class OnsetEnvelope {
  public:
    static constexpr std::size_t fftSize = 1024;
    static constexpr std::size_t binCount = fftSize / 2;
    static constexpr double frameRate = 200;

    // The cut-off in Hz limits the bins summed; none sums the full band.
    explicit OnsetEnvelope(double sampleRate, std::optional<double> cutoff = std::nullopt);

    // A band up to a lower cut-off, summed from this envelope's spectra: its number for
    // envelope(band). Bands are added before the first sample; a cut-off above this
    // envelope's own counts as this envelope's.
    std::size_t addBand(double cutoff);

    // A sample that is not finite (a damaged float file) counts as silence.
    void feed(std::span<const float> samples);

    // The finished envelope: each frame's flux minus its local mean over ±0.1 s, floored
    // at 0. Does not change the object.
    std::vector<float> envelope() const;
    // The same for an added band.
    std::vector<float> envelope(std::size_t band) const;
    double framesPerSecond() const { return sampleRate_ / static_cast<double>(hop_); }
    // The tempo of the envelope so far.
    TempoEstimate tempo() const;

    double sampleRate() const { return sampleRate_; }
    std::int64_t hop() const { return hop_; }
    std::size_t topBin() const { return topBin_; }
    const std::vector<float>& flux() const { return flux_; }

  private:
    void processFrame();
    std::size_t binsBelow(double cutoff) const;
    std::vector<float> smoothed(const std::vector<float>& flux) const;

    struct Band {
        std::size_t top;
        std::vector<float> flux;
    };

    double sampleRate_;
    std::int64_t hop_;
    RealSpectrum spectrum_{fftSize};
    std::array<float, fftSize> window_{};
    std::array<float, fftSize> ring_{};
    std::size_t ringIndex_ = 0;
    std::int64_t sinceHop_ = 0;
    std::array<float, fftSize> frame_{};
    std::array<float, binCount> magnitudes_{};
    std::array<float, binCount> previous_{};
    bool hasPrevious_ = false;
    std::vector<float> flux_;
    std::size_t topBin_;
    std::vector<Band> bands_;
    std::vector<std::size_t> bandsByTop_;  // bands_ in rising order of their tops
};

// The periodic Hann window of n points with peak 1: w[i] = 0.5 (1 - cos(2 pi i / n)).
void fillHannWindow(std::span<float> window);

}  // namespace cadrillo
