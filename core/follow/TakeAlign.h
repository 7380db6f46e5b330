#pragma once

// The time offset between two recordings of a song from their onset envelopes: the lag
// with the highest normalised cross-correlation.

#include <optional>
#include <span>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo::TakeAlign {

// From this score on an offset is trusted.
inline constexpr double minimumScore = 0.6;

struct Alignment {
    Seconds offset{0};  // an event at t in a lies at t + offset in b
    double score = 0;   // normalised cross-correlation, at most 1
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

// Lags up to the search range either way; none for empty envelopes, a frame rate of 0 or
// less, or when every overlap is silent.
std::optional<Alignment> align(std::span<const float> a, std::span<const float> b,
                               double framesPerSecond, double searchSeconds);

// Running sums of squares with a leading 0, one longer than the values.
std::vector<double> cumulativeEnergy(std::span<const float> values);

}  // namespace cadrillo::TakeAlign
