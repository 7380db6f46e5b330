#pragma once

// An offline engine and small files made for it: the graph's tests pull cycles themselves.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/analysis/AudioFileOpening.h"
#include "core/render/HostClock.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo::testsupport {

// A ramp whose every sample tells its frame: frame i holds (i + 1) / 2^20, exact in floats.
inline std::vector<float> frameRamp(std::size_t frames) {
    std::vector<float> ramp(frames);
    for (std::size_t i = 0; i < frames; ++i)
        ramp[i] = static_cast<float>(i + 1) / static_cast<float>(1 << 20);
    return ramp;
}

inline std::size_t frameOfRamp(float sample) {
    return static_cast<std::size_t>(std::lround(sample * (1 << 20))) - 1;
}

inline std::unique_ptr<AudioFileReader> openAudio(const std::filesystem::path& file) {
    SystemAudioFileOpener opener;
    return AudioFileOpening::open(file, opener);
}

// Two channels of rendered audio.
struct Rendered {
    std::vector<float> left, right;
};

// Renders `frames` frames from host time `start` in cycles of `cycle` frames.
inline Rendered renderFrames(AudioEngine& engine, std::size_t frames, HostTime start,
                             std::size_t cycle = 256) {
    Rendered out{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t done = 0; done < frames; done += cycle) {
        const std::size_t n = std::min(cycle, frames - done);
        float* const buffers[2] = {out.left.data() + done, out.right.data() + done};
        const HostTime at(start.value() +
                          toHostTime(toSeconds(SampleFrames(static_cast<std::int64_t>(done)),
                                               engine.sampleRate()))
                              .value());
        engine.renderOffline(SampleFrames(static_cast<std::int64_t>(n)), at, buffers);
    }
    return out;
}

// A flag raised on another thread that a test waits for, with a bound.
class Signal {
  public:
    void raise() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    bool waitFor(int count, std::chrono::seconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return count_ >= count; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

}  // namespace cadrillo::testsupport
