#include "platform/audio/RecordingSink.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/analysis/AudioFileError.h"

namespace cadrillo {

namespace {

constexpr double ringSeconds = 10;

bool isDiskFull(int error, SNDFILE* file) {
    if (error == ENOSPC || error == EDQUOT) return true;
    // libsndfile's own calls after the failed one may have changed errno; its text kept it.
    return std::string_view(sf_strerror(file)).find(std::strerror(ENOSPC)) !=
           std::string_view::npos;
}

}  // namespace

std::unique_ptr<RecordingSink> RecordingSink::create(const std::filesystem::path& file,
                                                     double sampleRate,
                                                     std::vector<std::int64_t> channelMap,
                                                     StartHost startHost, Options options) {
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
    return std::unique_ptr<RecordingSink>(new RecordingSink(
        opened, file, sampleRate, std::move(channelMap), std::move(startHost), std::move(options)));
}

RecordingSink::RecordingSink(sf_private_tag* file, std::filesystem::path path, double sampleRate,
                             std::vector<std::int64_t> channelMap, StartHost startHost,
                             Options options)
    : file_(file),
      path_(std::move(path)),
      startHost_(std::move(startHost)),
      sampleRate_(sampleRate),
      channelMap_(std::move(channelMap)),
      beforeFileWrite_(std::move(options.beforeFileWrite)),
      ringFrames_(options.ringFrames
                      ? options.ringFrames
                      : static_cast<std::size_t>(std::max(1.0, sampleRate * ringSeconds))) {
    ring_.resize(ringFrames_ * channelMap_.size());
    writer_ = std::thread([this] { run(); });
}

RecordingSink::~RecordingSink() {
    close();
}

void RecordingSink::close() {
    sealed_.store(true, std::memory_order_release);
    closing_.store(true, std::memory_order_release);
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
    if (!file_) return;
    sf_close(file_);
    file_ = nullptr;
    if (failure_.load() == Failure::none) return;
    // A failed write may have left part of a buffer behind the last whole one, and the
    // header counting it; the file is cut back to what was written whole. Cutting frees
    // room, so it works on a full disk.
    SF_INFO info{};
    SNDFILE* again = sf_open(path_.c_str(), SFM_RDWR, &info);
    if (!again) return;
    sf_count_t frames = framesWritten_.load();
    sf_command(again, SFC_FILE_TRUNCATE, &frames, sizeof frames);
    sf_close(again);
}

float RecordingSink::exchangeLevel() {
    return std::bit_cast<float>(level_.exchange(0));
}

void RecordingSink::fail(Failure failure) {
    Failure none = Failure::none;
    failure_.compare_exchange_strong(none, failure);
    sealed_.store(true, std::memory_order_release);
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
    if (sealed_.load(std::memory_order_acquire)) {
        if (!closing_.load(std::memory_order_acquire))
            framesDropped_.fetch_add(static_cast<std::int64_t>(n));
        return;
    }
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (ringFrames_ - (head - tail_.load(std::memory_order_acquire)) < n) {
        // Taking a later buffer after this one is lost would leave a gap in the take.
        framesDropped_.fetch_add(static_cast<std::int64_t>(n));
        fail(Failure::overrun);
        return;
    }
    const std::size_t outChannels = channelMap_.size();
    const auto lastInput = static_cast<std::int64_t>(channels.size()) - 1;
    float peak = 0;
    for (std::size_t out = 0; out < outChannels; ++out) {
        const std::int64_t source = std::clamp<std::int64_t>(channelMap_[out], 0, lastInput);
        const float* from = channels[static_cast<std::size_t>(source)] + skipped;
        for (std::size_t i = 0; i < n; ++i) {
            ring_[(head + i) % ringFrames_ * outChannels + out] = from[i];
            peak = std::max(peak, std::abs(from[i]));
        }
    }
    head_.store(head + n, std::memory_order_release);
    framesRecorded_.fetch_add(static_cast<std::int64_t>(n));
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
    if (peak > std::bit_cast<float>(level_.load()))
        level_.store(std::bit_cast<std::uint32_t>(peak));
}

void RecordingSink::run() {
    for (;;) {
        const std::uint32_t seen = wake_.load(std::memory_order_acquire);
        const bool closing = closing_.load(std::memory_order_acquire);
        if (!drain() || closing) return;
        wake_.wait(seen, std::memory_order_acquire);
    }
}

bool RecordingSink::drain() {
    const std::size_t outChannels = channelMap_.size();
    for (;;) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        if (head == tail) return true;
        const std::size_t at = tail % ringFrames_;
        const std::size_t count = std::min(head - tail, ringFrames_ - at);
        if (beforeFileWrite_ && !beforeFileWrite_(framesWritten_.load())) {
            fail(Failure::diskFull);
            return false;
        }
        errno = 0;
        const sf_count_t written =
            sf_writef_float(file_, ring_.data() + at * outChannels, static_cast<sf_count_t>(count));
        if (written != static_cast<sf_count_t>(count)) {
            const int error = errno;
            fail(isDiskFull(error, file_) ? Failure::diskFull : Failure::writeFailed);
            return false;
        }
        framesWritten_.fetch_add(static_cast<std::int64_t>(count));
        tail_.store(tail + count, std::memory_order_release);
    }
}

}  // namespace cadrillo
