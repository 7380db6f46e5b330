#pragma once

// The Fourier magnitudes of real frames for the analysers: the FFTW transform they run, and
// a slow portable one in double precision that tests check it against.

#include <cstddef>
#include <span>
#include <vector>

struct fftwf_plan_s;

namespace cadrillo {

// Magnitude spectra of frames of N real samples, scaled as a split-complex radix-2 real
// transform packs them: out[k] = 2|X[k]| for k = 1...N/2-1, and out[0] =
// hypot(2 X[0], 2 X[N/2]) (DC and Nyquist share bin 0). The plan and its buffers are
// made once; magnitudes() allocates nothing. One owner, one thread at a time.
class RealSpectrum {
  public:
    // N a power of two, at least 2; anything else is a caller's mistake
    // (std::invalid_argument).
    explicit RealSpectrum(std::size_t count);
    ~RealSpectrum();
    RealSpectrum(const RealSpectrum&) = delete;
    RealSpectrum& operator=(const RealSpectrum&) = delete;

    std::size_t count() const { return count_; }

    // frame: N samples, already windowed. output: N/2 values, overwritten in full.
    void magnitudes(std::span<const float> frame, std::span<float> output);

  private:
    std::size_t count_;
    float* input_ = nullptr;
    float* spectrum_ = nullptr;  // N/2 + 1 interleaved complex values
    fftwf_plan_s* plan_ = nullptr;
};

// The same magnitudes from tables of its own in double precision, without FFTW: the
// reference the fast one is checked against.
class PortableSpectrum {
  public:
    explicit PortableSpectrum(std::size_t count);

    std::size_t count() const { return count_; }
    void magnitudes(std::span<const float> frame, std::span<float> output);

  private:
    std::size_t count_;
    std::vector<double> cosTable_;
    std::vector<double> sinTable_;
    std::vector<double> re_;
    std::vector<double> im_;
};

}  // namespace cadrillo
