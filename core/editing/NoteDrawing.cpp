/*
 * Notes are drawn into a copy of the list and returned in one of two ways. pencilNote and brush go
 * through NoteEdit::make, which rounds, sorts and selects the new notes by the flags appended for
 * them; addNote and setNoteLength return the plain list in its given order, so an index into it
 * still names the same note afterwards. The pencil and addNote share placed, which moves a note
 * earlier to fit the part, whereas the brush cuts it short.
 */
#include "core/editing/NoteDrawing.h"

#include <algorithm>
#include <cmath>

#include "core/editing/EditingMath.h"

namespace cadrillo::NoteEditing {

namespace {

constexpr std::uint8_t newNoteVelocity = 100;

std::uint8_t drawnPitch(int pitch) {
    return static_cast<std::uint8_t>(std::clamp(pitch, 0, 127));
}

// A new note at the position snapped down to the grid, at least a grid cell long, moved
// earlier so that it ends within the part.
PartNote placed(int pitch, QuarterNotes position, QuarterNotes length, std::uint8_t velocity,
                QuarterNotes grid, QuarterNotes partLength) {
    // The length is settled first, because the latest possible start depends on it. In a part of 4
    // with grid 1, a length of 2 at 3.7 snaps down to 3 and then moves back to 2, so that it ends
    // at 4.
    length = std::max(editing::finiteOrZero(length), std::max(grid, minimumLength));
    if (length > partLength) length = partLength;
    const QuarterNotes snapped =
        std::max(editing::floorToGrid(editing::finiteOrZero(position), grid), QuarterNotes(0));
    const QuarterNotes start = std::min(snapped, std::max(partLength - length, QuarterNotes(0)));
    return PartNote(drawnPitch(pitch), start, std::min(partLength - start, length), velocity);
}

}  // namespace

NoteEdit pencilNote(const std::vector<PartNote>& notes, int pitch, const PartNote& noteTemplate,
                    bool noSnap, QuarterNotes position, QuarterNotes gridStep,
                    QuarterNotes partLength) {
    // Without snapping the grid is 0, which also lowers the shortest length in placed to
    // minimumLength.
    const QuarterNotes grid = noSnap ? QuarterNotes(0) : editing::finiteOrZero(gridStep);
    std::vector<PartNote> out = notes;
    out.push_back(placed(pitch, position, noteTemplate.length, noteTemplate.velocity, grid,
                         editing::finiteOrZero(partLength)));
    std::vector<bool> flags(notes.size(), false);
    flags.push_back(true);
    return NoteEdit::make(std::move(out), flags);
}

std::vector<PartNote> addNote(std::vector<PartNote> notes, int pitch, QuarterNotes position,
                              QuarterNotes length, QuarterNotes gridStep, QuarterNotes partLength) {
    notes.push_back(placed(pitch, position, length, newNoteVelocity,
                           editing::finiteOrZero(gridStep), editing::finiteOrZero(partLength)));
    return notes;
}

std::vector<PartNote> setNoteLength(std::vector<PartNote> notes, std::int64_t index,
                                    QuarterNotes position, QuarterNotes gridStep,
                                    QuarterNotes partLength) {
    if (!editing::isIndex(index, notes.size())) return notes;
    const QuarterNotes grid = editing::finiteOrZero(gridStep);
    const QuarterNotes L = editing::finiteOrZero(partLength);
    const QuarterNotes p = editing::roundToGrid(editing::finiteOrZero(position), grid);
    auto& n = notes[static_cast<std::size_t>(index)];
    // The room left in the part wins over the grid step: with grid 1 and a part of 4, a note at
    // 3.5 gets 0.5, not 1. Dragging the end to before the start gives the shortest length, not a
    // negative one.
    n.length = std::min(std::max(L - n.start, minimumLength),
                        std::max(std::min(L, p) - n.start, std::max(grid, minimumLength)));
    return notes;
}

NoteEdit brush(const std::vector<PartNote>& notes, const BrushPattern& pattern, int pitch,
               QuarterNotes position, QuarterNotes partLength) {
    position = editing::finiteOrZero(position);
    partLength = editing::finiteOrZero(partLength);
    const std::uint8_t notePitch = drawnPitch(pitch);
    std::vector<QuarterNotes> taken;
    for (const auto& n : notes)
        if (n.pitch == notePitch) taken.push_back(n.start);

    std::vector<PartNote> out = notes;
    for (const auto& hit : pattern.hits) {
        const QuarterNotes start = position + hit.offset;
        // The negated tests also skip a NaN start. The last half tick is left out because a start
        // there could round onto the part's end.
        if (!(start >= QuarterNotes(0)) || !(start < partLength - editing::halfTick)) continue;
        const QuarterNotes onTick = QuarterNotes(std::round(start.value() * noteTicksPerQuarter) /
                                                 static_cast<double>(noteTicksPerQuarter));
        // An existing start may be unrounded, so it blocks the hit when it lies within half a tick
        // of the hit's tick. At 960 ticks, a hit at 1.0004 falls on tick 960, and a note at 1.0003
        // blocks it.
        const bool occupied = std::any_of(taken.begin(), taken.end(), [&](QuarterNotes s) {
            return std::abs((s - onTick).value()) <= editing::halfTick.value() + editing::tolerance;
        });
        if (occupied) continue;
        out.emplace_back(notePitch, start, std::min(hit.length, partLength - start), hit.velocity);
        // Hits of one pattern can share a tick; recording the start lets the first one win.
        taken.push_back(start);
    }
    std::vector<bool> flags(notes.size(), false);
    flags.resize(out.size(), true);
    return NoteEdit::make(std::move(out), flags);
}

}  // namespace cadrillo::NoteEditing
