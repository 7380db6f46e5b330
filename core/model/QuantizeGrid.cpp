/*
 * Holds the fixed table of quantize grids and derives each grid's label, spacing and swing from
 * its kind. The stored form is the label, which named() turns back into a grid by searching the
 * table. A combined grid is described by step() and alternativeStep() together, a swing grid by
 * step() and swingPercent().
 */
#include "core/model/QuantizeGrid.h"

#include <array>

namespace cadrillo {

namespace {

using K = QuantizeGrid::Kind;
using S = QuantizeGrid::Swing;

// The order is the menu order. The size is written out: with fewer entries than 31 the rest would
// silently be default grids, that is, further copies of 1/16.
constexpr std::array<QuantizeGrid, 31> grids{{
    {K::whole},
    {K::half},
    {K::quarter},
    {K::eighth},
    {K::sixteenth},
    {K::thirtySecond},
    {K::sixtyFourth},
    {K::third},
    {K::sixth},
    {K::twelfth},
    {K::twentyFourth},
    {K::fortyEighth},
    {K::ninetySixth},
    {K::eighthSwing, S::a},
    {K::eighthSwing, S::b},
    {K::eighthSwing, S::c},
    {K::eighthSwing, S::d},
    {K::eighthSwing, S::e},
    {K::eighthSwing, S::f},
    {K::sixteenthSwing, S::a},
    {K::sixteenthSwing, S::b},
    {K::sixteenthSwing, S::c},
    {K::sixteenthSwing, S::d},
    {K::sixteenthSwing, S::e},
    {K::sixteenthSwing, S::f},
    {K::quintuplet},
    {K::septuplet},
    {K::nonuplet},
    {K::eighthAndTwelfth},
    {K::sixteenthAndTwelfth},
    {K::sixteenthAndTwentyFourth},
}};

// Relies on the enumerators running from a without gaps: Swing::c is 2, which gives 'C'.
char swingLetter(S swing) {
    return static_cast<char>('A' + static_cast<int>(swing));
}

}  // namespace

// Stored data refers to these texts, so changing one makes named() miss grids saved under the old
// label.
std::string QuantizeGrid::label() const {
    switch (kind) {
        case K::whole:
            return "1/1";
        case K::half:
            return "1/2";
        case K::quarter:
            return "1/4";
        case K::eighth:
            return "1/8";
        case K::sixteenth:
            return "1/16";
        case K::thirtySecond:
            return "1/32";
        case K::sixtyFourth:
            return "1/64";
        case K::third:
            return "1/3";
        case K::sixth:
            return "1/6";
        case K::twelfth:
            return "1/12";
        case K::twentyFourth:
            return "1/24";
        case K::fortyEighth:
            return "1/48";
        case K::ninetySixth:
            return "1/96";
        case K::eighthSwing:
            return std::string("1/8 Swing ") + swingLetter(swing);
        case K::sixteenthSwing:
            return std::string("1/16 Swing ") + swingLetter(swing);
        case K::quintuplet:
            return "5-Tuplet";
        case K::septuplet:
            return "7-Tuplet";
        case K::nonuplet:
            return "9-Tuplet";
        case K::eighthAndTwelfth:
            return "1/8 & 1/12";
        case K::sixteenthAndTwelfth:
            return "1/16 & 1/12";
        case K::sixteenthAndTwentyFourth:
            return "1/16 & 1/24";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// A label 1/n means a part of a whole note, which is 4 quarters, so 1/12 gives 4/12 = 1/3. The
// tuplets divide one quarter instead: 5-Tuplet gives 1/5.
QuarterNotes QuantizeGrid::step() const {
    switch (kind) {
        case K::whole:
            return QuarterNotes(4);
        case K::half:
            return QuarterNotes(2);
        case K::quarter:
            return QuarterNotes(1);
        case K::eighth:
        // Swing grids give their even spacing here, and combined grids the first of their two.
        case K::eighthSwing:
        case K::eighthAndTwelfth:
            return QuarterNotes(1.0 / 2);
        case K::sixteenth:
        case K::sixteenthSwing:
        case K::sixteenthAndTwelfth:
        case K::sixteenthAndTwentyFourth:
            return QuarterNotes(1.0 / 4);
        case K::thirtySecond:
            return QuarterNotes(1.0 / 8);
        case K::sixtyFourth:
            return QuarterNotes(1.0 / 16);
        case K::third:
            return QuarterNotes(4.0 / 3);
        case K::sixth:
            return QuarterNotes(2.0 / 3);
        case K::twelfth:
            return QuarterNotes(1.0 / 3);
        case K::twentyFourth:
            return QuarterNotes(1.0 / 6);
        case K::fortyEighth:
            return QuarterNotes(1.0 / 12);
        case K::ninetySixth:
            return QuarterNotes(1.0 / 24);
        case K::quintuplet:
            return QuarterNotes(1.0 / 5);
        case K::septuplet:
            return QuarterNotes(1.0 / 7);
        case K::nonuplet:
            return QuarterNotes(1.0 / 9);
    }
    return QuarterNotes(1);
}

std::optional<QuarterNotes> QuantizeGrid::alternativeStep() const {
    switch (kind) {
        // The second grid of the label: 1/8 & 1/12 has points at 0, 1/3, 1/2 and 2/3 of a quarter.
        case K::eighthAndTwelfth:
        case K::sixteenthAndTwelfth:
            return QuarterNotes(1.0 / 3);
        case K::sixteenthAndTwentyFourth:
            return QuarterNotes(1.0 / 6);
        default:
            return std::nullopt;
    }
}

std::optional<double> QuantizeGrid::swingPercent() const {
    if (kind != K::eighthSwing && kind != K::sixteenthSwing) return std::nullopt;
    // Indexed by the Swing value, so both must keep the same order. For 1/8 Swing E, a pair lasts
    // one quarter and 66 puts the off-beat at 0.66 instead of 0.5.
    constexpr std::array<double, 6> percents{50, 54, 58, 62, 66, 71};
    return percents[static_cast<std::size_t>(swing)];
}

std::span<const QuantizeGrid> QuantizeGrid::allCases() {
    return grids;
}

// Builds each label to compare it; case and spaces count, so "1/8 swing c" finds nothing.
std::optional<QuantizeGrid> QuantizeGrid::named(std::string_view label) {
    for (const auto& grid : grids)
        if (grid.label() == label) return grid;
    return std::nullopt;
}

}  // namespace cadrillo
