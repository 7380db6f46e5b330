/*
 * Turns the chosen value, dot and triplet into a tick length, with setters that settle conflicts
 * between them.
 */
#include "core/score/ScoreInput.h"

namespace cadrillo {

ScoreTicks ScoreInput::ticks() const {
    const ScoreTicks plain = cadrillo::ticks(value);
    // Tested before the dot, so a triplet wins if both flags were set directly: a quarter gives 48
    // * 2 / 3 = 32.
    if (triplet && takesTriplet(value)) return plain * 2 / 3;
    if (dotted) return plain + plain / 2;
    return plain;
}

void ScoreInput::choose(NoteValue newValue) {
    value = newValue;
    dotted = false;
    if (!takesTriplet(value)) triplet = false;
}

void ScoreInput::setDotted(bool on) {
    dotted = on;
    if (on) triplet = false;
}

void ScoreInput::setTriplet(bool on) {
    triplet = on;
    if (!on) return;
    dotted = false;
    if (!takesTriplet(value)) value = NoteValue::eighth;
}

}  // namespace cadrillo
