#pragma once

// The Drummer's groove mode: planning a region from the style's recorded phrases rather
// than from the book's one-bar lines.

#include <cstdint>
#include <vector>

#include "core/drums/Drummer.h"

namespace cadrillo::Drummer {

// A whole region planned from the style's recorded grooves: kick and snare (or the manual
// rows) and the lead hand bar by bar from the picked phrases, ghost notes thinned or kept
// by the ghost-note amount, the hand's book lines when chosen, percussion and a followed
// bass; without repeated slots.
std::vector<Slot> grooveHits(const DrummerSettings& settings, std::int64_t perBeat,
                             std::int64_t perBar, bool compound, std::int64_t bars,
                             std::int64_t beats, std::int64_t unit, double quartersPerBar);

// Jazz and brushes led on the cymbals: the hi-hat pedal on beats 2 and 4 of every bar
// below `bars` that has no pedal hit yet.
std::vector<Slot> pedalHats(std::vector<Slot> slots, const DrummerSettings& settings,
                            std::int64_t perBeat, std::int64_t perBar, std::int64_t bars);

// The slots without repeats of voice, bar, step and offset; the first one stays.
std::vector<Slot> uniqueSlots(std::vector<Slot> slots);

// The kit piece a groove hit of this voice belongs to.
DrummerPiece groovePiece(DrumVoice voice, const DrummerSettings& settings);

}  // namespace cadrillo::Drummer
