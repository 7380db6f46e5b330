#include "app/audio/TunerFeed.h"

#include <algorithm>
#include <array>

namespace cadrillo {

TunerFeed& TunerFeed::shared() {
    static TunerFeed* feed = new TunerFeed;  // lives as long as the process
    return *feed;
}

void TunerFeed::write(std::span<const float* const> channels, SampleFrames frames,
                      double sampleRate,
                      const std::optional<std::vector<std::int64_t>>& channelList) {
    // The chosen channels are found before the lock, without allocating on the tap thread.
    std::array<const float*, 64> chosen{};
    std::size_t count = 0;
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
    std::lock_guard lock(mutex_);
    if (!state_.on) return;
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
