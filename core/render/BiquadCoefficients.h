#pragma once

// A second-order filter already divided by a0: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.

#include "core/render/EQStage.h"

namespace cadrillo {

struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // The cookbook filter of a stage (shelf slope 1), its frequency kept below half the
    // sample rate less 1 Hz.
    static BiquadCoefficients make(const EQStage& stage, double sampleRate);

    // The magnitude response in dB at an angular frequency of w radians a sample.
    double levelDB(double w) const;

    friend bool operator==(const BiquadCoefficients&, const BiquadCoefficients&) = default;
};

}  // namespace cadrillo
