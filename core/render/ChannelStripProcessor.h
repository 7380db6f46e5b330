#pragma once

// A lane's strip in place on a stereo pair: a gain gliding to its target, the EQ as biquads
// (direct form I, 64-bit) and the pan matrix. Runs on the render thread; update and
// process neither allocate nor free.

#include <utility>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/render/BiquadCoefficients.h"
#include "core/render/PanMatrix.h"
#include "core/render/StripSettings.h"

namespace cadrillo {

class ChannelStripProcessor {
  public:
    static constexpr std::size_t reservedStages = 5;  // the most an EQ yields
    static constexpr double glideSeconds = 0.01;

    struct Stage {
        BiquadCoefficients c;
        std::pair<double, double> x1{}, x2{}, y1{}, y2{};
    };

    ChannelStripProcessor(double sampleRate, const StripSettings& settings = {});

    // A new target gain (taken at once without glide), coefficients and pan. The same
    // number of stages keeps the filter memories; another number starts them at 0.
    // Stages beyond the reserved room are not run.
    void update(const StripSettings& settings, bool glide);
    void process(float* left, float* right, SampleFrames frames);

    double sampleRate() const { return sampleRate_; }
    const std::vector<Stage>& stages() const { return stages_; }
    const PanMatrix& matrix() const { return matrix_; }
    bool panned() const { return panned_; }
    double gain() const { return gain_; }
    double target() const { return target_; }
    double glide() const { return glide_; }

  private:
    double sampleRate_;
    std::vector<Stage> stages_;
    PanMatrix matrix_;
    bool panned_ = false;
    double gain_ = 1;
    double target_ = 1;
    double glide_;
};

}  // namespace cadrillo
