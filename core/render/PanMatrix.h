#pragma once

// The stereo pan law as one 2x2 matrix, made from a pan of -1 (left) to 1 (right).

namespace cadrillo {

// left out = a left + b right; right out = c left + d right.
struct PanMatrix {
    double a = 1, b = 0, c = 0, d = 1;

    // A pan of -1 (left) to 1 (right): the far channel falls and moves into the near one,
    // the near one stays whole. Not finite counts as 0.
    static PanMatrix make(double pan);

    friend bool operator==(const PanMatrix&, const PanMatrix&) = default;
};

}  // namespace cadrillo
