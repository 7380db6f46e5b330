#pragma once

// The note value chosen for writing. Dotted and triplet are never on together when
// changed through the setters below.

#include "core/model/TimeUnits.h"
#include "core/score/NoteValue.h"

namespace cadrillo {

struct ScoreInput {
    NoteValue value = NoteValue::quarter;
    bool dotted = false;
    bool triplet = false;

    // The length written: two thirds of the value for a triplet quarter or eighth, else
    // the value plus half of it when dotted, else the value.
    ScoreTicks ticks() const;

    // A new value clears the dot, and the triplet when the value takes none.
    void choose(NoteValue newValue);
    // A dot clears the triplet.
    void setDotted(bool on);
    // A triplet clears the dot and makes a value that takes none an eighth.
    void setTriplet(bool on);

    friend bool operator==(const ScoreInput&, const ScoreInput&) = default;
};

}  // namespace cadrillo
