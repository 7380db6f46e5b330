#pragma once

// The clef of one staff, and the clef choice of a part with its staves.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/model/InstrumentPreset.h"

namespace cadrillo {

enum class StaffClef { g, g8vb, f, c, percussion };

template <>
struct EnumNames<StaffClef> {
    static constexpr std::array<std::pair<StaffClef, std::string_view>, 5> cases{{
        {StaffClef::g, "g"},
        {StaffClef::g8vb, "g8vb"},
        {StaffClef::f, "f"},
        {StaffClef::c, "c"},
        {StaffClef::percussion, "percussion"},
    }};
};

// The diatonic step (octave x 7 + letter, C4 = 28) of the staff's middle line in
// written pitch: B4 for the treble and percussion staves, D3 for bass, C4 for alto.
int middleLineStep(StaffClef clef);

// A part's clef. The stored text is its name below ("bass guitar" holds a space).
enum class ScoreClef { treble, guitar, bass, bassGuitar, grand, alto, percussion };

template <>
struct EnumNames<ScoreClef> {
    static constexpr std::array<std::pair<ScoreClef, std::string_view>, 7> cases{{
        {ScoreClef::treble, "treble"},
        {ScoreClef::guitar, "guitar"},
        {ScoreClef::bass, "bass"},
        {ScoreClef::bassGuitar, "bass guitar"},
        {ScoreClef::grand, "grand"},
        {ScoreClef::alto, "alto"},
        {ScoreClef::percussion, "percussion"},
    }};
};

// "Treble", "Guitar (treble 8vb)", "Piano (grand staff)", ...
std::string_view label(ScoreClef clef);
// One clef per staff, top first: two for the grand staff.
std::span<const StaffClef> staffClefs(ScoreClef clef);
// Semitones the clef alone writes above the sound: 12 for guitar and bass guitar.
int octaveShift(ScoreClef clef);
// The sounding pitch at which a grand staff divides (written middle C): 60 minus the
// transposition; none for every other clef.
std::optional<int> splitPitch(ScoreClef clef, int transposition);

namespace ScoreClefs {

inline constexpr int grandStaffSplit = 60;

// Every clef but percussion, in order: the clef menu's choices.
std::span<const ScoreClef> pitchedCases();

// The clef for a part nobody chose one for, from its preset, the stem it was made from
// (none when not made from a take) and all its pitches, muted ones too.
ScoreClef suggested(InstrumentPreset preset, const std::optional<std::string>& source,
                    const std::vector<int>& pitches);

}  // namespace ScoreClefs

}  // namespace cadrillo
