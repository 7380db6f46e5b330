#pragma once

// Edits of a part's controller events: drawing a ramp in a lane, clearing a lane, reading a
// lane's value at a position, and turning the sustain pedal into note lengths.

#include <optional>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"

namespace cadrillo::ControllerEditing {

// The kind's events from `from` to `to` replaced by a straight ramp from the start value at
// `from` to the end value at `to`, one event every step (1/16 quarter for a step that is not
// above 0), at least one. Sorted by position.
std::vector<ControllerEvent> drawRamp(const std::vector<ControllerEvent>& events,
                                      ControllerKind kind, std::int64_t startValue,
                                      std::int64_t endValue, QuarterNotes from, QuarterNotes to,
                                      QuarterNotes step);

// Every event not of the kind.
std::vector<ControllerEvent> removing(const std::vector<ControllerEvent>& events,
                                      ControllerKind kind);

// The value of the kind's last event at or before the position; none before its first.
std::optional<std::int64_t> valueAt(const std::vector<ControllerEvent>& events, ControllerKind kind,
                                    QuarterNotes position);

struct SustainedNotes {
    std::vector<PartNote> notes;
    std::vector<ControllerEvent> events;

    friend bool operator==(const SustainedNotes&, const SustainedNotes&) = default;
};
// Each note ending while the pedal is down lasts until the pedal comes up (a pedal never
// released lengthens nothing); the sustain events are removed.
SustainedNotes sustainToLength(const std::vector<PartNote>& notes,
                               const std::vector<ControllerEvent>& events);

// Stable: events at one position keep their order.
std::vector<ControllerEvent> sortedByPosition(std::vector<ControllerEvent> events);

}  // namespace cadrillo::ControllerEditing
