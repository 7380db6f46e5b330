/*
 * Follows the louder of the two channels sample by sample, smooths the wanted reduction in
 * decibels and applies one common gain to both, which keeps the stereo balance. The soft clipper
 * then bounds what the attack lets through.
 */
#include "core/render/MasterLimiter.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

namespace {

constexpr double peakCeiling = 1e10;

double softClip(double y) {
    const double magnitude = std::fabs(y);
    // Written as a negated test so that NaN also returns here. Above the knee, 1.0 becomes 0.9 +
    // 0.1 * tanh(1), about 0.976.
    if (!(magnitude > MasterLimiter::knee)) return y;
    const double clipped = MasterLimiter::knee +
                           MasterLimiter::kneeWidth * std::tanh((magnitude - MasterLimiter::knee) /
                                                                MasterLimiter::kneeWidth);
    return y < 0 ? -clipped : clipped;
}

}  // namespace

MasterLimiter::MasterLimiter(double sampleRate)
    : attackK_(std::exp(-1 / (attackSeconds * sampleRate))),
      releaseK_(std::exp(-1 / (releaseSeconds * sampleRate))) {}

void MasterLimiter::process(float* left, float* right, SampleFrames frames) {
    const std::int64_t n = frames.value();
    for (std::int64_t i = 0; i < n; ++i) {
        // An infinite or NaN sample must not turn the reduction into NaN for good: the
        // detector sees at most +200 dBFS and passes over NaN.
        double peak = levelFloor;
        for (double x :
             {std::fabs(static_cast<double>(left[i])), std::fabs(static_cast<double>(right[i]))})
            if (x > peak) peak = std::min(x, peakCeiling);
        const double level = 20 * std::log10(peak);
        // A peak at 0 dBFS is 3 dB over, so 2.85 dB of reduction is wanted.
        const double wanted = level > thresholdDB ? (level - thresholdDB) * reductionRatio : 0;
        // The attack coefficient applies while the reduction must grow, the slower release while
        // it shrinks.
        const double k = reductionDB_ < wanted ? attackK_ : releaseK_;
        reductionDB_ = wanted + (reductionDB_ - wanted) * k;
        const double g = makeUpGain * std::pow(10.0, -reductionDB_ / 20);
        left[i] = static_cast<float>(softClip(static_cast<double>(left[i]) * g));
        right[i] = static_cast<float>(softClip(static_cast<double>(right[i]) * g));
    }
}

}  // namespace cadrillo
