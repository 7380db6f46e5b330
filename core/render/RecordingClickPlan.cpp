/*
 * Settles count-in and click together, because a count-in needs the click even when the take
 * itself runs without one.
 */
#include "core/render/RecordingClickPlan.h"

#include <algorithm>

namespace cadrillo {

RecordingClickPlan RecordingClickPlan::make(bool clickRunning, std::int64_t countInBars,
                                            bool clickWhileRecording) {
    RecordingClickPlan plan;
    // A running click gives 0 bars; otherwise 5 asked for become 2.
    plan.countInBars = clickRunning || countInBars < 1 ? 0 : std::min<std::int64_t>(countInBars, 2);
    plan.usesClick = clickRunning || clickWhileRecording || plan.countInBars > 0;
    plan.clickDuringTake = clickRunning || clickWhileRecording;
    return plan;
}

}  // namespace cadrillo
