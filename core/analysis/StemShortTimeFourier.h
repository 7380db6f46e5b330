#pragma once

// The short-time spectrum the stem model takes beside a segment (frames of 4,096 samples
// every 1,024, periodic Hann window, reflection padding, 2,048 bins, orthonormal scale)
// and its inverse with window-square normalisation, on FFTW complex transforms. Made
// once; several threads may use it at once.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace cadrillo {

class StemSpectrogram {
  public:
    static constexpr std::int64_t n = 4096;
    static constexpr std::int64_t hop = 1024;
    static constexpr std::int64_t bins = 2048;

    struct Spectrum {
        std::vector<float> real;  // bin b of frame f at b x frames + f
        std::vector<float> imag;
        std::int64_t frames = 0;
    };

    // Throws std::system_error when FFTW cannot plan a transform.
    StemSpectrogram();
    ~StemSpectrogram();
    StemSpectrogram(const StemSpectrogram&) = delete;
    StemSpectrogram& operator=(const StemSpectrogram&) = delete;

    const std::vector<float>& window() const { return window_; }
    const std::vector<float>& windowSquared() const { return windowSquared_; }

    // ceil(L / 1024) frames of L samples; L must be at least 2,560 (std::invalid_argument).
    Spectrum forward(std::span<const float> samples) const;
    // The same into lists of exactly 2,048 x frames values each (std::invalid_argument).
    void forward(std::span<const float> samples, std::span<float> real,
                 std::span<float> imag) const;
    // The frames of L samples: ceil(L / 1024), L at least 2,560 (std::invalid_argument).
    static std::int64_t framesOf(std::int64_t length);
    // `length` samples back from `frames` frames; the lists hold 2,048 x frames values and
    // length is at most frames x 1024 + 3,584 (std::invalid_argument).
    std::vector<float> inverse(std::span<const float> real, std::span<const float> imag,
                               std::int64_t frames, std::int64_t length) const;

    struct Plans;

  private:
    std::vector<float> window_;
    std::vector<float> windowSquared_;
    Plans* plans_;
};

}  // namespace cadrillo
