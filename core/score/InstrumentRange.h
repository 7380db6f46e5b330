#pragma once

// The playable and comfortable pitch ranges of the presets that have one, so the score can
// warn about notes an instrument struggles with or cannot play.

#include <optional>

#include "core/model/InstrumentPreset.h"

namespace cadrillo {

// Sounding MIDI pitches from `lower` to `upper`, both included.
struct PitchRange {
    int lower = 0;
    int upper = 127;

    bool contains(int pitch) const { return pitch >= lower && pitch <= upper; }

    friend bool operator==(const PitchRange&, const PitchRange&) = default;
};

enum class RangeWarning {
    stretch,  // outside the comfortable range but playable
    beyond,   // outside what the instrument can play
};

// What an instrument can play at all, and what it plays comfortably (inside the first).
struct InstrumentRange {
    PitchRange possible;
    PitchRange comfortable;

    // The range of a preset's instrument; none for keyboards, guitars, basses, synths and
    // drum kits.
    static std::optional<InstrumentRange> forPreset(InstrumentPreset preset);

    std::optional<RangeWarning> warning(int pitch) const;

    friend bool operator==(const InstrumentRange&, const InstrumentRange&) = default;
};

// Noteheads with each warning, on one page.
struct RangeCount {
    int stretch = 0;
    int beyond = 0;

    bool isEmpty() const { return stretch == 0 && beyond == 0; }

    friend bool operator==(const RangeCount&, const RangeCount&) = default;
};

}  // namespace cadrillo
