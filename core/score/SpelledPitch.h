#pragma once

// A written pitch: letter 0 to 6 (C to B), alter -2 to 2 semitones, octave 4 holding
// middle C (MIDI 60 is C4, MIDI 0 is C-1).

#include <cstdint>
#include <functional>
#include <optional>

namespace cadrillo {

struct SpelledPitch {
    int letter = 0;
    int alter = 0;
    int octave = 4;

    // The pitch written with this letter and alter: the octave follows from it.
    static SpelledPitch of(int pitch, int letter, int alter);

    // Letter + 7 x octave (C4 = 28): the unit of staff positions.
    int diatonicStep() const { return letter + 7 * octave; }
    // The MIDI pitch it stands for.
    int midiPitch() const;

    friend bool operator==(const SpelledPitch&, const SpelledPitch&) = default;
};

}  // namespace cadrillo
