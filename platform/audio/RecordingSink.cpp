#include "platform/audio/RecordingSink.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/analysis/AudioFileError.h"

namespace cadrillo {

namespace {

constexpr std::size_t tapFrames = 4096;

}  // namespace

std::unique_ptr<RecordingSink> RecordingSink::create(const std::filesystem::path& file,
                                                     double sampleRate,
                                                     std::vector<std::int64_t> channelMap,
                                                     StartHost startHost) {
    if (channelMap.empty()) channelMap = {0};
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = static_cast<int>(channelMap.size());
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE;
    SNDFILE* opened = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!opened) {
        throw AudioFileError(file.string(), "The recording file couldn't be made: " +
                                                std::string(sf_strerror(nullptr)));
    }
    // Without this a file whose process was killed reads as 0 frames.
    sf_command(opened, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // Floats beyond ±1 are clipped rather than wrapped.
    sf_command(opened, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<RecordingSink>(
        new RecordingSink(opened, sampleRate, std::move(channelMap), std::move(startHost)));
}

RecordingSink::RecordingSink(sf_private_tag* file, double sampleRate,
                             std::vector<std::int64_t> channelMap, StartHost startHost)
    : file_(file),
      startHost_(std::move(startHost)),
      sampleRate_(sampleRate),
      channelMap_(std::move(channelMap)),
      interleaved_(tapFrames * channelMap_.size()) {}

RecordingSink::~RecordingSink() {
    close();
}

void RecordingSink::close() {
    std::lock_guard guard(lock_);
    if (!file_) return;
    sf_close(file_);
    file_ = nullptr;
}

float RecordingSink::exchangeLevel() {
    return std::bit_cast<float>(level_.exchange(0));
}

void RecordingSink::write(std::span<const float* const> channels, SampleFrames frames,
                          HostTime firstFrame, double bufferSampleRate) {
    if (channels.empty() || frames.value() <= 0) return;
    const HostTime start = startHost_ ? startHost_() : HostTime(0);
    if (start.value() == 0) return;
    std::int64_t skipped = 0;
    if (firstFrame.value() != 0 && firstFrame < start) {
        const double seconds =
            static_cast<double>(start.value() - firstFrame.value()) / hostTicksPerSecond;
        skipped = std::llround(seconds * bufferSampleRate);
        if (skipped >= frames.value()) return;
    }
    const auto n = static_cast<std::size_t>(frames.value() - skipped);
    const std::size_t outChannels = channelMap_.size();
    // Taps hand 4096 frames; a larger buffer is the rare case that grows the scratch.
    if (interleaved_.size() < n * outChannels) interleaved_.resize(n * outChannels);
    const auto lastInput = static_cast<std::int64_t>(channels.size()) - 1;
    float peak = 0;
    for (std::size_t out = 0; out < outChannels; ++out) {
        const std::int64_t source = std::clamp<std::int64_t>(channelMap_[out], 0, lastInput);
        const float* from = channels[static_cast<std::size_t>(source)] + skipped;
        for (std::size_t i = 0; i < n; ++i) {
            interleaved_[i * outChannels + out] = from[i];
            peak = std::max(peak, std::abs(from[i]));
        }
    }
    {
        std::lock_guard guard(lock_);
        if (file_ && sf_writef_float(file_, interleaved_.data(), static_cast<sf_count_t>(n)) ==
                         static_cast<sf_count_t>(n)) {
            framesWritten_.fetch_add(static_cast<std::int64_t>(n));
        }
    }
    if (peak > std::bit_cast<float>(level_.load()))
        level_.store(std::bit_cast<std::uint32_t>(peak));
}

}  // namespace cadrillo
