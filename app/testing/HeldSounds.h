#pragma once

// A sound loader whose loads wait until the test lets them go, one at a time or all, and
// count how many began and how many read at once. The real sounds come from a folder.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <utility>

#include "app/audio/SoundLoader.h"
#include "platform/audio/SndfileSampleFileReader.h"

namespace cadrillo::testsupport {

class HeldSounds {
  public:
    explicit HeldSounds(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // Lets every load go before the loader ends, which waits for the loads under way.
    ~HeldSounds() { release(); }

    SoundLoader& loader() { return loader_; }
    // Lets one load go, or every load from now on.
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++let_;
        changed_.notify_all();
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool waitStarted(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return started_ >= count; });
    }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int mostAtOnce() {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }

  private:
    LoadedSound load(InstrumentPreset preset) {
        {
            std::unique_lock lock(mutex_);
            ++started_;
            mostAtOnce_ = std::max(mostAtOnce_, started_ - finished_);
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_ || let_ > 0; });
            if (!released_) --let_;
        }
        struct Finished {
            HeldSounds& sounds;
            ~Finished() {
                std::lock_guard lock(sounds.mutex_);
                ++sounds.finished_;
            }
        } finished{*this};
        const SndfileSampleFileReader reader;
        return LoadedSound::load(folder_, preset, reader);
    }

    const std::filesystem::path folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int let_ = 0;
    int started_ = 0;
    int finished_ = 0;
    int mostAtOnce_ = 0;
    // Last, so it ends first, once everything is let go.
    SoundLoader loader_{[this](InstrumentPreset preset) { return load(preset); }};
};

}  // namespace cadrillo::testsupport
