#pragma once

// The transposing (and a few non-transposing) instruments a part's score can be written
// for: written pitch = sounding pitch + semitones, and the written key moved by fifths.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/InstrumentPreset.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreClef.h"

namespace cadrillo {

struct ScoreInstrument {
    std::string id;    // stored in the score settings file
    std::string name;  // shown, with "♭" for flat
    ScoreClef clef = ScoreClef::treble;
    int semitones = 0;  // written minus sounding
    int fifths = 0;     // concert key to written key
    InstrumentFamily family = InstrumentFamily::brass;

    // The 39 instruments, in the order they are offered.
    static const std::vector<ScoreInstrument>& all();
    // The instrument of exactly this id (letter case counts), or none.
    static std::optional<ScoreInstrument> withID(std::string_view id);
    // The instrument that goes with a preset, or none.
    static std::optional<ScoreInstrument> forPreset(InstrumentPreset preset);

    // The shift from sounding to written pitch: `semitones`, or at concert pitch only
    // its whole octaves (so a tenor sax still reads an octave up).
    int writtenShift(bool concertPitch) const;
    // The key the player reads: the concert key moved by `fifths`, or unchanged at
    // concert pitch.
    KeySignature writtenKey(const KeySignature& key, bool concertPitch) const;
    // Written in another key than it sounds (not a whole number of octaves apart).
    bool isTransposing() const { return semitones % 12 != 0; }

    friend bool operator==(const ScoreInstrument&, const ScoreInstrument&) = default;
};

}  // namespace cadrillo
