#pragma once

// The first placement of each note of a reading, found without walking the list per
// note.

#include <cstdint>
#include <unordered_map>

#include "core/score/ScoreReading.h"

namespace cadrillo {

class PlacementIndex {
  public:
    explicit PlacementIndex(const ScoreReading& reading) {
        first_.reserve(reading.placements.size());
        for (const ScorePlacement& p : reading.placements)
            first_.try_emplace(p.index, &p);
    }

    const ScorePlacement* find(std::int64_t noteIndex) const {
        const auto found = first_.find(noteIndex);
        return found == first_.end() ? nullptr : found->second;
    }

  private:
    std::unordered_map<std::int64_t, const ScorePlacement*> first_;
};

}  // namespace cadrillo
