/*
 * Checks a stored letter and alter against a written pitch by pitch class alone, so the octave
 * does not matter.
 */
#include "core/score/ScoreSpelling.h"

#include "core/score/KeySignature.h"

namespace cadrillo {

std::optional<SpelledPitch> ScoreSpelling::fitting(std::int64_t writtenPitch) const {
    // Must come first, since the letter indexes an array below.
    if (letter < 0 || letter > 6 || alter < -2 || alter > 2) return std::nullopt;
    const auto l = static_cast<int>(letter);
    const auto a = static_cast<int>(alter);
    // The added 12 is needed because % keeps the sign: -61 % 12 is -1 and becomes 11.
    if (((naturalPitchClasses[l] + a - writtenPitch) % 12 + 12) % 12 != 0) return std::nullopt;
    return SpelledPitch::of(static_cast<int>(writtenPitch), l, a);
}

}  // namespace cadrillo
