/*
 * Averages input channels to mono in a ring that tap threads fill and the tuner reads, with one
 * mutex guarding all the state. Each write first decides whether its buffer continues the current
 * run, and if not restarts the filled count, which is what lets a window refuse to span a gap.
 * Writes count only after the feed is switched on.
 */
#include "app/audio/TunerFeed.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cadrillo {

namespace {

// How far the capture stamps of one stream move back while its clock settles, in host ticks.
constexpr double settleTolerance = 0.005 * hostTicksPerSecond;

// Whether a buffer stamped `first` follows on, without a gap or an overlap, from a run
// ending at `end`.
bool followsOn(HostTime end, HostTime first, double sampleRate) {
    // A zero stamp is taken as no known time, so such a buffer begins a new run.
    if (end.value() == 0 || first.value() == 0) return false;
    const auto apart = end < first ? first.value() - end.value() : end.value() - first.value();
    // The wider limit wins: at 48000 Hz one frame is about 0.02 ms, so the 5 ms tolerance decides.
    return static_cast<double>(apart) <= std::max(hostTicksPerSecond / sampleRate, settleTolerance);
}

}  // namespace

TunerFeed& TunerFeed::shared() {
    static TunerFeed* feed = new TunerFeed;  // lives as long as the process
    return *feed;
}

void TunerFeed::write(std::span<const float* const> channels, SampleFrames frames,
                      HostTime firstFrame, double sampleRate,
                      const std::optional<std::vector<std::int64_t>>& channelList) {
    // The chosen channels are found before the lock, without allocating on the tap thread.
    std::array<const float*, 64> chosen{};
    std::size_t count = 0;
    // Drops indices that are out of range, point to null or exceed the 64 slots; a repeated index
    // weighs twice in the average.
    const auto take = [&](std::int64_t index) {
        if (index >= 0 && static_cast<std::size_t>(index) < channels.size() &&
            count < chosen.size() && channels[static_cast<std::size_t>(index)])
            chosen[count++] = channels[static_cast<std::size_t>(index)];
    };
    if (channelList) {
        for (const auto index : *channelList)
            take(index);
    } else {
        for (std::size_t c = 0; c < channels.size(); ++c)
            take(static_cast<std::int64_t>(c));
    }
    if (frames.value() <= 0 || count == 0) return;
    const std::thread::id stream = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    if (!state_.on) return;
    // Must compare before the fields below are overwritten. Only the filled count restarts; the
    // write position and the received total carry on.
    if (stream != state_.stream || sampleRate != state_.sampleRate ||
        !followsOn(state_.end, firstFrame, sampleRate))
        state_.filled = 0;
    state_.stream = stream;
    state_.end =
        HostTime(firstFrame.value() +
                 static_cast<std::uint64_t>(std::llround(static_cast<double>(frames.value()) /
                                                         sampleRate * hostTicksPerSecond)));
    state_.sampleRate = sampleRate;
    for (std::int64_t i = 0; i < frames.value(); ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < count; ++c)
            sum += chosen[c][i];
        state_.samples[state_.write] = sum / static_cast<float>(count);
        state_.write = (state_.write + 1) % capacity;
    }
    state_.filled = std::min(state_.filled + static_cast<std::size_t>(frames.value()), capacity);
    state_.received += frames.value();
}

std::optional<TunerFeed::Window> TunerFeed::window(std::size_t n) {
    std::lock_guard lock(mutex_);
    if (state_.filled < n) return std::nullopt;
    Window window{std::vector<float>(n), state_.sampleRate, state_.received};
    // Steps back n samples from the write position, adding the capacity so the unsigned result
    // can't go below zero: with write at 1000 and n 4096, it starts at 29672 and wraps round to
    // end just before 1000.
    const std::size_t start = (state_.write + capacity - n % capacity) % capacity;
    for (std::size_t i = 0; i < n; ++i)
        window.samples[i] = state_.samples[(start + i) % capacity];
    return window;
}

void TunerFeed::setOn(bool on) {
    std::lock_guard lock(mutex_);
    state_.on = on;
    state_.filled = 0;
    state_.received = 0;
    state_.end = HostTime(0);
}

TunerFeed::State TunerFeed::state() {
    std::lock_guard lock(mutex_);
    return state_;
}

TunerFeed::Counts TunerFeed::counts() {
    std::lock_guard lock(mutex_);
    return {state_.filled, state_.sampleRate, state_.received};
}

}  // namespace cadrillo
