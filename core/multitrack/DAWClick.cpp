/*
 * Mixes metronome tones into audio buffers from two tick lists: plan() fills one while render()
 * plays the other, and nextCycle() hands the first over to the second. The tone's phase and
 * remaining frames outlive nextCycle(), so a tone can ring on across buffers.
 */
#include "core/multitrack/DAWClick.h"

#include <cmath>
#include <numbers>

namespace cadrillo {

DAWClick::DAWClick(double rate)
    : rate_(rate),
      step_(2 * std::numbers::pi * beatHz / rate),
      length_(static_cast<std::int64_t>(rate * 0.035)) {}

bool DAWClick::plan(Tick tick) {
    if (plannedCount_ >= room) return false;
    planned_[plannedCount_++] = tick;
    return true;
}

void DAWClick::nextCycle() {
    sounding_ = planned_;
    soundingCount_ = plannedCount_;
    plannedCount_ = 0;
    started_ = 0;
}

void DAWClick::reset() {
    plannedCount_ = 0;
    soundingCount_ = 0;
    started_ = 0;
    left_ = 0;
}

void DAWClick::render(float* left, float* right, SampleFrames frames) {
    const std::int64_t n = frames.value();
    for (std::int64_t i = 0; i < n; ++i) {
        // Ticks must be planned in frame order, since the loop stops at the first later one. A
        // tick restarts the single voice, cutting off a tone still ringing.
        while (started_ < soundingCount_ && sounding_[started_].frame <= i) {
            left_ = length_;
            phase_ = 0;
            step_ = 2 * std::numbers::pi * (sounding_[started_].accent ? accentHz : beatHz) / rate_;
            ++started_;
        }
        if (left_ <= 0) continue;
        // Falls from 1 towards 0 over the tone; squared below, it makes the click die away
        // quickly.
        const float g = static_cast<float>(left_) / static_cast<float>(length_);
        const float y = g * g * std::sin(static_cast<float>(phase_)) * 0.45f;
        if (left) left[i] += y;
        if (right) right[i] += y;
        phase_ += step_;
        --left_;
    }
}

}  // namespace cadrillo
