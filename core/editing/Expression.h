#pragma once

// A part's expression applied to its notes. Non-destructive: each note keeps in its velocity
// and pitch offsets how far the expression moved it from what was played, so a new
// expression starts again from the played values and the neutral one restores them.

#include <optional>
#include <vector>

#include "core/editing/NoteEdit.h"
#include "core/model/PartExpression.h"

namespace cadrillo {

// Every note of the part, the neutral expression standing for none; nothing selected.
NoteEdit apply(std::optional<PartExpression> expression, const std::vector<PartNote>& notes);

// Exact matches for an expression and for none, taken by value, so that no call resolves to
// std::apply (which argument-dependent lookup brings in with the note list).
NoteEdit apply(PartExpression expression, const std::vector<PartNote>& notes);
NoteEdit apply(std::nullopt_t, const std::vector<PartNote>& notes);

}  // namespace cadrillo
