/*
 * Opens a file through the given opener and streams it as mono, block by block, to a callback.
 */
#include "core/analysis/MonoReading.h"

#include <cmath>
#include <utility>

#include "core/analysis/AudioFileError.h"
#include "core/analysis/AudioFileOpening.h"

namespace cadrillo {

MonoReading::MonoReading(const std::filesystem::path& file, const AudioFileOpener& opener)
    : reader_(AudioFileOpening::open(file, opener)) {
    const double rate = reader_->sampleRate();
    // Written as !(rate > 0) so that NaN is refused too; read() later divides by the channel
    // count.
    if (reader_->channelCount() < 1 || !(rate > 0) || !std::isfinite(rate))
        throw AudioFileError::corrupt(file.filename().string());
}

void MonoReading::read(const std::function<void(std::span<const float>)>& take) {
    const std::size_t channels = reader_->channelCount();
    AudioBlock block(channels);
    std::vector<float> mono(block.capacity());
    const auto channelCount = static_cast<float>(channels);
    while (reader_->position() < reader_->length()) {
        const std::size_t frames = reader_->read(block);
        // Without this, a reader that stops short of its stated length would loop forever.
        if (frames == 0) break;
        for (std::size_t j = 0; j < frames; ++j) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += std::as_const(block).channel(c)[j];
            mono[j] = sum / channelCount;
        }
        // The span points into a buffer that the next block overwrites, so `take` must copy what
        // it wants to keep.
        take(std::span<const float>(mono.data(), frames));
    }
}

}  // namespace cadrillo
