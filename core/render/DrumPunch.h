#pragma once

// Shapes a drummer lane by the drummer's intensity: below the neutral 40 it only turns
// the drums down; above it drives them into a soft saturation whose full-scale output is
// a set level.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo {

namespace DrumPunch {

inline constexpr std::size_t tableSize = 2049;
inline constexpr std::int64_t neutralIntensity = 40;

struct Gains {
    double pre = 0.03125;  // scales the sample before the curve
    double post = 4;       // scales the curve's output

    friend bool operator==(const Gains&, const Gains&) = default;
};

inline constexpr Gains neutral{0.03125, 4};

// None at 40 or below; intensities are limited to 0...100.
std::optional<double> drive(std::int64_t intensity);
double level(std::int64_t intensity);
Gains gains(std::int64_t intensity);

// tanh(8u) at 2049 points from u = -1 to 1; built once, before any render uses it.
const std::array<float, tableSize>& table();
// The table curve with linear interpolation, held at tanh(+-8) beyond it; NaN gives 0.
float shape(float u);
inline float apply(float x, double pre, double post) {
    return shape(x * static_cast<float>(pre)) * static_cast<float>(post);
}

}  // namespace DrumPunch

// One drummer lane's punch: the current gains and the intensity changes waiting at
// frame offsets within the coming buffers. Made with the lane's sampler, off the render
// thread (which also builds the curve's table); processing neither allocates nor frees.
class DrumPunchState {
  public:
    static constexpr std::size_t reservedChanges = 64;

    struct Change {
        std::int64_t frame = 0;  // offset from the start of the buffer to come
        std::int64_t intensity = DrumPunch::neutralIntensity;
        bool applied = false;

        friend bool operator==(const Change&, const Change&) = default;
    };

    DrumPunchState();

    // A note at this offset carries an intensity: a change when it differs from the
    // current one, dropped when the reserved room is full.
    void noteIntensity(std::int64_t intensity, SampleFrames frame);
    // Drops the waiting changes and the intensity last seen, keeping the gains in force and
    // the changes' room.
    void forgetChanges() {
        changes_.clear();
        intensity_.reset();
    }
    // In place on both channels after the lane's sampler rendered into them.
    void process(float* left, float* right, SampleFrames frames);

    const DrumPunch::Gains& gains() const { return gains_; }
    const std::vector<Change>& changes() const { return changes_; }
    std::optional<std::int64_t> intensity() const { return intensity_; }

  private:
    DrumPunch::Gains gains_ = DrumPunch::neutral;
    std::vector<Change> changes_;
    std::optional<std::int64_t> intensity_;
};

}  // namespace cadrillo
