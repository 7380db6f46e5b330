#pragma once

// A take's steady beat from its tempo and first downbeat, for snapping chord changes to
// half beats.

#include <optional>

#include "core/model/Take.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct BeatGrid {
    Seconds firstBeat{0};       // first beat of bar 1 in the take's audio
    Seconds secondsPerBeat{0};  // 60 / bpm

    // None when the take has no tempo of at least 1 bpm or no downbeat offset.
    static std::optional<BeatGrid> forTake(const Take& take);

    Seconds nearestHalfBeat(Seconds time) const;
    Seconds snap(Seconds time) const { return nearestHalfBeat(time); }

    friend bool operator==(const BeatGrid&, const BeatGrid&) = default;
};

}  // namespace cadrillo
