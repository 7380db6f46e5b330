#pragma once

// One peak of an onset envelope.

#include <span>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct OnsetPeak {
    // From the start of the audio.
    Seconds seconds{0};
    // The envelope's value at the peak.
    float strength = 0;

    // The local maxima above a tenth of the envelope's largest value, in time order; of
    // two closer than `minimumGap` the stronger stays (the earlier when equal). Empty for
    // an empty or silent envelope or a frame rate not above 0.
    static std::vector<OnsetPeak> pick(std::span<const float> envelope, double framesPerSecond,
                                       Seconds minimumGap);

    friend bool operator==(const OnsetPeak&, const OnsetPeak&) = default;
};

}  // namespace cadrillo
