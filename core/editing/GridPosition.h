#pragma once

// Bar, beat, division and tick of a position or length, for the roll's read-outs, and the
// grid snapping its pointer tools share.

#include <cstdint>
#include <string>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct GridPosition {
    static constexpr int ticksPerQuarter = noteTicksPerQuarter;

    struct Components {
        std::int64_t bar = 0;
        std::int64_t beat = 0;
        std::int64_t division = 0;
        std::int64_t tick = 0;

        friend bool operator==(const Components&, const Components&) = default;
    };

    std::int64_t beatsPerBar = 4;     // at least 1
    QuarterNotes quartersPerBeat{1};  // 4 / the signature's unit
    QuarterNotes division{0.25};      // the grid step inside a beat

    GridPosition() = default;
    // Beats below 1 count as 1; a unit below 1, which no valid meter has, as a quarter.
    GridPosition(const TimeSignature& signature, QuarterNotes division);

    // The division in ticks, at least 1, at most a beat.
    NoteTicks divisionTicks() const;
    // Counted from 0. A position before the part, not finite, or beyond a 64-bit tick count
    // reads as the part's start.
    Components components(QuarterNotes position) const;
    // "bar beat division tick", counted from 1: the part's start reads "1 1 1 1".
    std::string label(QuarterNotes position) const;
    // The four counts as they are: a quarter in 4/4 by sixteenths reads "0 1 0 0".
    std::string lengthLabel(QuarterNotes length) const;
};

namespace NoteEditing {

// Snapping with a step above 0; otherwise the position itself. A position that is not
// finite, or beyond a 64-bit tick count, snaps to itself.

// Down to a grid line, a position a hair (1e-9 of a step) below one counting as on it.
QuarterNotes snapDown(QuarterNotes position, QuarterNotes gridStep);
// To the nearest grid line, halves away from zero.
QuarterNotes snapNearest(QuarterNotes position, QuarterNotes gridStep);
// Down to the grid; without one, down to cells of the fine step (at least minimumLength)
// counted from the origin.
QuarterNotes snapPosition(QuarterNotes position, QuarterNotes origin, QuarterNotes gridStep,
                          QuarterNotes fineStep);

}  // namespace NoteEditing

}  // namespace cadrillo
