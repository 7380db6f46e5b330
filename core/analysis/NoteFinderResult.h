#pragma once

// What is done with the notes the decoder found before and after they become a part.

#include <cstdint>
#include <span>
#include <vector>

#include "core/analysis/FoundNote.h"
#include "core/analysis/NoteModelFrames.h"
#include "core/model/NoteSource.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeGrid.h"

namespace cadrillo {

namespace NoteFinderResult {

// The notes of a source in the model's frames over its audio (mono, 22,050 Hz): decoded
// with the source's settings, one at a time for bass and vocals, with bends for vocals,
// by start frame then pitch, and for bass and guitar cleaned against an onset envelope of
// the same audio.
std::vector<FoundNote> notes(const NoteModelFrames& frames, NoteSource source,
                             std::span<const float> samples);

// One note at a time: the loudest notes (amplitude x length) first, each later note cut
// to its longest stretch that no kept note covers and dropped when that stretch is not
// longer than minNoteFrames. Sorted by start frame, then pitch.
std::vector<FoundNote> monophonic(std::vector<FoundNote> notes, std::int64_t minNoteFrames);

// The grid placed notes fit: sixteenths, or sixteenths and twelfths (triplets) when
// enough notes lie off the eighths and closer to twelfths.
QuantizeGrid quantizeGrid(std::span<const PartNote> notes);

}  // namespace NoteFinderResult

}  // namespace cadrillo
