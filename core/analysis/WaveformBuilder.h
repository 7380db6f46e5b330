#pragma once

// Builds a Waveform while a file is read: mono samples go in block by block, each into
// the bucket its frame index falls in. Frames beyond the total fall into the last bucket.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/analysis/Waveform.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class WaveformBuilder {
  public:
    static constexpr std::int64_t defaultBuckets = 400;

    explicit WaveformBuilder(SampleFrames totalFrames, std::int64_t buckets = defaultBuckets);

    void add(std::span<const float> samples);

    SampleFrames totalFrames() const { return totalFrames_; }
    double framesPerBucket() const { return framesPerBucket_; }
    SampleFrames frame() const { return frame_; }
    const std::vector<float>& peaks() const { return peaks_; }

    // The peaks with a duration of totalFrames / sample rate.
    Waveform waveform(double sampleRate) const;

  private:
    double framesPerBucket_;
    SampleFrames totalFrames_;
    SampleFrames frame_{0};
    std::vector<float> peaks_;
};

}  // namespace cadrillo
