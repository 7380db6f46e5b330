#pragma once

// The drawing tools: the pencil's one note, and the brush's pattern painted into a part.

#include <cstdint>
#include <vector>

#include "core/editing/BrushPattern.h"
#include "core/editing/NoteEdit.h"

namespace cadrillo::NoteEditing {

// A note of the template's length and velocity at the position snapped down to the grid
// (ignored with `noSnap`), moved earlier when it would run past the part's end. Only the new
// note comes out selected.
NoteEdit pencilNote(const std::vector<PartNote>& notes, int pitch, const PartNote& noteTemplate,
                    bool noSnap, QuarterNotes position, QuarterNotes gridStep,
                    QuarterNotes partLength);

// The same placement with a given length and velocity 100, appended to the list as it is:
// not rounded, not sorted.
std::vector<PartNote> addNote(std::vector<PartNote> notes, int pitch, QuarterNotes position,
                              QuarterNotes length, QuarterNotes gridStep, QuarterNotes partLength);

// A drawn note's end dragged to the position (rounded to the grid): never shorter than a
// grid step (at least minimumLength), never past the part's end. The list as given when the
// index names no note.
std::vector<PartNote> setNoteLength(std::vector<PartNote> notes, std::int64_t index,
                                    QuarterNotes position, QuarterNotes gridStep,
                                    QuarterNotes partLength);

// The pattern's hits from the position on, skipping those outside the part and those landing
// on a note of the pitch that is already there (painted ones included). The painted notes
// come out selected.
NoteEdit brush(const std::vector<PartNote>& notes, const BrushPattern& pattern, int pitch,
               QuarterNotes position, QuarterNotes partLength);

}  // namespace cadrillo::NoteEditing
