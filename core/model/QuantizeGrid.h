#pragma once

// A rhythmic grid notes can be quantized to. Its label is its identity and stored form.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct QuantizeGrid {
    enum class Kind {
        whole,
        half,
        quarter,
        eighth,
        sixteenth,
        thirtySecond,
        sixtyFourth,
        third,
        sixth,
        twelfth,
        twentyFourth,
        fortyEighth,
        ninetySixth,
        eighthSwing,
        sixteenthSwing,
        quintuplet,
        septuplet,
        nonuplet,
        eighthAndTwelfth,
        sixteenthAndTwelfth,
        sixteenthAndTwentyFourth,
    };
    // The built-in swing of the two swing grids; stored as its lower-case letter.
    enum class Swing { a, b, c, d, e, f };

    Kind kind = Kind::sixteenth;
    Swing swing = Swing::a;  // only meaningful for the swing kinds

    // "1/16", "1/8 Swing C", "5-Tuplet", "1/16 & 1/12", ...
    std::string label() const;
    // Distance between grid points.
    QuarterNotes step() const;
    // The straight grid a combined grid also offers; none for the others.
    std::optional<QuarterNotes> alternativeStep() const;
    // The off-beat's place in a pair in percent for the swing grids (a 50 ... f 71).
    std::optional<double> swingPercent() const;

    // The 31 grids in menu order.
    static std::span<const QuantizeGrid> allCases();
    // The first grid of allCases() with exactly this label, or none.
    static std::optional<QuantizeGrid> named(std::string_view label);

    // The swing letter counts only for the swing kinds.
    friend bool operator==(const QuantizeGrid& a, const QuantizeGrid& b) {
        if (a.kind != b.kind) return false;
        bool swung = a.kind == Kind::eighthSwing || a.kind == Kind::sixteenthSwing;
        return !swung || a.swing == b.swing;
    }
};

}  // namespace cadrillo
