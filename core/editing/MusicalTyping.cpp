/*
 * Looks up a typed character in a fixed table of semitones and adds them to a base pitch, and
 * steps a velocity within 1 to 127. With base 60, 'k' gives 72.
 */
#include "core/editing/MusicalTyping.h"

#include <array>
#include <cstdint>
#include <utility>

namespace cadrillo::MusicalTyping {

namespace {

constexpr std::array<std::pair<char32_t, int>, 18> keyMap{{
    {U'a', 0},
    {U'w', 1},
    {U's', 2},
    {U'e', 3},
    {U'd', 4},
    {U'f', 5},
    {U't', 6},
    {U'g', 7},
    {U'y', 8},
    {U'h', 9},
    {U'u', 10},
    {U'j', 11},
    {U'k', 12},
    {U'o', 13},
    {U'l', 14},
    {U'p', 15},
    {U';', 16},
    {U'\'', 17},
}};

}  // namespace

std::optional<std::uint8_t> pitch(char32_t key, int base) {
    if (key >= U'A' && key <= U'Z') key = key - U'A' + U'a';
    for (const auto& [k, semitones] : keyMap) {
        if (k != key) continue;
        // Added in 64 bits, so that a base near the end of int cannot overflow before the range
        // check.
        const std::int64_t p = static_cast<std::int64_t>(base) + semitones;
        if (p < 0 || p > 127) return std::nullopt;
        return static_cast<std::uint8_t>(p);
    }
    return std::nullopt;
}

// Compared before stepping, so that no velocity overflows.
int softer(int velocity) {
    // With a step of 8, 9 gives 1 and 10 gives 2.
    return velocity <= 1 + velocityStep ? 1 : velocity - velocityStep;
}

int louder(int velocity) {
    return velocity >= 127 - velocityStep ? 127 : velocity + velocityStep;
}

}  // namespace cadrillo::MusicalTyping
