/*
 * Measures a block's loudness from its tail and its pitch from the whole block after decimation,
 * then lets the smoother decide what to show.
 */
#include "core/analysis/TunerListener.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/PitchDetector.h"

namespace cadrillo {

TunerListener::Heard TunerListener::reading(std::span<const float> samples, double sampleRate,
                                            double reference) {
    const auto last = samples.last(std::min(samples.size(), levelSamples));
    float sum = 0;
    for (float x : last)
        sum += x * x;
    Heard heard;
    // The divisor stays 2048 for shorter blocks: 512 samples of amplitude 0.5 give sqrt(128 /
    // 2048) = 0.25, not 0.5.
    heard.level = std::sqrt(sum * (1.0f / static_cast<float>(levelSamples)));
    auto decimated = PitchDetector::decimate(samples, sampleRate);
    // The detector needs the decimated rate, as the samples no longer run at the original one.
    if (auto found = PitchDetector::detect(decimated.samples, decimated.sampleRate))
        heard.reading = TunerReading(found->frequency, reference);
    return heard;
}

std::optional<TunerReading> TunerListener::listen(std::span<const float> samples, double sampleRate,
                                                  double reference) {
    auto heard = reading(samples, sampleRate, reference);
    return smoother.add(heard.reading, heard.level);
}

}  // namespace cadrillo
