#pragma once

// Reads one segment of a file on a thread of its own, converts it to two channels at the
// engine's rate (libswresample) and keeps a ring filled ahead of the player that plays it,
// so the render thread never reads a file. A mono file sounds on both channels; of more
// than two channels the first two play.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/analysis/AudioFileReader.h"
#include "core/model/TimeUnits.h"
#include "platform/audio/StereoRing.h"

namespace cadrillo {

class PlayerFeed {
  public:
    static constexpr std::size_t ringFrames = 1 << 17;  // about 2.7 s at 48 kHz

    // Starts reading at once. `playedBack` runs on the feed's thread once the render side
    // has played the last frame, unless the feed is destroyed first.
    PlayerFeed(std::unique_ptr<AudioFileReader> reader, SampleFrames start, SampleFrames count,
               double outputRate, std::function<void()> playedBack);
    ~PlayerFeed();
    PlayerFeed(const PlayerFeed&) = delete;
    PlayerFeed& operator=(const PlayerFeed&) = delete;

    // ---- Render side ----
    StereoRing& ring() { return ring_; }
    // True once every frame of the segment is in the ring.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // Wakes the reader after frames were taken out of the ring.
    void consumed();
    // The last frame has been rendered: the reader thread reports it.
    void markPlayedBack();
    // Offline only: waits until `frames` frames are readable or the segment has ended, at
    // most `bound`. False when the bound ran out.
    bool waitReadable(std::size_t frames, std::chrono::milliseconds bound);

  private:
    struct Converter;

    void run();
    // Writes frames into the ring, waiting for room; false when the feed is stopping.
    bool push(const float* left, const float* right, std::size_t frames);
    void announceProgress();

    std::unique_ptr<AudioFileReader> reader_;
    const SampleFrames start_;
    const SampleFrames count_;
    const double outputRate_;
    const std::function<void()> playedBack_;
    std::unique_ptr<Converter> converter_;
    StereoRing ring_{ringFrames};

    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> playedBackMarked_{false};
    // Raised by the render side (and the destructor) to wake the reader.
    std::atomic<int> wake_{0};
    // The reader's progress, for offline waits.
    std::mutex progressMutex_;
    std::condition_variable progress_;
    std::thread thread_;
};

}  // namespace cadrillo
