/*
 * Plays a scheduled file segment in time with the host clock. The control side builds a feed, then
 * hands it with its start time through a pending slot. The render thread swaps it in at its next
 * cycle, stays silent until the start, then mixes from the feed's ring until an ended feed is
 * drained.
 */
#include "platform/audio/AudioPlayerNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cadrillo {

void AudioPlayerNode::scheduleSegment(std::unique_ptr<AudioFileReader> file, SampleFrames start,
                                      SampleFrames count, std::function<void()> playedBack) {
    scheduled_ = std::make_shared<PlayerFeed>(std::move(file), start, count, sampleRate_,
                                              std::move(playedBack));
}

void AudioPlayerNode::play(HostTime hostTime) {
    if (!scheduled_) return;
    pending_.put(Playback{std::move(scheduled_), hostTime});
    scheduled_.reset();
    playing_ = true;
}

void AudioPlayerNode::playAfterFirstCycle(Seconds delay) {
    if (!scheduled_) return;
    pending_.put(Playback{std::move(scheduled_), toHostTime(delay), true});
    scheduled_.reset();
    playing_ = true;
}

void AudioPlayerNode::stop() {
    scheduled_.reset();
    pending_.put(Playback{});
    playing_ = false;
}

void AudioPlayerNode::take() {
    pending_.tryTake([&](Playback& incoming) {
        // Swapped rather than assigned, so the old feed goes back with the slot's value instead of
        // being released here on the render thread.
        std::swap(current_.feed, incoming.feed);
        current_.start = incoming.start;
        current_.afterFirstCycle = incoming.afterFirstCycle;
        started_ = false;
        reported_ = false;
        playedBackUntil_.store(0, std::memory_order_relaxed);
        toSkip_ = 0;
    });
}

void AudioPlayerNode::prepareOffline(const RenderCycle& cycle) {
    take();
    if (current_.feed)
        current_.feed->waitReadable(static_cast<std::size_t>(cycle.frames.value()),
                                    offlineReadBound);
}

void AudioPlayerNode::render(const RenderCycle& cycle, std::span<float* const> buffers) {
    take();
    const auto frames = static_cast<std::size_t>(cycle.frames.value());
    for (float* buffer : buffers)
        if (buffer) std::fill_n(buffer, frames, 0.0f);
    PlayerFeed* feed = current_.feed.get();
    if (!feed || reported_ || buffers.size() < channelCount) return;
    std::size_t at = 0;
    if (!started_) {
        if (std::exchange(current_.afterFirstCycle, false))
            current_.start = HostTime(cycle.hostTime.value() + current_.start.value());
        const double ahead = static_cast<double>(static_cast<std::int64_t>(
                                 current_.start.value() - cycle.hostTime.value())) /
                             hostTicksPerSecond;
        // At 48000 Hz a start 10 ms ahead gives 480: a 512-frame cycle keeps 480 frames silent and
        // reads 32. A start 10 ms past gives -480, so 480 frames are skipped.
        const auto offset = static_cast<std::int64_t>(std::llround(ahead * cycle.sampleRate));
        if (offset >= static_cast<std::int64_t>(frames)) return;
        started_ = true;
        if (offset > 0)
            at = static_cast<std::size_t>(offset);
        else
            toSkip_ = -offset;
    }
    auto& ring = feed->ring();
    // The ring may hold fewer frames than must be skipped; the rest is carried into later cycles,
    // silent until then.
    if (toSkip_ > 0)
        toSkip_ -= static_cast<std::int64_t>(ring.skip(static_cast<std::size_t>(toSkip_)));
    const std::size_t read = toSkip_ > 0
                                 ? 0
                                 : ring.readAdding(buffers[0] + at, buffers[1] + at, frames - at,
                                                   volume_.load(std::memory_order_relaxed));
    feed->consumed();
    // A short read alone can mean a lagging feed. A segment ending exactly on a cycle's edge is
    // reported one cycle later, with nothing read.
    if (at + read < frames && feed->ended() && ring.readable() == 0) {
        reported_ = true;
        const double past = static_cast<double>(at + read) / cycle.sampleRate;
        // Stored before the feed is marked, so whatever the mark sets off finds the end time.
        playedBackUntil_.store(
            cycle.hostTime.value() + static_cast<std::uint64_t>(past * hostTicksPerSecond),
            std::memory_order_release);
        feed->markPlayedBack();
    }
}

}  // namespace cadrillo
