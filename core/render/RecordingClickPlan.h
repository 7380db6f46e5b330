#pragma once

// Whether one recording counts in, clicks at all, and keeps clicking during the take.

#include <cstdint>

namespace cadrillo {

struct RecordingClickPlan {
    std::int64_t countInBars = 0;
    bool usesClick = false;
    bool clickDuringTake = false;

    RecordingClickPlan() = default;
    RecordingClickPlan(std::int64_t countInBars, bool usesClick, bool clickDuringTake)
        : countInBars(countInBars), usesClick(usesClick), clickDuringTake(clickDuringTake) {}

    // A click that already runs is never interrupted by a count-in and keeps going.
    static RecordingClickPlan make(bool clickRunning, std::int64_t countInBars,
                                   bool clickWhileRecording);

    friend bool operator==(const RecordingClickPlan&, const RecordingClickPlan&) = default;
};

}  // namespace cadrillo
