/*
 * Computes the magnitudes of a real frame's spectrum in two ways with the same scaling and layout.
 * RealSpectrum runs an FFTW plan on buffers it owns, while PortableSpectrum sums the transform
 * directly from sine and cosine tables. Both give count / 2 values, each twice the size of the
 * transform's bin, and both work in member buffers, so one object serves one thread at a time.
 */
#include "core/analysis/RealFourier.h"

#include <fftw3.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/analysis/FFTWPlanning.h"

namespace cadrillo {

namespace {

bool isPowerOfTwo(std::size_t n) {
    return n >= 2 && (n & (n - 1)) == 0;
}

void requireFrameSizes(std::size_t count, std::span<const float> frame, std::span<float> output) {
    if (frame.size() != count || output.size() != count / 2)
        throw std::invalid_argument("spectrum frame or output of the wrong size");
}

}  // namespace

RealSpectrum::RealSpectrum(std::size_t count) : count_(count) {
    if (!isPowerOfTwo(count)) throw std::invalid_argument("spectrum size must be a power of two");
    // FFTW's planner shares global state between threads, so making and destroying plans takes
    // this lock; fftwf_execute needs none.
    std::lock_guard lock(fftwPlanningMutex());
    input_ = fftwf_alloc_real(count);
    spectrum_ = reinterpret_cast<float*>(fftwf_alloc_complex(count / 2 + 1));
    if (!input_ || !spectrum_) {
        // The destructor does not run when a constructor throws, so each failure here frees the
        // buffers itself.
        fftwf_free(input_);
        fftwf_free(spectrum_);
        throw std::bad_alloc();
    }
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(count), input_,
                                  reinterpret_cast<fftwf_complex*>(spectrum_), FFTW_ESTIMATE);
    if (!plan_) {
        fftwf_free(input_);
        fftwf_free(spectrum_);
        throw std::runtime_error("FFTW refused a plan");
    }
}

RealSpectrum::~RealSpectrum() {
    std::lock_guard lock(fftwPlanningMutex());
    fftwf_destroy_plan(plan_);
    fftwf_free(input_);
    fftwf_free(spectrum_);
}

void RealSpectrum::magnitudes(std::span<const float> frame, std::span<float> output) {
    requireFrameSizes(count_, frame, output);
    // The plan is bound to the buffers it was made with, so the frame has to be copied into
    // input_.
    std::copy(frame.begin(), frame.end(), input_);
    fftwf_execute(plan_);
    const std::size_t half = count_ / 2;
    // Bin 0 carries DC and Nyquist together, both real.
    output[0] = std::hypot(2 * spectrum_[0], 2 * spectrum_[2 * half]);
    // Real and imaginary parts alternate in spectrum_. A cosine of amplitude 1 lying exactly on a
    // bin comes out as count, such as 8 for a frame of 8.
    for (std::size_t k = 1; k < half; ++k) {
        float re = spectrum_[2 * k];
        float im = spectrum_[2 * k + 1];
        output[k] = 2 * std::sqrt(re * re + im * im);
    }
}

PortableSpectrum::PortableSpectrum(std::size_t count)
    : count_(count), cosTable_(count), sinTable_(count), re_(count / 2 + 1), im_(count / 2 + 1) {
    if (!isPowerOfTwo(count)) throw std::invalid_argument("spectrum size must be a power of two");
    for (std::size_t i = 0; i < count; ++i) {
        double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
        cosTable_[i] = std::cos(angle);
        sinTable_[i] = std::sin(angle);
    }
}

// Takes time in proportion to the square of the size: a frame of 1024 needs 513 x 1024 steps.
void PortableSpectrum::magnitudes(std::span<const float> frame, std::span<float> output) {
    requireFrameSizes(count_, frame, output);
    const std::size_t half = count_ / 2;
    for (std::size_t k = 0; k <= half; ++k) {
        double re = 0, im = 0;
        for (std::size_t n = 0; n < count_; ++n) {
            // The angle repeats after count steps, so one turn in the tables is enough: for a size
            // of 8, k = 3 and n = 5 give 15, which reads entry 7.
            std::size_t index = (k * n) % count_;
            re += frame[n] * cosTable_[index];
            im -= frame[n] * sinTable_[index];
        }
        re_[k] = re;
        im_[k] = im;
    }
    // Bin 0 joins DC and Nyquist as in RealSpectrum, which is why the loop above runs up to and
    // including half.
    output[0] = static_cast<float>(std::hypot(2 * re_[0], 2 * re_[half]));
    for (std::size_t k = 1; k < half; ++k)
        output[k] = static_cast<float>(2 * std::hypot(re_[k], im_[k]));
}

}  // namespace cadrillo
