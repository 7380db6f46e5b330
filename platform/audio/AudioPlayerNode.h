#pragma once

// Plays one segment of an audio file from a host time, at a volume. The segment is read
// ahead by its own feed thread; the render thread only takes frames out of the feed's ring.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/analysis/AudioFileReader.h"
#include "core/render/PendingSlot.h"
#include "platform/audio/AudioNode.h"
#include "platform/audio/PlayerFeed.h"

namespace cadrillo {

class AudioPlayerNode : public AudioNode {
  public:
    // How long an offline cycle waits at most for the reader (a sanitized build reads slowly).
    static constexpr std::chrono::milliseconds offlineReadBound{20000};

    explicit AudioPlayerNode(double sampleRate) : sampleRate_(sampleRate) {}

    // ---- Control side ----

    // Replaces what was scheduled and not yet playing: frames `start` to `start + count`
    // of the file. `playedBack` runs on a reader thread once the last frame has rendered.
    void scheduleSegment(std::unique_ptr<AudioFileReader> file, SampleFrames start,
                         SampleFrames count, std::function<void()> playedBack);
    // Starts the scheduled segment so that its first frame sounds at `hostTime` (frames
    // that lie before the first rendered cycle are skipped, so it stays in time).
    void play(HostTime hostTime);
    // Starts the scheduled segment `delay` after the host time of the first cycle that
    // renders it. For a node handed over before its engine starts: that cycle's host time is
    // known only then, and the stream renders ahead of the clock from it.
    void playAfterFirstCycle(Seconds delay);
    // Stops at the next cycle and drops the segment.
    void stop();
    bool isPlaying() const { return playing_; }
    // The host time just past the segment's last frame, once it has rendered: the frame is
    // heard the output's latency later.
    std::optional<HostTime> playedBackUntil() const {
        const std::uint64_t until = playedBackUntil_.load(std::memory_order_acquire);
        return until == 0 ? std::nullopt : std::optional(HostTime(until));
    }
    void setVolume(float volume) { volume_.store(volume, std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    // Frees what the render thread has let go of.
    void releaseHandedBack() { pending_.releaseHandedBack(); }

    // ---- Render side ----
    void render(const RenderCycle& cycle, std::span<float* const> buffers) override;
    void prepareOffline(const RenderCycle& cycle) override;

  private:
    struct Playback {
        std::shared_ptr<PlayerFeed> feed;
        HostTime start{0};
        // Set: `start` counts from the first cycle rendered.
        bool afterFirstCycle = false;
    };

    void take();

    const double sampleRate_;
    std::shared_ptr<PlayerFeed> scheduled_;
    bool playing_ = false;
    std::atomic<float> volume_{1.0f};
    PendingSlot<Playback> pending_;
    // Written by the render thread, read by the control side.
    std::atomic<std::uint64_t> playedBackUntil_{0};
    // Render thread only.
    Playback current_;
    bool started_ = false;
    bool reported_ = false;
    std::int64_t toSkip_ = 0;
};

}  // namespace cadrillo
