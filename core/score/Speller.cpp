/*
 * Chooses the letter and alteration that write a MIDI pitch. spell tries its rules in a fixed
 * order on the pitch class and returns at the first that fits, leaving the octave to
 * SpelledPitch::of. spellNote puts the user's stored spelling before those rules.
 */
#include "core/score/Speller.h"

#include <cstdlib>

namespace cadrillo {

namespace {

int mod12(int x) {
    return (x % 12 + 12) % 12;
}

// Read together by pitch class, with sharps for the black keys: class 6 is letter 3 raised by 1, F
// sharp.
constexpr int fallbackLetters[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr int fallbackAlters[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};

struct Candidate {
    int letter;
    int alter;
};

// The first letter whose pitch class in the key is `pc`.
std::optional<int> letterInKey(const KeySignature& key, int pc) {
    for (int letter = 0; letter < 7; ++letter)
        if (key.pitchClass(letter) == pc) return letter;
    return std::nullopt;
}

}  // namespace

SpelledPitch Speller::spell(int pitch, const KeySignature& key, std::optional<int> next) {
    const int pc = mod12(pitch);
    const int f = key.fifths;
    auto spelled = [&](int letter, int alter) { return SpelledPitch::of(pitch, letter, alter); };

    if (auto letter = letterInKey(key, pc)) return spelled(*letter, key.accidental(*letter));

    if (key.minor) {
        // A fifth up is four letters up. With one sharp, f = 1 gives major tonic 4 (G), minor
        // tonic 2 (E) and leading letter 1 (D), raised to D sharp.
        const int majorTonic = ((4 * f) % 7 + 7) % 7;
        const int minorTonic = (majorTonic + 5) % 7;
        const int leading = (minorTonic + 6) % 7;
        const int alter = key.accidental(leading) + 1;
        if (mod12(naturalPitchClasses[leading] + alter) == pc) return spelled(leading, alter);
    }

    // In F major this writes class 11 as B natural, before the neighbours are tried.
    for (int letter = 0; letter < 7; ++letter)
        if (key.accidental(letter) != 0 && naturalPitchClasses[letter] == pc)
            return spelled(letter, 0);

    std::optional<Candidate> raised, lowered;
    // Class 6 in C major can be F raised or G lowered. Both alter by 1, so the lean decides: F
    // sharp, or G flat when the next pitch is a semitone below.
    if (auto letter = letterInKey(key, mod12(pc - 1)))
        raised = Candidate{*letter, key.accidental(*letter) + 1};
    if (auto letter = letterInKey(key, mod12(pc + 1)))
        lowered = Candidate{*letter, key.accidental(*letter) - 1};
    bool flats = f < 0;
    if (next && *next == pitch - 1) flats = true;
    if (next && *next == pitch + 1) flats = false;

    if (raised && lowered && std::abs(raised->alter) != std::abs(lowered->alter)) {
        const Candidate& c =
            std::abs(raised->alter) < std::abs(lowered->alter) ? *raised : *lowered;
        return spelled(c.letter, c.alter);
    }
    if (lowered && (flats || !raised)) return spelled(lowered->letter, lowered->alter);
    if (raised) return spelled(raised->letter, raised->alter);
    return spelled(fallbackLetters[pc], fallbackAlters[pc]);
}

SpelledPitch Speller::spellNote(int writtenPitch, std::int64_t storedPitch, ScoreTicks tick,
                                const std::vector<ScoreSpelling>& spellings,
                                const KeySignature& key, std::optional<int> next) {
    // A stored spelling that no longer fits is passed over and the search goes on; the first
    // fitting one wins.
    for (const ScoreSpelling& s : spellings) {
        if (s.tick != tick || s.pitch != storedPitch) continue;
        if (auto fitting = s.fitting(writtenPitch)) return *fitting;
    }
    return spell(writtenPitch, key, next);
}

}  // namespace cadrillo
