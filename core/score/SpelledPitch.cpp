#include "core/score/SpelledPitch.h"

#include "core/score/KeySignature.h"

namespace cadrillo {

SpelledPitch SpelledPitch::of(int pitch, int letter, int alter) {
    // Truncating division: exact whenever the letter and alter name the pitch's class.
    return {letter, alter, (pitch - alter - naturalPitchClasses[letter]) / 12 - 1};
}

int SpelledPitch::midiPitch() const {
    return (octave + 1) * 12 + naturalPitchClasses[letter] + alter;
}

}  // namespace cadrillo
