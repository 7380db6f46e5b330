#pragma once

// How the score writes a MIDI pitch as a letter with accidentals: by the key, or by the
// spelling the user chose for that note while it still fits.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/SpelledPitch.h"

namespace cadrillo::Speller {

// The written form of a MIDI pitch in a key: the key's own letters first, then the
// leading tone of a minor key, the natural of an altered letter, and otherwise the
// nearer neighbour, leaning to flats in flat keys or toward a `next` pitch below.
SpelledPitch spell(int pitch, const KeySignature& key, std::optional<int> next = std::nullopt);

// The written form of a part note: the user's stored spelling for its tick and stored
// pitch while it still fits the written pitch, else the rule above.
SpelledPitch spellNote(int writtenPitch, std::int64_t storedPitch, ScoreTicks tick,
                       const std::vector<ScoreSpelling>& spellings, const KeySignature& key,
                       std::optional<int> next = std::nullopt);

}  // namespace cadrillo::Speller
