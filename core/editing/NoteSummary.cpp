/*
 * Builds display text from pitches and the selection. text tries the cases from most to least
 * specific: one selected note by name, several as a chord or a count, and the total when nothing
 * is selected.
 */
#include "core/editing/NoteSummary.h"

#include <algorithm>

#include "core/editing/EditingMath.h"
#include "core/editing/NoteEdit.h"
#include "core/theory/ChordNamer.h"
#include "core/theory/PitchClass.h"

namespace cadrillo {

std::string noteName(int pitch) {
    // Octaves counted downward below 0 too, in 64 bits so that no pitch overflows.
    const std::int64_t p = pitch;
    // Division truncates toward zero, so negative pitches need their own branch to round down: 60
    // gives 5 - 1 = 4, while -1 gives -(12 / 12) - 1 = -2.
    const std::int64_t octave = (p >= 0 ? p / 12 : -((11 - p) / 12)) - 1;
    return std::string(PitchClass(pitch).name()) + std::to_string(octave);
}

namespace NoteSummary {

std::string text(const std::vector<PartNote>& notes, const NoteSelection& selection) {
    const auto selected = NoteEditing::selectedIndices(selection, notes);
    if (selected.size() == 1) return "1 note \u00B7 " + noteName(notes[selected.front()].pitch);
    if (selected.size() >= 2) {
        QuarterNotes earliestEnd = notes[selected.front()].start + notes[selected.front()].length;
        QuarterNotes latestStart = notes[selected.front()].start;
        std::vector<int> pitches;
        for (auto i : selected) {
            earliestEnd = std::min(earliestEnd, notes[i].start + notes[i].length);
            latestStart = std::max(latestStart, notes[i].start);
            pitches.push_back(notes[i].pitch);
        }
        // The notes share a common moment only if the earliest end lies past the latest start: 0
        // to 2 and 1 to 3 do, 0 to 1 and 1 to 2 don't. Without one, or without a chord name, the
        // count is shown.
        if (earliestEnd > latestStart + QuarterNotes(editing::tolerance)) {
            const auto names = ChordNamer::candidates(pitches, 1);
            if (!names.empty()) return names.front().symbol.description();
        }
        return std::to_string(selected.size()) + " notes selected";
    }
    if (notes.empty()) return "No notes";
    if (notes.size() == 1) return "1 note";
    return std::to_string(notes.size()) + " notes";
}

}  // namespace NoteSummary

}  // namespace cadrillo
