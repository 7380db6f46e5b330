#include "platform/audio/RecordingSink.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/audio/DiskSync.h"

namespace cadrillo {

namespace {

constexpr double ringSeconds = 10;
// Input held while the take's start is not yet known.
constexpr double heldSeconds = 2;

bool isDiskFull(int error, SNDFILE* file) {
    if (error == ENOSPC || error == EDQUOT) return true;
    // libsndfile's own calls after the failed one may have changed errno; its text kept it.
    return std::string_view(sf_strerror(file)).find(std::strerror(ENOSPC)) !=
           std::string_view::npos;
}

SF_INFO recordingInfo(double sampleRate, std::size_t channels) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE;
    return info;
}

// A file in memory that libsndfile writes through its virtual I/O.
struct MemoryFile {
    std::string bytes;
    sf_count_t at = 0;

    static MemoryFile& of(void* data) { return *static_cast<MemoryFile*>(data); }
    static SF_VIRTUAL_IO io() {
        SF_VIRTUAL_IO calls{};
        calls.get_filelen = [](void* data) {
            return static_cast<sf_count_t>(of(data).bytes.size());
        };
        calls.seek = [](sf_count_t offset, int whence, void* data) {
            MemoryFile& file = of(data);
            const sf_count_t base = whence == SEEK_CUR ? file.at
                                    : whence == SEEK_END
                                        ? static_cast<sf_count_t>(file.bytes.size())
                                        : 0;
            file.at = std::max<sf_count_t>(0, base + offset);
            return file.at;
        };
        calls.read = [](void* into, sf_count_t count, void* data) {
            MemoryFile& file = of(data);
            const auto size = static_cast<sf_count_t>(file.bytes.size());
            const sf_count_t n = std::clamp<sf_count_t>(size - file.at, 0, count);
            std::memcpy(into, file.bytes.data() + file.at, static_cast<std::size_t>(n));
            file.at += n;
            return n;
        };
        calls.write = [](const void* from, sf_count_t count, void* data) {
            MemoryFile& file = of(data);
            const auto end = static_cast<std::size_t>(file.at + count);
            if (file.bytes.size() < end) file.bytes.resize(end);
            std::memcpy(file.bytes.data() + file.at, from, static_cast<std::size_t>(count));
            file.at += count;
            return count;
        };
        calls.tell = [](void* data) { return of(data).at; };
        return calls;
    }
};

}  // namespace

std::string RecordingSink::header(double sampleRate, std::size_t channels) {
    SF_INFO info = recordingInfo(sampleRate, std::max<std::size_t>(channels, 1));
    SF_VIRTUAL_IO io = MemoryFile::io();
    MemoryFile file;
    SNDFILE* made = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!made) return {};
    sf_close(made);
    return file.bytes;
}

std::unique_ptr<RecordingSink> RecordingSink::create(const std::filesystem::path& file,
                                                     double sampleRate,
                                                     std::vector<std::int64_t> channelMap,
                                                     StartHost startHost, Options options) {
    if (channelMap.empty()) channelMap = {0};
    SF_INFO info = recordingInfo(sampleRate, channelMap.size());
    SNDFILE* opened = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!opened) {
        // Kept as a code, not libsndfile's text: the caller words it for the user.
        const int error = errno;
        int code = EIO;
        if (isDiskFull(error, nullptr))
            code = ENOSPC;
        else if (sf_error(nullptr) == SF_ERR_SYSTEM && error != 0)
            code = error;
        throw std::filesystem::filesystem_error("cannot make the recording file", file,
                                                std::error_code(code, std::generic_category()));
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
                      : static_cast<std::size_t>(std::max(1.0, sampleRate * ringSeconds))),
      heldFrames_(static_cast<std::size_t>(std::max(1.0, sampleRate * heldSeconds))) {
    ring_.resize(ringFrames_ * channelMap_.size());
    held_.resize(heldFrames_ * channelMap_.size());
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
    if (failure_.load() != Failure::none) {
        // A failed write may have left part of a buffer behind the last whole one, and the
        // header counting it; the file is cut back to what was written whole. Cutting
        // frees room, so it works on a full disk.
        SF_INFO info{};
        if (SNDFILE* again = sf_open(path_.c_str(), SFM_RDWR, &info)) {
            sf_count_t frames = framesWritten_.load();
            sf_command(again, SFC_FILE_TRUNCATE, &frames, sizeof frames);
            sf_close(again);
        }
    }
    // The disk keeps the header's last rewrite and the audio in any order until they are
    // synced: a stopped take is whole on the disk before anything is made of it.
    syncToDisk(path_);
    syncToDisk(path_.parent_path().empty() ? std::filesystem::path(".") : path_.parent_path());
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
    if (start.value() == 0) {
        if (!started_) hold(channels, frames, firstFrame, bufferSampleRate);
        return;
    }
    if (!started_) {
        started_ = true;
        releaseHeld(start, firstFrame, bufferSampleRate);
    }
    std::int64_t skipped = 0;
    // Once the take has begun every frame follows on: a stamp that moved back a little as
    // the input's clock settled never cuts a gap.
    if (!begun_ && firstFrame.value() != 0 && firstFrame < start) {
        const double seconds =
            static_cast<double>(start.value() - firstFrame.value()) / hostTicksPerSecond;
        skipped = std::llround(seconds * bufferSampleRate);
        if (skipped >= frames.value()) return;
    }
    const auto n = static_cast<std::size_t>(frames.value() - skipped);
    const auto head = roomFor(n);
    if (!head) return;
    const std::size_t outChannels = channelMap_.size();
    const auto lastInput = static_cast<std::int64_t>(channels.size()) - 1;
    float peak = 0;
    for (std::size_t out = 0; out < outChannels; ++out) {
        const std::int64_t source = std::clamp<std::int64_t>(channelMap_[out], 0, lastInput);
        const float* from = channels[static_cast<std::size_t>(source)] + skipped;
        for (std::size_t i = 0; i < n; ++i) {
            ring_[(*head + i) % ringFrames_ * outChannels + out] = from[i];
            peak = std::max(peak, std::abs(from[i]));
        }
    }
    publish(*head, n, peak);
}

