/*
 * The operations on a selection first reduce it to indices that name a note, then edit a copy of
 * the list in its old order, and pass it with flags for the old places to NoteEdit::make, which
 * rounds, sorts and finds the selection again. Group moves work out one time change, limit it in
 * clampTime and apply it to every selected note, which keeps the spacing. nudgeLength, setStart
 * and setEnd instead treat each note by itself. moveNote serves a single note by index and skips
 * make, so that the note keeps its place in the list.
 */
#include "core/editing/NoteMoves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/editing/EditingMath.h"

namespace cadrillo::NoteEditing {

namespace {

using Indices = std::vector<std::size_t>;

QuarterNotes clampTime(QuarterNotes change, const std::vector<PartNote>& notes,
                       const Indices& moving, QuarterNotes partLength) {
    if (moving.empty()) return QuarterNotes(0);
    QuarterNotes earliest = notes[moving.front()].start;
    QuarterNotes room = partLength - (notes[moving.front()].start + notes[moving.front()].length);
    for (auto i : moving) {
        earliest = std::min(earliest, notes[i].start);
        room = std::min(room, partLength - (notes[i].start + notes[i].length));
    }
    // The change is held between -earliest and room, the smallest gap between a moving note's end
    // and the part's end. With notes at 2 to 3 and 5 to 7 in a part of 8, a change of 4 becomes 1
    // and a change of -5 becomes -2. Room is negative when a note already ends past the part, so
    // even a change of 0 pulls the group back: 3 to 10 in a part of 8 gives -2.
    return std::min(std::max(room, -earliest), std::max(change, -earliest));
}

// In 64 bits, so that no bound the caller passes can overflow.
std::int64_t clampPitch(std::int64_t change, const std::vector<PartNote>& notes,
                        const Indices& moving, std::int64_t lowest, std::int64_t highest) {
    if (moving.empty()) return 0;
    std::int64_t low = notes[moving.front()].pitch;
    std::int64_t high = low;
    for (auto i : moving) {
        low = std::min<std::int64_t>(low, notes[i].pitch);
        high = std::max<std::int64_t>(high, notes[i].pitch);
    }
    // Raising both sides to lowest - low is what makes the lower bound win. Pitches 60 and 72 do
    // not fit a range of 60 to 65: the upper bound asks for -7, the lower one for 0, and the
    // result is 0 or nothing lower.
    return std::min(std::max(highest - high, lowest - low), std::max(change, lowest - low));
}

// The allowed range may be wider than 0 to 127, so the sum is limited here before the cast, which
// would otherwise wrap.
std::uint8_t midiPitch(std::int64_t pitch) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(pitch, 0, 127));
}

// Needs at least one index; move and moveTo return before calling it when nothing is selected.
QuarterNotes earliestStart(const std::vector<PartNote>& notes, const Indices& indices) {
    QuarterNotes earliest = notes[indices.front()].start;
    for (auto i : indices)
        earliest = std::min(earliest, notes[i].start);
    return earliest;
}

// Moves every selected start by the change, none below 0; the selection stays.
NoteEdit shiftSelected(const std::vector<PartNote>& notes, const NoteSelection& selection,
                       const Indices& selected, QuarterNotes change) {
    std::vector<PartNote> out = notes;
    for (auto i : selected)
        out[i].start = std::max(out[i].start + change, QuarterNotes(0));
    return NoteEdit::make(std::move(out), selectionFlags(selection, notes.size()));
}

}  // namespace

QuarterNotes timeClamp(QuarterNotes change, const std::vector<PartNote>& notes,
                       const NoteSelection& moving, QuarterNotes partLength) {
    return clampTime(editing::finiteOrZero(change), notes, selectedIndices(moving, notes),
                     editing::finiteOrZero(partLength));
}

