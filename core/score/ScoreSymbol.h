#pragma once

// The music-font glyphs of a score, each by its code point in the Standard Music Font
// Layout.

#include <array>
#include <cstdint>
#include <optional>

namespace cadrillo {

enum class ScoreSymbol : std::uint32_t {
    gClef = 0xE050,
    gClef8vb = 0xE052,
    fClef = 0xE062,
    cClef = 0xE05C,
    percussionClef = 0xE069,
    noteheadXWhole = 0xE0A7,
    noteheadXHalf = 0xE0A8,
    noteheadXBlack = 0xE0A9,
    noteheadWhole = 0xE0A2,
    noteheadHalf = 0xE0A3,
    noteheadBlack = 0xE0A4,
    flat = 0xE260,
    natural = 0xE261,
    sharp = 0xE262,
    doubleSharp = 0xE263,
    doubleFlat = 0xE264,
    restWhole = 0xE4E3,
    restHalf = 0xE4E4,
    restQuarter = 0xE4E5,
    rest8th = 0xE4E6,
    rest16th = 0xE4E7,
    flag8thUp = 0xE240,
    flag8thDown = 0xE241,
    flag16thUp = 0xE242,
    flag16thDown = 0xE243,
    dot = 0xE1E7,
    tuplet3 = 0xE883,
    dynamicP = 0xE520,
    dynamicF = 0xE522,
    dynamicPPP = 0xE52A,
    dynamicPP = 0xE52B,
    dynamicMP = 0xE52C,
    dynamicMF = 0xE52D,
    dynamicFF = 0xE52F,
    dynamicFFF = 0xE530,
    dynamicFP = 0xE534,
    dynamicFZ = 0xE535,
    dynamicSF = 0xE536,
    dynamicSFZ = 0xE539,
    accentAbove = 0xE4A0,
    accentBelow = 0xE4A1,
    staccatoAbove = 0xE4A2,
    staccatoBelow = 0xE4A3,
    tenutoAbove = 0xE4A4,
    tenutoBelow = 0xE4A5,
    staccatissimoAbove = 0xE4A6,
    staccatissimoBelow = 0xE4A7,
    marcatoAbove = 0xE4AC,
    marcatoBelow = 0xE4AD,
    fermataAbove = 0xE4C0,
    time0 = 0xE080,
};

namespace ScoreSymbols {

// All 51, in declaration order.
const std::array<ScoreSymbol, 51>& all();

constexpr std::uint32_t codePoint(ScoreSymbol symbol) {
    return static_cast<std::uint32_t>(symbol);
}
// The glyph of a code point in the list; none for any other.
std::optional<ScoreSymbol> fromCodePoint(std::uint32_t codePoint);

// The code point of a time-signature digit: time0 + the number clamped to 0...9.
std::uint32_t timeDigit(int number);
// The glyph of an alteration from -2 to 2; natural for any other value.
ScoreSymbol accidental(int alter);

}  // namespace ScoreSymbols

}  // namespace cadrillo
