#pragma once

// Beat grids for tests: evenly spaced times and the beat maps made of them.

#include <algorithm>
#include <cmath>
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

// Bar one's beats fall on the bars: the first of them from the first bar on lies within
// 70 ms of a bar's start (a first beat tracked before the music may stand off the grid).
inline bool barOneOnTheBars(const BeatMap& map, const std::vector<Seconds>& bars,
                            std::int64_t beatsPerBar) {
    if (bars.empty()) return false;
    const Seconds window(0.07);
    const auto perBar = static_cast<std::size_t>(std::max<std::int64_t>(beatsPerBar, 1));
    auto i = static_cast<std::size_t>(map.barOne);
    while (i + perBar < map.times.size() && map.times[i] < bars.front() - window)
        i += perBar;
    return std::any_of(bars.begin(), bars.end(), [&](Seconds bar) {
        return std::fabs((bar - map.times[i]).value()) <= window.value();
    });
}

inline BeatMap beatMap(std::vector<Seconds> times, std::int64_t barOne, bool byHand = false,
                       BeatMap::Origin origin = BeatMap::Origin::take) {
    return *BeatMap::make(std::move(times), barOne, origin, byHand);
}

}  // namespace cadrillo::testsupport
