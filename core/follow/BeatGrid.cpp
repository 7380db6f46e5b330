/*
 * Derives a steady beat from a take and rounds times to its half beats.
 */
#include "core/follow/BeatGrid.h"

#include <cmath>

namespace cadrillo {

std::optional<BeatGrid> BeatGrid::forTake(const Take& take) {
    if (!take.bpm || take.bpm->value() < 1 || !take.downbeatOffset) return std::nullopt;
    return BeatGrid{*take.downbeatOffset + take.latencyOffset,
                    Seconds(60.0 / static_cast<double>(take.bpm->value()))};
}

Seconds BeatGrid::nearestHalfBeat(Seconds time) const {
    const Seconds half = secondsPerBeat / 2.0;
    // At 120 bpm from 0.2, half is 0.25: 0.6 is 1.6 halves in, giving 0.7.
    return firstBeat + half * std::round((time - firstBeat) / half);
}

}  // namespace cadrillo
