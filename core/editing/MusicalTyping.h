#pragma once

// Playing notes from the computer keyboard: the home row plays the white keys and the row
// above it the black keys of an octave and a half above a base note.

#include <cstdint>
#include <optional>

namespace cadrillo::MusicalTyping {

inline constexpr char32_t octaveDownKey = U'z';
inline constexpr char32_t octaveUpKey = U'x';
inline constexpr char32_t velocityDownKey = U'c';
inline constexpr char32_t velocityUpKey = U'v';
inline constexpr int velocityStep = 8;

// The key (any letter case) as base + its semitones; none for a key off the map or a pitch
// outside 0 ... 127.
std::optional<std::uint8_t> pitch(char32_t key, int base);

// One velocity step down, not below 1; up, not above 127.
int softer(int velocity);
int louder(int velocity);

}  // namespace cadrillo::MusicalTyping
