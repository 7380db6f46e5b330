#pragma once

// The result of every note operation, and the selection rules all of them share.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/editing/NoteSelection.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct NoteEdit {
    std::vector<PartNote> notes;  // on the 960-tick grid, ordered by start, pitch, input order
    NoteSelection selection;      // indices into notes
    std::int64_t dropped = 0;     // notes left out at the part's end (paste, repeat)

    // Rounds every note onto the tick grid (a start or length that is not finite reads as
    // 0) with its pitch lowered to 127 at most, orders the notes by start, then pitch, then their
    // place in `notes`, and selects the new places of the notes flagged in `selected` (a missing
    // flag is unset).
    static NoteEdit make(std::vector<PartNote> notes, const std::vector<bool>& selected,
                         std::int64_t dropped = 0);
    // The caller's notes and selection exactly as given: not rounded, not sorted.
    static NoteEdit unchanged(std::vector<PartNote> notes, NoteSelection selection);

    // Every selected note removed; nothing selected.
    static NoteEdit deleteSelected(const std::vector<PartNote>& notes,
                                   const NoteSelection& selection);

    friend bool operator==(const NoteEdit&, const NoteEdit&) = default;
};

namespace NoteEditing {

// The shortest note and grid cell of the pointer tools, paste and repeat.
inline constexpr QuarterNotes minimumLength = QuarterNotes(1.0 / 64);

// The selected indices that name a note, ascending.
std::vector<std::size_t> selectedIndices(const NoteSelection& selection,
                                         const std::vector<PartNote>& notes);
// One flag per place 0 ..< count: whether the selection holds it.
std::vector<bool> selectionFlags(const NoteSelection& selection, std::size_t count);

struct SortedNotes {
    std::vector<PartNote> notes;
    std::int64_t tracked = 0;  // the new place of the tracked note

    friend bool operator==(const SortedNotes&, const SortedNotes&) = default;
};
// Ordered by start, pitch and input place, without rounding. The tracked index comes back
// as it was when it names no note.
SortedNotes sortNotes(std::vector<PartNote> notes, std::int64_t tracked);

// The last note in list order of the pitch whose start <= position < end.
std::optional<std::size_t> noteAt(const std::vector<PartNote>& notes, int pitch,
                                  QuarterNotes position);

// The list without the note at the index; unchanged when the index names no note.
std::vector<PartNote> removeNote(std::vector<PartNote> notes, std::int64_t index);

}  // namespace NoteEditing

}  // namespace cadrillo
