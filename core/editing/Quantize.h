#pragma once

// The quantizer: moves the selected notes' starts toward a rhythmic grid, remembering in
// each note's quantize offset where it was played, so that other settings, or none, always
// start again from the played positions.

#include <vector>

#include "core/editing/NoteEdit.h"
#include "core/model/QuantizeSettings.h"

namespace cadrillo {

// The grid point nearest to the position on a grid of the step whose off-beats sit at
// `swing` percent of a pair (two steps); ties go to the earlier point. The position itself
// for a step that is not above 0 or a position that is not finite; a swing that is not
// finite is straight.
QuarterNotes nearestSwingPoint(QuarterNotes position, QuarterNotes step, double swing);

// The selected notes moved from their played positions toward the settings' grid (with
// strength, capture range, swing, smart groups and flams), kept within the part; with no
// grid, the same as restore. The selection stays.
NoteEdit apply(const QuantizeSettings& settings, const std::vector<PartNote>& notes,
               const NoteSelection& selection, QuarterNotes partLength);

// The selected notes back at their played positions, kept within the part, their quantize
// offsets cleared. The selection stays.
NoteEdit restore(const QuantizeSettings& settings, const std::vector<PartNote>& notes,
                 const NoteSelection& selection, QuarterNotes partLength);

}  // namespace cadrillo
