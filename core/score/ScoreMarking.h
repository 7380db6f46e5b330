#pragma once

// The marking commands of the score editor on the selected notes, and marks following
// their notes when the notes or their reading change.

#include <vector>

#include "core/model/PartNote.h"
#include "core/score/ScoreCaret.h"
#include "core/score/ScoreEditing.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreReading.h"

namespace cadrillo::ScoreMarking {

// The distinct positions of the selected notes that are shown, by tick then staff.
std::vector<ScoreCaret> selectedPositions(const NoteSelection& selection,
                                          const ScoreEditContext& context);

// Adds the articulation at every selected position, or removes it when all have it.
ScoreMarks toggleArticulation(Articulation articulation, const NoteSelection& selection,
                              const ScoreMarks& marks, const ScoreEditContext& context);
// Sets the dynamic at the position; setting the one that stands there removes it.
ScoreMarks setDynamic(Dynamic dynamic, std::int64_t staff, ScoreTicks tick,
                      const ScoreMarks& marks);
// A hairpin from the first selected position to where the selected notes on its staff
// end, replacing those it overlaps; the same hairpin again removes it.
ScoreMarks toggleHairpin(HairpinKind kind, const NoteSelection& selection, const ScoreMarks& marks,
                         const ScoreEditContext& context);
// A slur from the first to the last selected position on the first one's staff; the
// same slur again removes it.
ScoreMarks toggleSlur(const NoteSelection& selection, const ScoreMarks& marks,
                      const ScoreEditContext& context);
// Removes the dynamics and articulations at the selected positions and the hairpins and
// slurs reaching over any of them.
ScoreMarks clearMarkings(const NoteSelection& selection, const ScoreMarks& marks,
                         const ScoreEditContext& context);

// Articulations and slurs moved with their notes from the old reading to the new one
// (notes matched by equality); those whose notes are gone are dropped. Dynamics and
// hairpins stay where they are.
ScoreMarks reattach(const ScoreMarks& marks, const ScoreReading& oldReading,
                    const std::vector<PartNote>& oldNotes, const ScoreReading& newReading,
                    const std::vector<PartNote>& newNotes);

}  // namespace cadrillo::ScoreMarking
