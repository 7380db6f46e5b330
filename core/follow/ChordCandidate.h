#pragma once

// One chord the chord follower may recognise: its name, the fret text of its shape when
// it came with one, and which of the 88 piano keys belong to it.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/theory/ChordShapesDocument.h"
#include "core/theory/ChordSymbol.h"
#include "core/theory/PitchClass.h"

namespace cadrillo {

struct ChordCandidate {
    static constexpr int keyCount = 88;
    static constexpr int lowestKey = 21;  // MIDI note of key 0 (A0)
    // Chord tones of a template from pitch classes lie between E2 and E5.
    static constexpr int lowestChordNote = 40;
    static constexpr int highestChordNote = 76;

    std::string name;
    std::optional<std::string> shape;
    // Key i stands for MIDI note 21 + i; unit length, every marked key the same value.
    // ("template" is taken by the language.)
    std::array<float, keyCount> keyTemplate{};

    // The song's chords in the order of its chord-shapes entries, equal ones once.
    static std::vector<ChordCandidate> fromShapes(const ChordShapesDocument& document);
    // The 84 standard chords: major, minor, 7, maj7, m7, sus2 and sus4 on each root.
    static std::vector<ChordCandidate> standard();
    // (root + interval) mod 12 for each interval, in order, each 0...11.
    static std::vector<int> pitchClasses(const std::vector<int>& intervals, PitchClass root);
    // The chord's pitch classes (its bass too) marked on the keys from E2 to E5,
    // normalised; none when nothing is marked.
    static std::optional<std::array<float, keyCount>> pitchClassTemplate(const ChordSymbol& chord);

    friend bool operator==(const ChordCandidate&, const ChordCandidate&) = default;
};

}  // namespace cadrillo
