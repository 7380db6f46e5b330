/*
 * Finds a note's placement by scanning the list from the front, so a lookup takes time
 * proportional to the number of placements.
 */
#include "core/score/ScoreReading.h"

#include <algorithm>

namespace cadrillo {

std::optional<ScorePlacement> ScoreReading::placement(std::int64_t noteIndex) const {
    const auto found = std::find_if(placements.begin(), placements.end(),
                                    [&](const ScorePlacement& p) { return p.index == noteIndex; });
    if (found == placements.end()) return std::nullopt;
    return *found;
}

}  // namespace cadrillo
