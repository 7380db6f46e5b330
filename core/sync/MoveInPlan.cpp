/*
 * Derives a song count and two ordered sub-lists from a plan's steps, copying steps out and
 * leaving the plan unchanged.
 */
#include "core/sync/MoveInPlan.h"

#include <set>

namespace cadrillo {

int MoveInPlan::songCount() const {
    std::set<std::string> songs;
    // Steps sharing a song folder count once; a step with no song or an empty one adds nothing.
    for (const auto& step : steps)
        if (step.song && !step.song->empty()) songs.insert(*step.song);
    return static_cast<int>(songs.size());
}

std::vector<MoveInStep> MoveInPlan::nonRecordingSteps() const {
    std::vector<MoveInStep> out;
    for (const auto& step : steps)
        if (!step.isRecording) out.push_back(step);
    return out;
}

std::vector<MoveInStep> MoveInPlan::recordingSteps() const {
    std::vector<MoveInStep> out;
    for (const auto& step : steps)
        if (step.isRecording) out.push_back(step);
    return out;
}

}  // namespace cadrillo
