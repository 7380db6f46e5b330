#pragma once

// The last step of the Drummer: planned slots turned into timed hits with their
// velocities, swing, feel and humanize.

#include <cstdint>
#include <span>
#include <vector>

#include "core/drums/Drummer.h"
#include "core/drums/DrummerHit.h"

namespace cadrillo::Drummer {

// The planned slots as hits: velocities from role, explicit velocity, the crash rules,
// loudness, dynamics and humanize; positions from bar and step, offset, swing, feel and
// humanize. The settings must be clamped; perBeat is never 0. Sorted by position, then
// by General MIDI note.
std::vector<DrummerHit> render(std::span<const Slot> slots, const DrummerSettings& settings,
                               std::int64_t perBeat, double quartersPerBar);

// How late swing plays a hit at this position in the bar (quarter notes): every second
// eighth, or sixteenth, of a sixteenth grid.
QuarterNotes swingDelay(const DrummerSettings& settings, std::int64_t perBeat,
                        QuarterNotes position);

}  // namespace cadrillo::Drummer
