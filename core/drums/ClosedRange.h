#pragma once

// Both ends included, like the ranges the drum settings clamp into.

#include <algorithm>

namespace cadrillo {

template <class T>
struct ClosedRange {
    T lowerBound;
    T upperBound;

    constexpr bool contains(T x) const { return x >= lowerBound && x <= upperBound; }
    constexpr T clamped(T x) const { return std::min(std::max(x, lowerBound), upperBound); }

    friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace cadrillo
