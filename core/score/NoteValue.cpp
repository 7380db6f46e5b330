/*
 * Matches a tick length against each note value; a dotted 72 gives none.
 */
#include "core/score/NoteValue.h"

namespace cadrillo {

std::optional<NoteValue> noteValueFromTicks(ScoreTicks length) {
    for (NoteValue value : allNoteValues)
        if (ticks(value) == length) return value;
    return std::nullopt;
}

}  // namespace cadrillo
