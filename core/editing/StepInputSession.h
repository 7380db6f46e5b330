#pragma once

// A running step entry into one part: each key press gives the note to add at the step
// position and moves the position on; keys pressed while others are held join their chord;
// chord mode stacks every key on one spot; a rest moves on without a note; a sustain makes
// the notes just entered one step longer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/editing/StepInput.h"
#include "core/model/PartNote.h"

namespace cadrillo {

struct StepInputSession {
    QuarterNotes position;                  // where the next step goes
    std::optional<QuarterNotes> lastStart;  // of the latest key press; none after a rest
    std::set<std::uint8_t> held;            // keys down now
    std::set<std::uint8_t> added;           // pitches entered at addedStart
    std::optional<QuarterNotes> addedStart;
    std::optional<QuarterNotes> chordStart;  // where chord-mode notes go

    StepInputSession() = default;
    // Never before the part's start.
    explicit StepInputSession(QuarterNotes position);

    // The note the key enters.
    PartNote press(std::uint8_t pitch, const StepInput& input);
    // The pitch when it was held.
    std::optional<std::uint8_t> release(std::uint8_t pitch);
    void rest(const StepInput& input);
    // The notes with those just entered one step longer; unchanged after a rest.
    std::vector<PartNote> sustain(std::vector<PartNote> notes, const StepInput& input);

    friend bool operator==(const StepInputSession&, const StepInputSession&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::StepInputSession> {
    std::size_t operator()(const cadrillo::StepInputSession& s) const noexcept;
};
