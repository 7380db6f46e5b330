#pragma once

// Recording what a device stream played, through a sink's monitor, and finding its clicks.

#include <chrono>
#include <cmath>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio/AudioInputEngine.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo::testsupport {

struct Onset {
    std::size_t frame;
    double frequency;  // from the zero crossings of its first 8 ms
};

inline std::vector<Onset> onsets(const std::vector<float>& samples) {
    std::vector<Onset> found;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 0.02f) {
            ++quiet;
            continue;
        }
        if (quiet >= 2400 && i + 384 < samples.size()) {
            int crossings = 0;
            for (std::size_t k = i + 1; k < i + 384; ++k)
                if ((samples[k - 1] < 0) != (samples[k] < 0)) ++crossings;
            found.push_back(Onset{i, crossings / 2.0 / 0.008});
        }
        quiet = 0;
    }
    return found;
}

// What an input engine heard: mono samples and the host time of the first one. It stops
// the engine when it goes, so its tap never outlives it.
class Recording {
  public:
    explicit Recording(AudioInputEngine& input) : input_(input) {
        input.installTap(1024, [this](std::span<const float* const> channels, SampleFrames frames,
                                      HostTime first, double) {
            std::lock_guard lock(mutex_);
            if (samples_.empty()) first_ = first;
            for (std::int64_t i = 0; i < frames.value(); ++i) {
                float sum = 0;
                for (const float* c : channels)
                    sum += c[i];
                samples_.push_back(sum / static_cast<float>(channels.size()));
            }
            heard_.raise();
        });
    }
    ~Recording() { input_.stop(); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    // Waits, with a bound, until `seconds` of audio have come in.
    bool waitFor(double seconds) {
        const int buffers = static_cast<int>(std::ceil(seconds * 48000 / 1024));
        return heard_.waitFor(buffers, std::chrono::seconds(30));
    }
    std::vector<float> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    // Waits, with a bound, until a click is heard after `frame`.
    bool waitForClickAfter(std::size_t frame, std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (int count = heard_.count() + 1; std::chrono::steady_clock::now() < deadline; ++count) {
            for (const auto& onset : onsets(samples()))
                if (onset.frame >= frame) return true;
            heard_.waitFor(count, std::chrono::seconds(1));
        }
        return false;
    }
    HostTime first() {
        std::lock_guard lock(mutex_);
        return first_;
    }

  private:
    AudioInputEngine& input_;
    std::mutex mutex_;
    std::vector<float> samples_;
    HostTime first_{0};
    Signal heard_;
};

}  // namespace cadrillo::testsupport
