#pragma once

// Pitches moved onto the nearest tone of a scale.

#include <vector>

#include "core/editing/NoteEdit.h"
#include "core/editing/Scale.h"

namespace cadrillo::ScaleQuantize {

// The scale tone nearest to the pitch within six semitones, the higher one on a tie, kept
// within 0 ... 127; the pitch itself when none is that near.
int nearestPitch(int pitch, const Scale& scale);

// Every selected note's pitch moved to its nearest scale tone; the selection stays.
NoteEdit apply(const std::vector<PartNote>& notes, const NoteSelection& selection,
               const Scale& scale);

}  // namespace cadrillo::ScaleQuantize
