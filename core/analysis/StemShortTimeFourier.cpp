/*
 * Turns a real signal into windowed, overlapping FFT frames and rebuilds a signal from such frames
 * by overlap-add. Both directions share the window, the scale and one padded coordinate system, in
 * which signal sample 0 sits at 3584, so a change to the padding or frame offsets in one must be
 * matched in the other. The constructor makes the plans under the process's FFTW planning mutex;
 * after that the object is just read, and each call brings its own buffers.
 */
#include "core/analysis/StemShortTimeFourier.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

#include "core/analysis/FFTWPlanning.h"

namespace cadrillo {

struct StemSpectrogram::Plans {
    // Only to plan on: every call transforms its own buffers, which FFTW allocates with
    // the same alignment, so that several threads may use the plans at once.
    fftwf_complex* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace {

constexpr std::int64_t leftPad = 1536;  // the first reflection's left side
constexpr std::int64_t outerPad = 2048;
// FFTW scales neither direction. Applying 1/64 in forward and again in inverse gives 1/4096, which
// cancels the gain of n from a round trip.
constexpr float scale = 1.0f / 64.0f;  // 1 / sqrt(4096)

// Index i of a signal of n samples padded by reflection (no edge sample repeated); the
// padding never reaches beyond one reflection.
std::int64_t reflected(std::int64_t i, std::int64_t count) {
    // With 10 samples, index -1 reads 1 and index 10 reads 8.
    if (i < 0) return -i;
    if (i >= count) return 2 * (count - 1) - i;
    return i;
}

// A pair of transform buffers of one call.
struct Buffers {
    Buffers()
        : in(fftwf_alloc_complex(StemSpectrogram::n)),
          out(fftwf_alloc_complex(StemSpectrogram::n)) {
        // A constructor that throws gets no destructor call, so whichever buffer was obtained is
        // freed here; fftwf_free accepts null.
        if (!in || !out) {
            fftwf_free(in);
            fftwf_free(out);
            throw std::bad_alloc();
        }
    }
    ~Buffers() {
        fftwf_free(in);
        fftwf_free(out);
    }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;
    fftwf_complex* in;
    fftwf_complex* out;
};

// Destroying a plan touches FFTW's shared planner state, so it takes the same mutex as planning.
// The null checks let the constructor hand over a half-made set.
void release(StemSpectrogram::Plans* p) {
    if (!p) return;
    std::lock_guard lock(fftwPlanningMutex());
    if (p->forward) fftwf_destroy_plan(p->forward);
    if (p->inverse) fftwf_destroy_plan(p->inverse);
    fftwf_free(p->in);
    fftwf_free(p->out);
    delete p;
}

}  // namespace

StemSpectrogram::StemSpectrogram()
    : window_(static_cast<std::size_t>(n)),
      windowSquared_(static_cast<std::size_t>(n)),
      plans_(new Plans) {
    for (std::int64_t i = 0; i < n; ++i) {
        // In 32-bit arithmetic with the constant as written: the product first, then the
        // division.
        const float angle = static_cast<float>(i) * 6.283185f / 4096.0f;
        // Dividing by 4096 rather than 4095 makes the window periodic: it is 0 at i = 0, peaks at
        // 2048, and would reach 0 again one past its end.
        const float w = 0.5f - 0.5f * std::cos(angle);
        window_[static_cast<std::size_t>(i)] = w;
        windowSquared_[static_cast<std::size_t>(i)] = w * w;
    }
    {
        // FFTW's planner is not thread-safe, unlike the execution of finished plans.
        std::lock_guard lock(fftwPlanningMutex());
        plans_->in = fftwf_alloc_complex(static_cast<std::size_t>(n));
        plans_->out = fftwf_alloc_complex(static_cast<std::size_t>(n));
        if (plans_->in && plans_->out) {
            plans_->forward = fftwf_plan_dft_1d(static_cast<int>(n), plans_->in, plans_->out,
                                                FFTW_FORWARD, FFTW_ESTIMATE);
            plans_->inverse = fftwf_plan_dft_1d(static_cast<int>(n), plans_->in, plans_->out,
                                                FFTW_BACKWARD, FFTW_ESTIMATE);
        }
    }
    // release locks the planning mutex itself, which is why the block above ends first. The
    // destructor will not run after this throw, so the cleanup has to happen here.
    if (!plans_->forward || !plans_->inverse) {
        release(plans_);
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory),
                                "FFTW could not plan the stem spectrogram's transforms");
    }
}

StemSpectrogram::~StemSpectrogram() {
    release(plans_);
}

std::int64_t StemSpectrogram::framesOf(std::int64_t length) {
    // Rounding up adds at most 1,023 samples and the padding 1,536 more. Reflected at the end, the
    // farthest index lands no lower than length - 2560, so this minimum keeps it from going
    // negative.
    if (length < leftPad + hop)
        throw std::invalid_argument("a stem spectrogram needs at least 2,560 samples");
    return (length + hop - 1) / hop;
}

