#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/analysis/FoundNote.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeGrid.h"

namespace cadrillo {

// What is done with the notes the decoder found before and after they become a part.
namespace NoteFinderResult {

// One note at a time: the loudest notes (amplitude x length) first, each later note cut
// to its longest stretch that no kept note covers and dropped when that stretch is not
// longer than minNoteFrames. Sorted by start frame, then pitch.
std::vector<FoundNote> monophonic(std::vector<FoundNote> notes, std::int64_t minNoteFrames);

// The grid placed notes fit: sixteenths, or sixteenths and twelfths (triplets) when
// enough notes lie off the eighths and closer to twelfths.
QuantizeGrid quantizeGrid(std::span<const PartNote> notes);

}  // namespace NoteFinderResult

}  // namespace cadrillo
