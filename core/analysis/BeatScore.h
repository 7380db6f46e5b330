#pragma once

// Found beat times against the truth.

#include <span>

#include "core/model/TimeUnits.h"

namespace cadrillo {

namespace BeatScore {

// The F-measure of the one-to-one matching of beats within the tolerance.
double score(std::span<const Seconds> found, std::span<const Seconds> truth, Seconds tolerance);
// Whether at least 80 % of the other times within the reference's span lie within the
// tolerance of a reference time.
bool agrees(std::span<const Seconds> reference, std::span<const Seconds> other, Seconds tolerance);
// How many of the other times lie farther than the tolerance from every reference time.
std::size_t unmatched(std::span<const Seconds> reference, std::span<const Seconds> other,
                      Seconds tolerance);

}  // namespace BeatScore

}  // namespace cadrillo
