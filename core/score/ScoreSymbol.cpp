/*
 * Answers lookups between score glyphs, code points, digits and alterations, without any state
 * that changes. The list in all is what fromCodePoint searches, so a glyph is recognised only if
 * it stands there, even when the enum declares it. Time-signature digits work differently:
 * timeDigit computes their code points from time0, the only digit in the list, so fromCodePoint
 * finds nothing for the digits 1 to 9.
 */
#include "core/score/ScoreSymbol.h"

#include <algorithm>

namespace cadrillo {

const std::array<ScoreSymbol, 51>& ScoreSymbols::all() {
    using S = ScoreSymbol;
    // The array is static, so the returned reference stays valid for the whole run. A new glyph
    // has to be added here as well as in the enum, at the same position, and the size 51 raised
    // here and in the header. Raising the size without adding the entry would still compile and
    // leave a last element with code point 0.
    static constexpr std::array<ScoreSymbol, 51> symbols{S::gClef,
                                                         S::gClef8vb,
                                                         S::fClef,
                                                         S::cClef,
                                                         S::percussionClef,
                                                         S::noteheadXWhole,
                                                         S::noteheadXHalf,
                                                         S::noteheadXBlack,
                                                         S::noteheadWhole,
                                                         S::noteheadHalf,
                                                         S::noteheadBlack,
                                                         S::flat,
                                                         S::natural,
                                                         S::sharp,
                                                         S::doubleSharp,
                                                         S::doubleFlat,
                                                         S::restWhole,
                                                         S::restHalf,
                                                         S::restQuarter,
                                                         S::rest8th,
                                                         S::rest16th,
                                                         S::flag8thUp,
                                                         S::flag8thDown,
                                                         S::flag16thUp,
                                                         S::flag16thDown,
                                                         S::dot,
                                                         S::tuplet3,
                                                         S::dynamicP,
                                                         S::dynamicF,
                                                         S::dynamicPPP,
                                                         S::dynamicPP,
                                                         S::dynamicMP,
                                                         S::dynamicMF,
                                                         S::dynamicFF,
                                                         S::dynamicFFF,
                                                         S::dynamicFP,
                                                         S::dynamicFZ,
                                                         S::dynamicSF,
                                                         S::dynamicSFZ,
                                                         S::accentAbove,
                                                         S::accentBelow,
                                                         S::staccatoAbove,
                                                         S::staccatoBelow,
                                                         S::tenutoAbove,
                                                         S::tenutoBelow,
                                                         S::staccatissimoAbove,
                                                         S::staccatissimoBelow,
                                                         S::marcatoAbove,
                                                         S::marcatoBelow,
                                                         S::fermataAbove,
                                                         S::time0};
    return symbols;
}

std::optional<ScoreSymbol> ScoreSymbols::fromCodePoint(std::uint32_t point) {
    // A plain search from the front, because the list is not sorted by code point: cClef (0xE05C)
    // comes after fClef (0xE062), so a binary search could miss entries. Casting the number
    // straight to ScoreSymbol would also accept values that name no glyph.
    const auto& symbols = all();
    const auto found = std::find_if(symbols.begin(), symbols.end(),
                                    [&](ScoreSymbol s) { return codePoint(s) == point; });
    if (found == symbols.end()) return std::nullopt;
    return *found;
}

std::uint32_t ScoreSymbols::timeDigit(int number) {
    // Gives one digit only: 4 becomes 0xE084, while 12 is clamped to 9 and gives 0xE089. A number
    // of several digits has to be split before the call. Clamping comes before the cast, so a
    // negative number gives the digit 0 and does not wrap to a huge value.
    return codePoint(ScoreSymbol::time0) + static_cast<std::uint32_t>(std::clamp(number, 0, 9));
}

ScoreSymbol ScoreSymbols::accidental(int alter) {
    // The default covers 0 as well as values out of range, so 3 gives a natural and not a double
    // sharp. There is no result for "no sign"; a caller that wants none has to decide that before
    // asking.
    switch (alter) {
        case -2:
            return ScoreSymbol::doubleFlat;
        case -1:
            return ScoreSymbol::flat;
        case 1:
            return ScoreSymbol::sharp;
        case 2:
            return ScoreSymbol::doubleSharp;
        default:
            return ScoreSymbol::natural;
    }
}

}  // namespace cadrillo
