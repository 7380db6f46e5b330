/*
 * Turns the parts of a program into lists that the render thread reads by index instead of looking
 * up ids. The lanes are sorted and made unique first, because laneIndex finds them by binary
 * search and the lane numbers of the events come from it.
 */
#include "core/multitrack/DAWProgram.h"

#include <algorithm>

namespace cadrillo {

DAWProgram::DAWProgram(Parts parts)
    : bpm_(parts.bpm),
      beat_(4.0 / static_cast<double>(std::max<std::int64_t>(1, parts.meter.unit))),
      beatsPerBar_(std::max<std::int64_t>(1, parts.meter.beats)),
      timeline_(std::move(parts.timeline)),
      audio_(std::move(parts.audio)),
      loop_(parts.loop),
      takes_(std::move(parts.takes)) {
    std::sort(parts.lanes.begin(), parts.lanes.end());
    parts.lanes.erase(std::unique(parts.lanes.begin(), parts.lanes.end()), parts.lanes.end());
    for (const auto& id : parts.lanes) {
        // A lane without a sampler keeps its place with a null one.
        const auto found = parts.samplers.find(id);
        lanes_.push_back(Lane{id, found == parts.samplers.end() ? nullptr : found->second, {}});
    }
    eventLane_.reserve(timeline_.size());
    for (const auto& event : timeline_)
        eventLane_.push_back(laneIndex(event.lane));
    audioTake_.reserve(audio_.size());
    for (std::size_t i = 0; i < audio_.size(); ++i) {
        const auto found = takes_.find(audio_[i].take);
        // The plain pointer stays good because takes_ holds the take for as long as the program
        // lives.
        audioTake_.push_back(found == takes_.end() ? nullptr : found->second.get());
        if (const auto lane = laneIndex(audio_[i].lane); lane != noLane)
            lanes_[lane].audio.push_back(i);
    }
    const auto schedule =
        DAWSchedule::viewing(timeline_, loop_, bpm_, parts.sampleRate, QuarterNotes(0));
    // Sized for a cycle of maxFrames with this loop, tempo and sample rate, so that the render
    // thread needn't allocate.
    hits_.reserve(schedule.hitCapacity(SampleFrames(maxFrames)));
    laneRender_.resize(lanes_.size());
}

std::size_t DAWProgram::laneIndex(const UUID& lane) const {
    const auto found = std::lower_bound(lanes_.begin(), lanes_.end(), lane,
                                        [](const Lane& l, const UUID& id) { return l.id < id; });
    return found != lanes_.end() && found->id == lane
               ? static_cast<std::size_t>(found - lanes_.begin())
               : noLane;
}

}  // namespace cadrillo