int pitchClamp(int change, const std::vector<PartNote>& notes, const NoteSelection& moving,
               int lowest, int highest) {
    const auto clamped = clampPitch(change, notes, selectedIndices(moving, notes), lowest, highest);
    // Worked out in 64 bits, the result can lie outside int when the bounds are extreme, so it is
    // brought into range before the cast.
    return static_cast<int>(std::clamp<std::int64_t>(clamped, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

NoteEdit move(const std::vector<PartNote>& notes, const NoteSelection& selection, int pitchChange,
              int lowestPitch, int highestPitch, DragLimit limit, bool copy, bool relativeSnap,
              QuarterNotes timeChange, QuarterNotes gridStep, QuarterNotes partLength) {
    const auto selected = selectedIndices(selection, notes);
    if (selected.empty()) return NoteEdit::unchanged(notes, selection);
    QuarterNotes change = editing::finiteOrZero(timeChange);
    const QuarterNotes grid = editing::finiteOrZero(gridStep);
    partLength = editing::finiteOrZero(partLength);

    const QuarterNotes earliest = earliestStart(notes, selected);
    if (relativeSnap) {
        change = editing::roundToGrid(change, grid);
    } else {
        // Rounds the place where the earliest note would land, not the distance. With that note at
        // 1.1, grid 1 and a drag of 0.7, the target 1.8 becomes 2 and the change 0.9; relative
        // snapping rounds 0.7 to 1 and lands on 2.1.
        change = editing::roundToGrid(change + earliest, grid) - earliest;
    }
    // Comes after the snap, since snapping alone can move an off-grid note: at 1.1 a change of 0
    // would turn into -0.1.
    if (limit == DragLimit::vertical) change = QuarterNotes(0);
    // Limiting comes last, so at the part's edge staying inside wins over staying on the grid.
    change = clampTime(change, notes, selected, partLength);
    const std::int64_t pitch =
        limit == DragLimit::horizontal
            ? 0
            : clampPitch(pitchChange, notes, selected, lowestPitch, highestPitch);

    const auto moved = [&](PartNote note) {
        note.pitch = midiPitch(note.pitch + pitch);
        note.start = std::max(note.start + change, QuarterNotes(0));
        return note;
    };
    if (!copy) {
        std::vector<PartNote> out = notes;
        for (auto i : selected)
            out[i] = moved(out[i]);
        return NoteEdit::make(std::move(out), selectionFlags(selection, notes.size()));
    }
    // Tested after both limits, so a copy drag that is held back completely does not stack copies
    // on the originals.
    if (std::abs(change.value()) <= editing::tolerance && pitch == 0)
        return NoteEdit::unchanged(notes, selection);
    std::vector<PartNote> out = notes;
    out.reserve(notes.size() + selected.size());
    for (auto i : selected)
        out.push_back(moved(notes[i]));
    std::vector<bool> flags(notes.size(), false);
    flags.resize(out.size(), true);
    return NoteEdit::make(std::move(out), flags);
}

NoteEdit transpose(const std::vector<PartNote>& notes, const NoteSelection& selection,
                   int semitones) {
    const auto selected = selectedIndices(selection, notes);
    // One limited change for the whole selection keeps its intervals: 60 and 72 raised by 60 both
    // move by 55, to 115 and 127. Without a selected note the change is 0, yet the list is still
    // rounded and sorted.
    const auto change = clampPitch(semitones, notes, selected, 0, 127);
    std::vector<PartNote> out = notes;
    for (auto i : selected) {
        out[i].pitch = midiPitch(out[i].pitch + change);
        out[i].start = std::max(out[i].start, QuarterNotes(0));
    }
    return NoteEdit::make(std::move(out), selectionFlags(selection, notes.size()));
}

NoteEdit nudge(const std::vector<PartNote>& notes, const NoteSelection& selection,
               QuarterNotes change, QuarterNotes partLength) {
    const auto selected = selectedIndices(selection, notes);
    if (selected.empty()) return NoteEdit::unchanged(notes, selection);
    const auto clamped = clampTime(editing::finiteOrZero(change), notes, selected,
                                   editing::finiteOrZero(partLength));
    return shiftSelected(notes, selection, selected, clamped);
}

NoteEdit nudgeLength(const std::vector<PartNote>& notes, const NoteSelection& selection,
                     QuarterNotes change, QuarterNotes partLength) {
    change = editing::finiteOrZero(change);
    partLength = editing::finiteOrZero(partLength);
    std::vector<PartNote> out = notes;
    for (auto i : selectedIndices(selection, notes)) {
        auto& n = out[i];
        // Each note is limited on its own, so differences in length can be lost. At start 3 with
        // length 0.5 in a part of 4, a change of 2 gives 1, the room left, and a change of -2
        // gives minimumLength.
        n.length = std::min(std::max(partLength - n.start, minimumLength),
                            std::max(n.length + change, minimumLength));
    }
    return NoteEdit::make(std::move(out), selectionFlags(selection, notes.size()));
}

NoteEdit moveTo(const std::vector<PartNote>& notes, const NoteSelection& selection,
                QuarterNotes position, QuarterNotes partLength) {
    const auto selected = selectedIndices(selection, notes);
    if (selected.empty()) return NoteEdit::unchanged(notes, selection);
    // The position becomes a change for the whole group, so the other selected notes follow at
    // their old distances and the part's limits apply to all of them.
    const auto change = editing::finiteOrZero(position) - earliestStart(notes, selected);
    const auto clamped = clampTime(change, notes, selected, editing::finiteOrZero(partLength));
    return shiftSelected(notes, selection, selected, clamped);
}

NoteEdit setStart(const std::vector<PartNote>& notes, const NoteSelection& selection,
                  QuarterNotes position) {
    const QuarterNotes p = std::max(editing::finiteOrZero(position), QuarterNotes(0));
    std::vector<PartNote> out = notes;
    for (auto i : selectedIndices(selection, notes)) {
        auto& n = out[i];
        const auto end = n.start + n.length;
        // With p at 2, a note from 1 to 3 is trimmed to 2 to 3, and one from 2.5 to 3 is stretched
        // back to 2 to 3. The tolerance leaves out notes that would be left with next to no
        // length.
        if (end > p + QuarterNotes(editing::tolerance)) {
            n.start = p;
            n.length = end - p;
        }
    }
    return NoteEdit::make(std::move(out), selectionFlags(selection, notes.size()));
}

NoteEdit setEnd(const std::vector<PartNote>& notes, const NoteSelection& selection,
                QuarterNotes position, QuarterNotes partLength) {
    const QuarterNotes p =
        std::min(editing::finiteOrZero(position), editing::finiteOrZero(partLength));
    std::vector<PartNote> out = notes;
    for (auto i : selectedIndices(selection, notes)) {
        auto& n = out[i];
        // Works both ways: with p at 3, a note starting at 1 gets length 2 whether it was shorter
        // or longer before. The test keeps the new length above zero.
        if (n.start < p - QuarterNotes(editing::tolerance)) n.length = p - n.start;
    }
    return NoteEdit::make(std::move(out), selectionFlags(selection, notes.size()));
}

NoteEdit shuffle(const std::vector<PartNote>& notes, const NoteSelection& selection, bool left,
                 QuarterNotes partLength) {
    const auto selected = selectedIndices(selection, notes);
    if (selected.empty()) return NoteEdit::unchanged(notes, selection);
    partLength = editing::finiteOrZero(partLength);
    QuarterNotes first = notes[selected.front()].start;
    QuarterNotes last = first + notes[selected.front()].length;
    for (auto i : selected) {
        first = std::min(first, notes[i].start);
        last = std::max(last, notes[i].start + notes[i].length);
    }
    const auto flags = selectionFlags(selection, notes.size());
    QuarterNotes change{0};
    if (left) {
        std::optional<QuarterNotes> target;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const auto end = notes[i].start + notes[i].length;
            // Picks the latest end among the unselected notes of any pitch that lie wholly before
            // the selection; one that overlaps its start is passed over. For a selection from 4 to
            // 6 and neighbours ending at 2 and 3, the target is 3 and the change -1. The tolerance
            // lets a note that already touches count as the neighbour.
            if (!flags[i] && end <= first + QuarterNotes(editing::tolerance) &&
                (!target || end > *target))
                target = end;
        }
        change = target.value_or(QuarterNotes(0)) - first;
    } else {
        std::optional<QuarterNotes> target;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const auto start = notes[i].start;
            // The mirror case takes the earliest start at or after the selection's end: for a
            // selection ending at 6 and neighbours starting at 7 and 9, the change is 1.
            if (!flags[i] && start >= last - QuarterNotes(editing::tolerance) &&
                (!target || start < *target))
                target = start;
        }
        change = target.value_or(partLength) - last;
    }
    // A neighbour may itself lie outside the part, so the change still goes through the part's
    // limits.
    return shiftSelected(notes, selection, selected,
                         clampTime(change, notes, selected, partLength));
}

std::vector<PartNote> moveNote(std::vector<PartNote> notes, std::int64_t index, int pitchChange,
                               int lowestPitch, int highestPitch, QuarterNotes timeChange,
                               QuarterNotes gridStep, QuarterNotes partLength) {
    if (!editing::isIndex(index, notes.size())) return notes;
    partLength = editing::finiteOrZero(partLength);
    auto& n = notes[static_cast<std::size_t>(index)];
    QuarterNotes t = n.start + editing::finiteOrZero(timeChange);
    t = std::max(editing::roundToGrid(t, editing::finiteOrZero(gridStep)), QuarterNotes(0));
    // The part's end is applied after the snap and can leave the start off the grid: with length
    // 1.5, grid 1 and a part of 4, a note taken from 2 to 3 ends up at 2.5.
    n.start = std::min(std::max(partLength - n.length, QuarterNotes(0)), t);
    // Every caller passes a range within 0...127; a wider one still ends there.
    const std::int64_t wanted = std::int64_t{n.pitch} + pitchChange;
    // The upper bound is applied last and wins if the two cross, unlike in clampPitch, where the
    // lower one does.
    n.pitch = midiPitch(
        std::min<std::int64_t>(std::max<std::int64_t>(wanted, lowestPitch), highestPitch));
    return notes;
}

}  // namespace cadrillo::NoteEditing
