/*
 * Folds the far channel into the near one along a quarter circle.
 */
#include "core/render/PanMatrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadrillo {

PanMatrix PanMatrix::make(double pan) {
    const double p = std::isfinite(pan) ? std::clamp(pan, -1.0, 1.0) : 0.0;
    if (p > 0) {
        // At 0.5 the angle is 45 degrees: left keeps 0.707 of itself and right gains 0.707 of
        // left.
        const double theta = p * std::numbers::pi / 2;
        return {std::cos(theta), 0, std::sin(theta), 1};
    }
    const double theta = (p + 1) * std::numbers::pi / 2;
    return {1, std::cos(theta), 0, std::sin(theta)};
}

}  // namespace cadrillo
