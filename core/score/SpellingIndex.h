#pragma once

// A part's stored spellings looked up by note: the engraving and the MusicXML writer
// spell every note through it. A later entry for the same tick and pitch replaces an
// earlier one.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/SpelledPitch.h"

namespace cadrillo {

// Absolute tick and stored (sounding) pitch of a note.
struct SpellingKey {
    ScoreTicks tick{0};
    std::int64_t pitch = 0;

    friend bool operator==(const SpellingKey&, const SpellingKey&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::SpellingKey> {
    std::size_t operator()(const cadrillo::SpellingKey& k) const noexcept {
        return std::hash<cadrillo::ScoreTicks>{}(k.tick) * 31 + std::hash<std::int64_t>{}(k.pitch);
    }
};

namespace cadrillo {

class SpellingIndex {
  public:
    explicit SpellingIndex(const std::vector<ScoreSpelling>& spellings);

    // The stored spelling of the note while it names the written pitch's class, else
    // Speller::spell of the written pitch in the key.
    SpelledPitch spell(int writtenPitch, SpellingKey note, const KeySignature& key,
                       std::optional<int> next = std::nullopt) const;

  private:
    std::unordered_map<SpellingKey, ScoreSpelling> stored_;
};

}  // namespace cadrillo
