#pragma once

// One ring of mono input samples for the whole process, from which the tuner takes its
// windows. The tuner's own input tap and the recorder's tap write into it; writes count
// only while the tuner has switched it on. A window is only ever of contiguous audio: a
// buffer that does not follow on from the one before (another stream's, as the tuner's own
// input hands over to the recorder's or back, or one after a gap) begins the ring's count
// afresh.

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo {

class TunerFeed {
  public:
    static constexpr std::size_t capacity = 32768;

    struct State {
        bool on = false;
        std::vector<float> samples = std::vector<float>(capacity, 0.0f);
        std::size_t write = 0;
        std::size_t filled = 0;
        double sampleRate = 48000;
        std::int64_t received = 0;
        // Where the contiguous run of samples ends: the stream that wrote it (its tap's
        // thread) and the capture time just past its last sample.
        std::thread::id stream;
        HostTime end{0};
    };

    struct Window {
        std::vector<float> samples;
        double sampleRate = 0;
        std::int64_t received = 0;
    };

    static TunerFeed& shared();

    // Input-tap threads: the average of the chosen channels (none: every channel; indices
    // the buffer lacks are dropped) of each frame, while the feed is on. `firstFrame` is
    // the capture time of the buffer's first frame.
    void write(std::span<const float* const> channels, SampleFrames frames, HostTime firstFrame,
               double sampleRate,
               const std::optional<std::vector<std::int64_t>>& channelList = std::nullopt);
    // The latest n samples in time order, all of one contiguous run, or none while fewer
    // are there. Reading consumes nothing.
    std::optional<Window> window(std::size_t n);
    // Switches the feed and empties it (the samples stay, uncounted).
    void setOn(bool on);
    // A copy of the state, taken under the lock.
    State state();
    // What the tuner's step reads each time, without copying the ring.
    struct Counts {
        std::size_t filled = 0;
        double sampleRate = 0;
        std::int64_t received = 0;
    };
    Counts counts();

  private:
    std::mutex mutex_;
    State state_;
};

}  // namespace cadrillo