StemSpectrogram::Spectrum StemSpectrogram::forward(std::span<const float> samples) const {
    Spectrum out;
    out.frames = framesOf(static_cast<std::int64_t>(samples.size()));
    out.real.resize(static_cast<std::size_t>(bins * out.frames));
    out.imag.resize(out.real.size());
    forward(samples, out.real, out.imag);
    return out;
}

void StemSpectrogram::forward(std::span<const float> samples, std::span<float> real,
                              std::span<float> imag) const {
    const auto length = static_cast<std::int64_t>(samples.size());
    const auto frames = framesOf(length);
    if (real.size() != static_cast<std::size_t>(bins * frames) || imag.size() != real.size())
        throw std::invalid_argument("a stem spectrum that does not fit its samples");
    const auto rounded = frames * hop;
    // The first reflection: 1,536 samples on the left, up to the rounded length plus
    // 1,536 on the right; the second: 2,048 more on each side of that.
    const auto innerLength = rounded + 2 * leftPad;
    // Maps a position in the doubly padded signal to a real sample, undoing the outer padding
    // first and then the inner: position 2048 becomes inner 0, then -1536, and reads
    // samples[1536].
    auto sample = [&](std::int64_t doubled) {
        const auto inner = reflected(doubled - outerPad, innerLength);
        return samples[static_cast<std::size_t>(reflected(inner - leftPad, length))];
    };
    Buffers buffers;
    for (std::int64_t f = 0; f < frames; ++f) {
        // Frame 0 starts two hops into the padded signal, at signal position -1536. inverse puts
        // it back at the same place with i = f + 2.
        const auto first = outerPad + hop * f;
        for (std::int64_t i = 0; i < n; ++i) {
            buffers.in[i][0] = sample(first + i) * window_[static_cast<std::size_t>(i)];
            buffers.in[i][1] = 0.0f;
        }
        fftwf_execute_dft(plans_->forward, buffers.in, buffers.out);
        // A real input makes the upper half a mirror of the lower, so it is not stored. Bin 2048,
        // the Nyquist bin, is dropped too.
        for (std::int64_t b = 0; b < bins; ++b) {
            real[static_cast<std::size_t>(b * frames + f)] = buffers.out[b][0] * scale;
            imag[static_cast<std::size_t>(b * frames + f)] = buffers.out[b][1] * scale;
        }
    }
}

std::vector<float> StemSpectrogram::inverse(std::span<const float> real,
                                            std::span<const float> imag, std::int64_t frames,
                                            std::int64_t length) const {
    // Clamping keeps a negative frame count from becoming a huge unsigned size before the check
    // below refuses it.
    const auto values = static_cast<std::size_t>(bins * std::max<std::int64_t>(frames, 0));
    if (frames < 0 || length < 0 || real.size() < values || imag.size() < values ||
        length > frames * hop + leftPad + outerPad)
        throw std::invalid_argument("a stem spectrum that does not fit its length");
    // The last of the frames + 4 windows starts at (frames + 3) hops and spans four, so it ends
    // exactly here. The length limit above keeps the reads, which start at 3584, inside too.
    const auto total = static_cast<std::size_t>((frames + 7) * hop);
    std::vector<float> signal(total, 0.0f), weight(total, 0.0f);
    Buffers buffers;
    for (std::int64_t i = 0; i < frames + 4; ++i) {
        const auto offset = static_cast<std::size_t>(hop * i);
        // The two positions before and the two after the given frames count as silent: they add to
        // the weight but not to the signal. With 336 frames, i runs from 0 to 339 and 2 to 337
        // carry data.
        if (i >= 2 && i < frames + 2) {
            const auto f = i - 2;
            for (std::int64_t b = 0; b < bins; ++b) {
                buffers.in[b][0] = real[static_cast<std::size_t>(b * frames + f)];
                buffers.in[b][1] = imag[static_cast<std::size_t>(b * frames + f)];
            }
            buffers.in[bins][0] = buffers.in[bins][1] = 0.0f;
            // Rebuilds the mirrored half as complex conjugates, bin 1 into 4095 and so on, so that
            // the result is real and reading just its real part loses nothing.
            for (std::int64_t k = 1; k < bins; ++k) {
                buffers.in[n - k][0] = buffers.in[k][0];
                buffers.in[n - k][1] = -buffers.in[k][1];
            }
            fftwf_execute_dft(plans_->inverse, buffers.in, buffers.out);
            for (std::int64_t t = 0; t < n; ++t)
                signal[offset + static_cast<std::size_t>(t)] +=
                    buffers.out[t][0] * scale * window_[static_cast<std::size_t>(t)];
        }
        for (std::int64_t t = 0; t < n; ++t)
            weight[offset + static_cast<std::size_t>(t)] +=
                windowSquared_[static_cast<std::size_t>(t)];
    }
    std::vector<float> out(static_cast<std::size_t>(length), 0.0f);
    for (std::int64_t j = 0; j < length; ++j) {
        const auto k = static_cast<std::size_t>(leftPad + outerPad + j);
        // Near the end of the longest allowed length just the tail of the last window remains, and
        // its square nears 0. Such samples stay 0 instead of being blown up by the division.
        if (weight[k] > 1e-11f) out[static_cast<std::size_t>(j)] = signal[k] / weight[k];
    }
    return out;
}

}  // namespace cadrillo
