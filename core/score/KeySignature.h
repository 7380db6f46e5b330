#pragma once

// Key signatures for the score, counted in fifths, and what they do to each letter.
// Transposing instruments move them by fifths.

#include <cstdint>
#include <string_view>

#include "core/theory/MusicalKey.h"

namespace cadrillo {

// Letters are numbered 0 to 6 for C, D, E, F, G, A, B.
inline constexpr int naturalPitchClasses[7] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr char letterNames[] = "CDEFGAB";

// A key signature by fifths: sharps counted up, flats down, -7 to 7.
struct KeySignature {
    int fifths = 0;
    bool minor = false;

    KeySignature() = default;
    // The fifths are clamped to -7...7.
    KeySignature(int fifths, bool minor);
    // The signature of a key, its tonic named as the key names are (D flat major,
    // C sharp minor, ...).
    explicit KeySignature(const MusicalKey& key);

    // +1 for a letter the signature of `fifths` sharpens, -1 for one it flattens, else 0.
    static int accidental(int letter, int fifths);
    int accidental(int letter) const { return accidental(letter, fifths); }
    // The letter's pitch class in this key, 0 to 11.
    int pitchClass(int letter) const;

    // Moved by a number of fifths and wrapped into -6...6 (a written key of a
    // transposing instrument); the mode is kept.
    KeySignature addingFifths(int count) const;

    // The fifths of a note name: a letter F C G D A E B worth -1 to 5, each sharp
    // adding 7 and each flat taking 7 away; 0 for an empty name or another first letter.
    static int fifthsOfName(std::string_view name);

    friend bool operator==(const KeySignature&, const KeySignature&) = default;
};

}  // namespace cadrillo
