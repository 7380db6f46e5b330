/*
 * Decodes audio into one channel at the model's rate, flattens strided tensors into plain floats,
 * and chains reading, transcription and note decoding into one call. In readSamples each decoded
 * block is mixed down and fed straight to a resampling stream, whose output appears when the
 * stream is finished. Failures to open, decode or resample all surface as one error carrying the
 * file's name, while an empty optional means the file was readable but has no usable side signal.
 * findNotes loads the model first, so a missing model is reported before any audio is decoded.
 */
#include "platform/ml/NoteFinder.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/NoteFinderResult.h"
#include "core/analysis/NoteModelFrames.h"
#include "platform/ml/NoteTranscriptionModel.h"
#include "platform/ml/Resampling.h"

namespace cadrillo::NoteFinder {

namespace {

// This is 2^32 - 1. The resampling stream allocates its whole output from the declared length, so
// the limit also bounds that allocation.
constexpr std::int64_t largestReadFrames = 4'294'967'295;

// Rebuilds a half float's bits as a float. The exponent bias moves from 15 to 127, hence the 112,
// and the mantissa grows from 10 to 23 bits, hence the shift by 13. For example 0x3C00 has
// exponent 15 and mantissa 0, which becomes exponent 127, or 1.0.
float widened(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1F;
    const std::uint32_t mantissa = half & 0x3FF;
    // Zero and subnormals have no implied leading one, so the value is the mantissa times 2^-24.
    // Negating the float keeps the sign of a negative zero.
    if (exponent == 0) {
        const float value = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -value : value;
    }
    // Infinity has a zero mantissa and NaN a nonzero one; carrying the mantissa over keeps them
    // apart.
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7F800000 | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

}  // namespace

std::optional<std::vector<float>> readSamples(const std::filesystem::path& file, Channels channels,
                                              const AudioFileOpener& opener) {
    const std::string name = file.filename().string();
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = AudioFileOpening::open(file, opener);
    } catch (const std::exception&) {
        throw Unreadable(name);
    }
    const std::int64_t frames = reader->length().value();
    if (frames < 1 || frames > largestReadFrames) throw Unreadable(name);
    const std::size_t count = reader->channelCount();
    if (count == 0) throw Unreadable(name);
    // Decided before decoding, so a file without two channels costs no more than opening it.
    if (channels == Channels::sides && count != 2) return std::nullopt;
    // Each block mixed to one channel and resampled as it is decoded: one pass, and the
    // take is never held whole at its own rate.
    float mid = 0, side = 0;
    std::size_t read = 0;
    std::vector<float> samples;
    try {
        Resampling::Stream resampler(reader->sampleRate(), modelRate, frames);
        AudioBlock block(count, 65536);
        std::vector<float> one(block.capacity());
        while (const std::size_t n = reader->read(block)) {
            const auto& b = std::as_const(block);
            for (std::size_t i = 0; i < n; ++i) {
                if (channels == Channels::sides) {
                    // Both energies leave out the factor of one half, so their ratio is
                    // unaffected. With l = 0.6 and r = 0.4, m is 1.0, d is 0.2 and the sample is
                    // 0.1; the energy ratio of 0.04 would be too little side.
                    const float l = b.channel(0)[i], r = b.channel(1)[i];
                    const float m = l + r, d = l - r;
                    mid += m * m;
                    side += d * d;
                    one[i] = d * 0.5f;
                } else {
                    float sum = 0;
                    for (std::size_t c = 0; c < count; ++c)
                        sum += b.channel(c)[i];
                    one[i] = sum / static_cast<float>(count);
                }
            }
            resampler.feed(std::span<const float>(one.data(), n));
            read += n;
        }
        // When nothing was decoded, samples stays empty and the check below reports the file as
        // unreadable.
        if (read > 0) samples = resampler.finish();
    } catch (const std::exception&) {
        throw Unreadable(name);
    }
    if (samples.empty()) throw Unreadable(name);
    // Written as a negated comparison so that silence (0 > 0) and NaN energies also count as
    // having no sides.
    if (channels == Channels::sides && !(side > 0.05f * mid)) return std::nullopt;
    return samples;
}

// Strides and elementCount are in elements, not bytes, because offsets are added to typed
// pointers. The last dimension's stride is not consulted. A malformed shape gives an empty result.
std::vector<float> readFloats(std::span<const std::int64_t> shape,
                              std::span<const std::int64_t> strides, const void* data,
                              std::size_t elementCount, ElementType type) {
    if (shape.empty() || strides.size() != shape.size()) return {};
    for (const auto d : shape)
        if (d < 0) return {};
    const std::int64_t width = shape.back();
    std::int64_t rows = 1;
    for (std::size_t k = 0; k + 1 < shape.size(); ++k)
        if (__builtin_mul_overflow(rows, shape[k], &rows)) return {};
    std::int64_t total;
    // The total is checked before the allocation, so a corrupt shape is turned away instead of
    // requesting a huge buffer.
    if (__builtin_mul_overflow(rows, width, &total) || total > (std::int64_t{1} << 40)) return {};
    std::vector<float> out(static_cast<std::size_t>(total), 0.0f);
    for (std::int64_t r = 0; r < rows; ++r) {
        std::int64_t offset = 0, rest = r;
        bool inside = true;
        // Splits the row number into one index per outer dimension, the innermost varying fastest.
        // For shape {2, 3, 4} with strides {24, 8, 1}, row 4 gives index 1 in both outer
        // dimensions, so its offset is 8 + 24 = 32.
        for (std::size_t k = shape.size() - 1; k-- > 0;) {
            const std::int64_t digit = rest % shape[k];
            rest /= shape[k];
            std::int64_t step;
            if (__builtin_mul_overflow(digit, strides[k], &step) ||
                __builtin_add_overflow(offset, step, &offset))
                inside = false;
        }
        std::int64_t last;
        if (!inside || offset < 0 || __builtin_add_overflow(offset, width, &last) ||
            last > static_cast<std::int64_t>(elementCount))
            continue;
        float* row = out.data() + r * width;
        if (type == ElementType::float16) {
            const auto* halves = static_cast<const std::uint16_t*>(data) + offset;
            for (std::int64_t i = 0; i < width; ++i)
                row[i] = widened(halves[i]);
        } else {
            std::memcpy(row, static_cast<const float*>(data) + offset,
                        static_cast<std::size_t>(width) * sizeof(float));
        }
    }
    return out;
}

std::vector<FoundNote> findNotes(const std::filesystem::path& file, NoteSource source,
                                 const std::filesystem::path& modelFolder,
                                 const AudioFileOpener& opener, std::stop_token stop,
                                 const std::function<void(double)>& progress) {
    NoteTranscriptionModel model(modelFolder);
    const std::string name = file.filename().string();
    auto samples = readSamples(file, Channels::mix, opener);
    if (!samples) throw Unreadable(name);
    const auto frames = NoteModelFrames::transcribe(*samples, model, std::move(stop), progress);
    const bool secondPass = source.stem == StemPart::bass || source.stem == StemPart::guitar;
    if (secondPass) {
        // Read again rather than kept, as the cleanup's envelope wants the file's own audio.
        samples = readSamples(file, Channels::mix, opener);
        if (!samples) throw Unreadable(name);
    }
    return NoteFinderResult::notes(frames, source, *samples);
}

}  // namespace cadrillo::NoteFinder
