#pragma once

// The short text the roll's header shows for its notes and selection, and note names.

#include <string>
#include <vector>

#include "core/editing/NoteSelection.h"
#include "core/model/PartNote.h"

namespace cadrillo {

// The pitch class and the octave, middle C being C4: 0 is C-1, 61 C#4, 127 G9.
std::string noteName(int pitch);

namespace NoteSummary {

// "1 note · C4" for one selected note; the chord's name for selected notes sounding together
// that the chord namer names, else "3 notes selected"; with nothing selected "No notes",
// "1 note" or "5 notes".
std::string text(const std::vector<PartNote>& notes, const NoteSelection& selection);

}  // namespace NoteSummary

}  // namespace cadrillo
