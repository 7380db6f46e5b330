#pragma once

// Proposes a fret shape for a chord on any tuning and capo: the built-in shape in standard
// tuning, otherwise the easiest playable shape on the neck, or, when the notes heard in a take
// are at hand, the playable shape that matches them best.

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/model/ChordSpan.h"
#include "core/theory/ChordShape.h"
#include "core/theory/ChordSymbol.h"
#include "core/theory/PitchClass.h"
#include "core/theory/Tuning.h"

namespace cadrillo::ShapeGuesser {

// Heard energies: 88 values, one per piano key, index = MIDI note - 21.
inline constexpr int pianoKeys = 88;
inline constexpr int lowestPianoNote = 21;

std::optional<ChordShape> guess(
    std::string_view chordName, const Tuning& tuning, int capo,
    const std::optional<std::vector<float>>& heardEnergies = std::nullopt);

// Every playable shape with frets in one of the windows 1-4 ... 9-12 (or open and muted
// strings only), each once, in no particular order. With chordTonesOnly, every sounding
// string plays a tone of the chord.
std::vector<ChordShape> candidates(const ChordSymbol& chord, const Tuning& tuning, int capo,
                                   bool chordTonesOnly);

// The tones a shape for the chord must sound: root, required intervals and the lowest tone.
std::set<int> requiredTones(const ChordSymbol& chord);
// The bass, or the root when there is none.
PitchClass lowestTone(const ChordSymbol& chord);

// Three strings or more, the lowest tone in the bass, every required tone, frets within four,
// at most one muted string inside, and at most four fingers: one per string above the lowest
// fret and one per barre at it (an open string between strings at that fret parts the barre).
bool isPlayable(const ChordShape& shape, const Tuning& tuning, int capo, PitchClass lowestTone,
                const std::set<int>& requiredTones);

// Difficulty; lower is easier.
double cost(const ChordShape& shape);

// Muted strings between the lowest and the highest played string.
int innerMutedCount(const ChordShape& shape);

// The mean of the 88 activations of every frame lying in a span of the chord, or none.
std::optional<std::vector<float>> heardEnergy(const std::vector<float>& frames, int frameCount,
                                              const std::vector<ChordSpan>& timeline,
                                              std::string_view chordName);

// The shape with the muted strings above its bass opened where their open notes ring in the
// take; none when nothing changes.
std::optional<ChordShape> addRingingOpenStrings(const ChordShape& shape, const Tuning& tuning,
                                                int capo, const std::vector<float>& heardEnergies);

}  // namespace cadrillo::ShapeGuesser
