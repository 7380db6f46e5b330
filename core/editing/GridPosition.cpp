/*
 * Converts quarter-note positions to whole note ticks and splits them by integer division into
 * bar, beat, division and tick; both labels print that split. Beat, bar and division are held to 1
 * tick or more before they divide, since the fields are public and may hold anything. The snapping
 * functions stay in quarter notes and use the tick conversion just to turn away positions that
 * cannot be counted.
 */
#include "core/editing/GridPosition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/editing/EditingMath.h"
#include "core/editing/NoteEdit.h"

namespace cadrillo {

namespace {

// Whole ticks; none for a value that has no tick count (not finite, or too large for 64
// bits).
std::optional<std::int64_t> ticksOf(QuarterNotes q) {
    if (auto t = toNoteTicks(q)) return t->value();
    return std::nullopt;
}

// At least 1; a beat too long to count in ticks counts as the longest.
std::int64_t beatTicks(QuarterNotes quartersPerBeat) {
    const auto b = ticksOf(quartersPerBeat);
    // NaN fails the comparison and so gives 1, as does a negative value too large to count.
    if (!b) return quartersPerBeat > QuarterNotes(0) ? std::numeric_limits<std::int64_t>::max() : 1;
    return std::max<std::int64_t>(*b, 1);
}

bool hasTickCount(QuarterNotes q) {
    return toNoteTicks(q).has_value();
}

}  // namespace

GridPosition::GridPosition(const TimeSignature& signature, QuarterNotes division)
    : beatsPerBar(std::max<std::int64_t>(signature.beats, 1)),
      quartersPerBeat(signature.unit >= 1 ? 4.0 / static_cast<double>(signature.unit) : 1.0),
      division(division) {}

NoteTicks GridPosition::divisionTicks() const {
    const std::int64_t beat = beatTicks(quartersPerBeat);
    if (beat <= 1) return NoteTicks(1);
    // Zero and negative divisions end up as 1 tick through the clamp.
    const auto d = ticksOf(editing::finiteOrZero(division));
    // A division too long to count in ticks is longer than any beat.
    const std::int64_t ticks = d ? *d : (division > QuarterNotes(0) ? beat : 1);
    return NoteTicks(std::clamp<std::int64_t>(ticks, 1, beat));
}

GridPosition::Components GridPosition::components(QuarterNotes position) const {
    const std::int64_t t = std::max<std::int64_t>(ticksOf(position).value_or(0), 0);
    const std::int64_t b = beatTicks(quartersPerBeat);
    // beatsPerBar is raised to 1 again because it can be set without the constructor, and a zero
    // bar would divide by zero below. If the product overflows, the bar takes the largest count,
    // so shorter positions stay in bar 0.
    std::int64_t bar = 0;
    if (__builtin_mul_overflow(std::max<std::int64_t>(beatsPerBar, 1), b, &bar))
        bar = std::numeric_limits<std::int64_t>::max();
    const std::int64_t d = divisionTicks().value();
    Components c;
    // In 4/4 with a division of 0.25, position 5.5 gives bar 1, then 1.5 left gives beat 1, then
    // 0.5 left gives division 2 and tick 0, which label shows as "2 2 3 1". Divisions restart at
    // each beat, so a beat's last one is short when d does not divide b.
    c.bar = t / bar;
    const std::int64_t r = t % bar;
    c.beat = r / b;
    const std::int64_t r2 = r % b;
    c.division = r2 / d;
    c.tick = r2 % d;
    return c;
}

std::string GridPosition::label(QuarterNotes position) const {
    const auto c = components(position);
    return std::to_string(c.bar + 1) + " " + std::to_string(c.beat + 1) + " " +
           std::to_string(c.division + 1) + " " + std::to_string(c.tick + 1);
}

std::string GridPosition::lengthLabel(QuarterNotes length) const {
    const auto c = components(length);
    return std::to_string(c.bar) + " " + std::to_string(c.beat) + " " + std::to_string(c.division) +
           " " + std::to_string(c.tick);
}

namespace NoteEditing {

QuarterNotes snapDown(QuarterNotes position, QuarterNotes gridStep) {
    if (!hasTickCount(position)) return position;
    return editing::floorToGrid(position, editing::finiteOrZero(gridStep));
}

QuarterNotes snapNearest(QuarterNotes position, QuarterNotes gridStep) {
    if (!hasTickCount(position)) return position;
    return editing::roundToGrid(position, editing::finiteOrZero(gridStep));
}

QuarterNotes snapPosition(QuarterNotes position, QuarterNotes origin, QuarterNotes gridStep,
                          QuarterNotes fineStep) {
    if (!hasTickCount(position)) return position;
    const QuarterNotes grid = editing::finiteOrZero(gridStep);
    // Grid lines count from position 0; the origin matters just for the fine step below.
    if (grid > QuarterNotes(0)) return editing::floorToGrid(position, grid);
    origin = editing::finiteOrZero(origin);
    const QuarterNotes step = std::max(editing::finiteOrZero(fineStep), minimumLength);
    // With origin 0.1 and step 0.25, position 0.7 lies 0.6 past the origin, is floored to 0.5 and
    // lands on 0.6.
    const QuarterNotes snapped = origin + editing::floorToGrid(position - origin, step);
    return editing::isFinite(snapped) ? snapped : position;
}

}  // namespace NoteEditing

}  // namespace cadrillo
