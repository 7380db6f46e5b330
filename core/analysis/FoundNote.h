#pragma once

// A note the note finder found: frames of the joined model output (NoteFinderWindows),
// its MIDI pitch and loudness, and for sung notes its pitch bends.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct FoundNote {
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;  // the frame after its last
    std::int64_t pitch = 0;     // MIDI note: key index + 21
    float amplitude = 0;        // mean note activation over its frames, 0...1
    // Per frame from startFrame: the deviation in contour bins (thirds of a semitone);
    // none when not computed.
    std::optional<std::vector<int>> bends;
    // Added to the start frame's time by the clean-up; the end does not move.
    Seconds startOffset{0};

    // NoteFinderWindows::time of the start frame plus the offset.
    Seconds startTime() const;
    // NoteFinderWindows::time of the end frame.
    Seconds endTime() const;

    friend bool operator==(const FoundNote&, const FoundNote&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::FoundNote> {
    std::size_t operator()(const cadrillo::FoundNote& note) const noexcept;
};
