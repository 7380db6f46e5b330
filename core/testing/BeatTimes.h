#pragma once

// Beat grids for tests: evenly spaced times and the beat maps made of them.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/model/BeatMap.h"

namespace cadrillo::testsupport {

// `count` times `step` seconds apart from `first`.
inline std::vector<Seconds> everyBeat(double first, double step, int count) {
    std::vector<Seconds> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(first + step * i);
    return out;
}

inline BeatMap beatMap(std::vector<Seconds> times, std::int64_t barOne, bool byHand = false,
                       BeatMap::Origin origin = BeatMap::Origin::take) {
    return *BeatMap::make(std::move(times), barOne, origin, byHand);
}

}  // namespace cadrillo::testsupport
