#pragma once

// The roll benchmarks' parts: notes spread at random over the bars, in start order, the
// same for the same seed.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/model/PartNote.h"

namespace cadrillo::benchsupport {

inline std::vector<PartNote> randomPart(int bars, int count, unsigned seed, int lowestPitch,
                                        int highestPitch) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pitch(lowestPitch, highestPitch), velocity(40, 120);
    std::uniform_real_distribution<double> at(0, bars * 4.0), length(0.125, 2);
    std::vector<PartNote> notes;
    for (int i = 0; i < count; ++i)
        notes.emplace_back(static_cast<std::uint8_t>(pitch(random)), QuarterNotes(at(random)),
                           QuarterNotes(length(random)),
                           static_cast<std::uint8_t>(velocity(random)));
    std::sort(notes.begin(), notes.end(),
              [](const PartNote& a, const PartNote& b) { return a.start < b.start; });
    return notes;
}

}  // namespace cadrillo::benchsupport
