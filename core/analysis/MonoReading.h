#pragma once

// An audio file read once from its first to its last frame as the mean of its channels,
// one block of up to 65,536 frames at a time.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/analysis/AudioFileReader.h"

namespace cadrillo {

class MonoReading {
  public:
    // Throws AudioFileOpening::StillArriving, the opener's errors, and AudioFileError
    // for a file without channels or a sample rate.
    MonoReading(const std::filesystem::path& file, const AudioFileOpener& opener);

    double sampleRate() const { return reader_->sampleRate(); }
    SampleFrames length() const { return reader_->length(); }

    // Hands every block to `take` until the end or a read of 0 frames; throws what a read
    // throws.
    void read(const std::function<void(std::span<const float>)>& take);

  private:
    std::unique_ptr<AudioFileReader> reader_;
};

}  // namespace cadrillo
