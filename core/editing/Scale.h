#pragma once

// A scale: a root pitch class and a kind. The roll names it, shades the pitches outside it,
// keeps drawn notes in it and quantizes pitches onto it.

#include <span>
#include <string>
#include <string_view>

#include "core/model/EnumCoding.h"
#include "core/theory/PitchClass.h"

namespace cadrillo {

struct Scale {
    // Stored by case name.
    enum class Kind {
        major,
        naturalMinor,
        harmonicMinor,
        melodicMinor,
        dorian,
        phrygian,
        lydian,
        mixolydian,
        locrian,
        majorPentatonic,
        minorPentatonic,
        blues,
        chromatic,
    };

    PitchClass root;
    Kind kind = Kind::major;

    // The root's name, a space and the kind's name: "Bb Minor Pentatonic".
    std::string name() const;
    // Whether the pitch's distance above the root, within the octave, is one of the kind's
    // intervals.
    bool contains(int pitch) const;

    friend bool operator==(const Scale&, const Scale&) = default;
};

// "Major", "Minor", "Harmonic Minor", ...
std::string_view name(Scale::Kind kind);
// Semitones above the root, rising.
std::span<const int> intervals(Scale::Kind kind);

template <>
struct EnumNames<Scale::Kind> {
    static constexpr std::array<std::pair<Scale::Kind, std::string_view>, 13> cases{{
        {Scale::Kind::major, "major"},
        {Scale::Kind::naturalMinor, "naturalMinor"},
        {Scale::Kind::harmonicMinor, "harmonicMinor"},
        {Scale::Kind::melodicMinor, "melodicMinor"},
        {Scale::Kind::dorian, "dorian"},
        {Scale::Kind::phrygian, "phrygian"},
        {Scale::Kind::lydian, "lydian"},
        {Scale::Kind::mixolydian, "mixolydian"},
        {Scale::Kind::locrian, "locrian"},
        {Scale::Kind::majorPentatonic, "majorPentatonic"},
        {Scale::Kind::minorPentatonic, "minorPentatonic"},
        {Scale::Kind::blues, "blues"},
        {Scale::Kind::chromatic, "chromatic"},
    }};
};

}  // namespace cadrillo
