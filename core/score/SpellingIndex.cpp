/*
 * Looks up stored spellings in a hash map built once, and falls back to the key's rules.
 */
#include "core/score/SpellingIndex.h"

#include "core/score/Speller.h"

namespace cadrillo {

SpellingIndex::SpellingIndex(const std::vector<ScoreSpelling>& spellings) {
    for (const ScoreSpelling& s : spellings)
        stored_.insert_or_assign(SpellingKey{s.tick, s.pitch}, s);
}

SpelledPitch SpellingIndex::spell(int writtenPitch, SpellingKey note, const KeySignature& key,
                                  std::optional<int> next) const {
    // The lookup goes by the stored pitch but the fit by the written one, which may differ on a
    // shifted staff.
    if (const auto entry = stored_.find(note); entry != stored_.end())
        if (const auto fitting = entry->second.fitting(writtenPitch)) return *fitting;
    return Speller::spell(writtenPitch, key, next);
}

}  // namespace cadrillo
