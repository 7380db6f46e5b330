/*
 * Searches outward from a pitch for the nearest scale tone, and runs that search on each selected
 * note.
 */
#include "core/editing/ScaleQuantize.h"

#include <cstdint>

namespace cadrillo::ScaleQuantize {

int nearestPitch(int pitch, const Scale& scale) {
    const std::int64_t p = pitch;  // so that p + j cannot overflow
    // Up is tried before down at each distance, so a tie goes up: in C major, 61 gives 62 and not
    // 60.
    for (std::int64_t j = 0; j <= 6; ++j) {
        if (p + j <= 127 && scale.contains(static_cast<int>(p + j))) return static_cast<int>(p + j);
        if (p - j >= 0 && scale.contains(static_cast<int>(p - j))) return static_cast<int>(p - j);
    }
    return pitch;
}

NoteEdit apply(const std::vector<PartNote>& notes, const NoteSelection& selection,
               const Scale& scale) {
    const auto work = NoteEditing::selectedIndices(selection, notes);
    if (work.empty()) return NoteEdit::unchanged(notes, selection);
    std::vector<PartNote> out = notes;
    for (auto i : work)
        out[i].pitch = static_cast<std::uint8_t>(nearestPitch(out[i].pitch, scale));
    // The flags take their size from notes because out is being moved from in the same call.
    return NoteEdit::make(std::move(out), NoteEditing::selectionFlags(selection, notes.size()), 0);
}

}  // namespace cadrillo::ScaleQuantize
