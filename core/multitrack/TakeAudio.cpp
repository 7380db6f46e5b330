/*
 * Decodes a take block by block into one sample vector per kept channel, then wraps the result as
 * a shared constant object together with its waveform columns.
 */
#include "core/multitrack/TakeAudio.h"

#include <algorithm>
#include <exception>

#include "core/analysis/AudioFileOpening.h"

namespace cadrillo {

// wave_ is built from channels_, not from the moved-from parameter; this relies on channels_ being
// declared before wave_.
TakeAudio::TakeAudio(std::vector<std::vector<float>> channels, double rate)
    : channels_(std::move(channels)),
      rate_(rate),
      wave_{std::make_shared<const WaveColumns>(channels_), rate} {}

std::shared_ptr<const TakeAudio> TakeAudio::load(const std::filesystem::path& file,
                                                 const AudioFileOpener& opener) {
    try {
        const auto reader = AudioFileOpening::open(file, opener);
        const std::size_t channelCount = reader->channelCount();
        // Written as a negation so that a NaN rate is refused too.
        if (channelCount == 0 || !(reader->sampleRate() > 0)) return nullptr;
        const std::size_t kept = std::min<std::size_t>(channelCount, 2);
        std::vector<std::vector<float>> channels(kept);
        // The reported length only sizes the reservation, with a negative one taken as 0; the
        // frames really read decide the final length.
        for (auto& channel : channels)
            channel.reserve(
                static_cast<std::size_t>(std::max<std::int64_t>(reader->length().value(), 0)));
        AudioBlock block(channelCount);
        while (const std::size_t frames = reader->read(block)) {
            for (std::size_t c = 0; c < kept; ++c) {
                const auto samples = block.channel(c).subspan(0, frames);
                channels[c].insert(channels[c].end(), samples.begin(), samples.end());
            }
        }
        return std::make_shared<const TakeAudio>(std::move(channels), reader->sampleRate());
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace cadrillo
