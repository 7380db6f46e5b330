#pragma once

// The key whose Krumhansl-Kessler profile best matches the notes' duration-weighted
// pitch classes; none when no unmuted note is there. Ties go to the lower tonic, and to
// major before minor.

#include <optional>
#include <vector>

#include "core/model/PartNote.h"
#include "core/theory/MusicalKey.h"

namespace cadrillo::NoteKeyFinder {

std::optional<MusicalKey> key(const std::vector<PartNote>& notes);

}  // namespace cadrillo::NoteKeyFinder
