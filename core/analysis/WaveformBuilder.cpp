/*
 * Spreads the expected frames evenly over a fixed set of peaks. A running frame index carries over
 * between calls, so blocks must be added in file order.
 */
#include "core/analysis/WaveformBuilder.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

WaveformBuilder::WaveformBuilder(SampleFrames totalFrames, std::int64_t buckets)
    : framesPerBucket_(1), totalFrames_(std::max<std::int64_t>(totalFrames.value(), 1)) {
    std::int64_t count = std::min(totalFrames.value(), buckets);
    if (count < 2) count = 1;
    peaks_.assign(static_cast<std::size_t>(count), 0.0f);
    // 1000 frames in 400 buckets make 2.5 each: frames 0 to 2 fall in bucket 0, 3 and 4 in bucket
    // 1.
    framesPerBucket_ = static_cast<double>(totalFrames_.value()) / static_cast<double>(count);
}

void WaveformBuilder::add(std::span<const float> samples) {
    const auto last = static_cast<double>(peaks_.size() - 1);
    for (float x : samples) {
        double bucket =
            std::min(last, std::trunc(static_cast<double>(frame_.value()) / framesPerBucket_));
        float& peak = peaks_[static_cast<std::size_t>(bucket)];
        // A NaN sample fails both comparisons and leaves the peak unchanged.
        peak = std::max(peak, std::min(std::fabs(x), 1.0f));
        frame_ += SampleFrames(1);
    }
}

Waveform WaveformBuilder::waveform(double sampleRate) const {
    // The duration follows the total given at construction, not the frames added so far.
    return Waveform{peaks_, toSeconds(totalFrames_, sampleRate)};
}

}  // namespace cadrillo
