#pragma once

// The master bus: a peak limiter at -3 dBFS (20:1), +1.71 dB of make-up gain and a soft
// clipper that keeps every sample within 1.0. In place on the render thread.

#include "core/model/TimeUnits.h"

namespace cadrillo {

class MasterLimiter {
  public:
    static constexpr double thresholdDB = -3;
    static constexpr double reductionRatio = 0.95;  // of the excess in dB
    static constexpr double attackSeconds = 0.003;
    static constexpr double releaseSeconds = 0.2;
    static constexpr double makeUpGain = 1.217586992845256;  // +1.71 dB
    static constexpr double levelFloor = 1e-9;               // -180 dB
    static constexpr double knee = 0.9;
    static constexpr double kneeWidth = 0.1;

    explicit MasterLimiter(double sampleRate);

    void process(float* left, float* right, SampleFrames frames);

    double reductionDB() const { return reductionDB_; }
    double attackK() const { return attackK_; }
    double releaseK() const { return releaseK_; }

  private:
    double reductionDB_ = 0;
    double attackK_;
    double releaseK_;
};

}  // namespace cadrillo
