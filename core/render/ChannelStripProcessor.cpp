/*
 * Runs a stereo buffer in place, frame by frame, through a gliding gain, a chain of biquads and a
 * pan matrix. update() sets the target gain, coefficients and matrix, while process() carries the
 * gain and the filter memories from one buffer to the next. The room reserved in the constructor
 * bounds the stage count, so update() stays within it.
 */
#include "core/render/ChannelStripProcessor.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

// The glide factor is the share of the gain gap left after one frame: at 48000 Hz it is
// exp(-1/480), so 480 frames (10 ms) leave about 37 % of the gap.
ChannelStripProcessor::ChannelStripProcessor(double sampleRate, const StripSettings& settings)
    : sampleRate_(sampleRate), glide_(std::exp(-1 / (glideSeconds * sampleRate))) {
    stages_.reserve(reservedStages);
    update(settings, false);
}

void ChannelStripProcessor::update(const StripSettings& settings, bool glide) {
    target_ = settings.gain;
    if (!glide) gain_ = target_;
    const std::size_t count = std::min(settings.stages.size(), stages_.capacity());
    if (count == stages_.size()) {
        for (std::size_t i = 0; i < count; ++i)
            stages_[i].c = BiquadCoefficients::make(settings.stages[i], sampleRate_);
    } else {
        stages_.clear();
        for (std::size_t i = 0; i < count; ++i)
            stages_.push_back({BiquadCoefficients::make(settings.stages[i], sampleRate_)});
    }
    matrix_ = PanMatrix::make(settings.pan);
    panned_ = settings.pan != 0;
}

void ChannelStripProcessor::process(float* left, float* right, SampleFrames frames) {
    const std::int64_t n = frames.value();
    for (std::int64_t i = 0; i < n; ++i) {
        gain_ = target_ + glide_ * (gain_ - target_);
        double l = static_cast<double>(left[i]) * gain_;
        double r = static_cast<double>(right[i]) * gain_;
        for (auto& s : stages_) {
            const double yl = s.c.b0 * l + s.c.b1 * s.x1.first + s.c.b2 * s.x2.first -
                              s.c.a1 * s.y1.first - s.c.a2 * s.y2.first;
            const double yr = s.c.b0 * r + s.c.b1 * s.x1.second + s.c.b2 * s.x2.second -
                              s.c.a1 * s.y1.second - s.c.a2 * s.y2.second;
            // The older memory is overwritten first; the other order would lose the previous
            // sample.
            s.x2 = s.x1;
            s.x1 = {l, r};
            s.y2 = s.y1;
            s.y1 = {yl, yr};
            l = yl;
            r = yr;
        }
        if (panned_) {
            const double pl = matrix_.a * l + matrix_.b * r;
            // Needs the unpanned l, hence the temporaries.
            const double pr = matrix_.c * l + matrix_.d * r;
            l = pl;
            r = pr;
        }
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
    }
}

}  // namespace cadrillo
