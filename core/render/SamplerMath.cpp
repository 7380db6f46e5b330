/*
 * Computes level, damping and pitch for a starting voice from plain numbers, with no state.
 */
#include "core/render/SamplerMath.h"

#include <algorithm>
#include <cmath>

namespace cadrillo::SamplerMath {

double velocityCurve(std::uint8_t velocity, std::uint8_t velHi, bool layered) {
    // The floor of 1 avoids dividing by a velHi of 0.
    if (layered)
        return std::min(static_cast<double>(velocity) / std::max(static_cast<double>(velHi), 1.0),
                        1.0);
    const double v = static_cast<double>(velocity) / 127.0;
    return v * v;
}

Damping damping(double dampen) {
    // 0.5 gives 0.33 s and about 6708 Hz; 1 gives 0.03 s and 2500 Hz.
    const double d = std::min(dampen, 1.0);
    return {(1 - d) * (1 - d) * 1.2 + 0.03, 2500 * std::pow(7.2, 1 - d)};
}

double pitchRatio(double key, double root, double tuneCents) {
    // An octave above the root is 1200 cents, so the ratio is 2.
    return std::exp2((tuneCents + (key - root) * 100) / 1200);
}

double gain(double bankGain, double noteGain, double curve, double attenuationDB) {
    return bankGain * noteGain * curve * std::pow(10.0, -attenuationDB / 20);
}

}  // namespace cadrillo::SamplerMath
