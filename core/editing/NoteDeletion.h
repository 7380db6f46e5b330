#pragma once

// Removing notes by rule: duplicates, a range, the notes past an end, or everything the
// selection does not cover. The survivors keep their order.

#include <vector>

#include "core/editing/NoteEdit.h"

namespace cadrillo::NoteEditing {

// A note goes when an earlier kept note of its pitch starts less than 1e-6 quarter away.
// Nothing selected.
NoteEdit deleteDuplicates(const std::vector<PartNote>& notes);
// Removes the notes starting in from ..< to. Nothing selected.
NoteEdit deleteInside(const std::vector<PartNote>& notes, QuarterNotes from, QuarterNotes to);
// Keeps only the notes starting in from ..< to. Nothing selected.
NoteEdit deleteOutside(const std::vector<PartNote>& notes, QuarterNotes from, QuarterNotes to);
// Keeps only the notes starting before the end. Nothing selected.
NoteEdit deleteAfter(const std::vector<PartNote>& notes, QuarterNotes end);
// Removes the unselected notes starting within the selection's span; the selection stays.
// Unchanged without a selected note.
NoteEdit deleteUnselected(const std::vector<PartNote>& notes, const NoteSelection& selection);

}  // namespace cadrillo::NoteEditing
