#pragma once

// Take files decoded into memory for the multitrack timeline and playback. Shared as
// const once made, so any thread may read them without locking.

#include <filesystem>
#include <memory>
#include <vector>

#include "core/analysis/AudioFileReader.h"
#include "core/analysis/WaveColumns.h"

namespace cadrillo {

// What the timeline draws of a decoded take.
struct TakeWave {
    std::shared_ptr<const WaveColumns> columns;
    double rate = 0;

    std::int64_t frames() const { return columns ? columns->frames() : 0; }
};

// A take file decoded whole into memory, immutable once made: its first one or two
// channels as 32-bit float at the file's own rate.
class TakeAudio {
  public:
    TakeAudio(std::vector<std::vector<float>> channels, double rate);

    // None when the file cannot be opened or read.
    static std::shared_ptr<const TakeAudio> load(const std::filesystem::path& file,
                                                 const AudioFileOpener& opener);

    const std::vector<std::vector<float>>& channels() const { return channels_; }
    double rate() const { return rate_; }
    const TakeWave& wave() const { return wave_; }

  private:
    std::vector<std::vector<float>> channels_;
    double rate_;
    TakeWave wave_;
};

}  // namespace cadrillo