std::optional<std::size_t> RecordingSink::roomFor(std::size_t frames) {
    if (sealed_.load(std::memory_order_acquire)) {
        if (!closing_.load(std::memory_order_acquire))
            framesDropped_.fetch_add(static_cast<std::int64_t>(frames));
        return std::nullopt;
    }
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (ringFrames_ - (head - tail_.load(std::memory_order_acquire)) < frames) {
        // Taking a later buffer after this one is lost would leave a gap in the take.
        framesDropped_.fetch_add(static_cast<std::int64_t>(frames));
        fail(Failure::overrun);
        return std::nullopt;
    }
    return head;
}

void RecordingSink::publish(std::size_t head, std::size_t frames, float peak) {
    begun_ = true;
    head_.store(head + frames, std::memory_order_release);
    framesRecorded_.fetch_add(static_cast<std::int64_t>(frames));
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
    if (peak > std::bit_cast<float>(level_.load()))
        level_.store(std::bit_cast<std::uint32_t>(peak));
}

namespace {

// How far the input's stamps may move back while its clock settles, in host ticks.
constexpr double settleTolerance = 0.005 * hostTicksPerSecond;

// Whether one buffer follows on from another: their times lie within a frame, or within
// what the input's clock may move while it settles.
bool meets(HostTime a, HostTime b, double sampleRate) {
    const auto gap = a < b ? b.value() - a.value() : a.value() - b.value();
    return static_cast<double>(gap) <= std::max(hostTicksPerSecond / sampleRate, settleTolerance);
}

HostTime after(HostTime time, std::int64_t frames, double sampleRate) {
    return HostTime(time.value() +
                    static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) /
                                                            sampleRate * hostTicksPerSecond)));
}

}  // namespace

void RecordingSink::hold(std::span<const float* const> channels, SampleFrames frames,
                         HostTime firstFrame, double sampleRate) {
    // Only input that follows on from what is held without a gap can begin the take.
    if (firstFrame.value() == 0 ||
        (heldCount_ > 0 && (sampleRate != heldRate_ || !meets(firstFrame, heldEnd_, sampleRate))))
        heldCount_ = 0;
    if (firstFrame.value() == 0) return;
    const std::size_t outChannels = channelMap_.size();
    const auto lastInput = static_cast<std::int64_t>(channels.size()) - 1;
    const auto total = static_cast<std::size_t>(frames.value());
    const std::size_t from = total > heldFrames_ ? total - heldFrames_ : 0;
    for (std::size_t i = from; i < total; ++i) {
        const std::size_t at = (heldNext_ + i - from) % heldFrames_ * outChannels;
        for (std::size_t out = 0; out < outChannels; ++out) {
            const std::int64_t source = std::clamp<std::int64_t>(channelMap_[out], 0, lastInput);
            held_[at + out] = channels[static_cast<std::size_t>(source)][i];
        }
    }
    heldNext_ = (heldNext_ + total - from) % heldFrames_;
    heldCount_ = std::min(heldFrames_, heldCount_ + total - from);
    heldRate_ = sampleRate;
    heldEnd_ = after(firstFrame, frames.value(), sampleRate);
}

void RecordingSink::releaseHeld(HostTime start, HostTime firstFrame, double sampleRate) {
    const std::size_t count = std::exchange(heldCount_, 0);
    if (count == 0 || firstFrame.value() == 0 || sampleRate != heldRate_ ||
        !meets(firstFrame, heldEnd_, sampleRate) || !(start < heldEnd_))
        return;
    const auto heldSeconds = static_cast<double>(count) / sampleRate;
    const auto heldFirst = static_cast<double>(heldEnd_.value()) / hostTicksPerSecond - heldSeconds;
    const double late = static_cast<double>(start.value()) / hostTicksPerSecond - heldFirst;
    const auto skipped = static_cast<std::size_t>(std::clamp<std::int64_t>(
        std::llround(late * sampleRate), 0, static_cast<std::int64_t>(count)));
    const std::size_t n = count - skipped;
    if (n == 0) return;
    const auto head = roomFor(n);
    if (!head) return;
    const std::size_t outChannels = channelMap_.size();
    const std::size_t oldest = (heldNext_ + heldFrames_ - count) % heldFrames_;
    float peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = (oldest + skipped + i) % heldFrames_ * outChannels;
        const std::size_t to = (*head + i) % ringFrames_ * outChannels;
        for (std::size_t out = 0; out < outChannels; ++out) {
            ring_[to + out] = held_[from + out];
            peak = std::max(peak, std::abs(held_[from + out]));
        }
    }
    publish(*head, n, peak);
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
            // The frames that went in before the disk filled stay: the close cuts the file
            // after them. A writer that caught up late writes many buffers in one go.
            if (written > 0) framesWritten_.fetch_add(static_cast<std::int64_t>(written));
            fail(isDiskFull(error, file_) ? Failure::diskFull : Failure::writeFailed);
            return false;
        }
        framesWritten_.fetch_add(static_cast<std::int64_t>(count));
        tail_.store(tail + count, std::memory_order_release);
    }
}

}  // namespace cadrillo
