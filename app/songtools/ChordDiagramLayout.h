#pragma once

// Where a chord diagram's grid, marks and numbers go on a canvas of a given size: one
// chord shape as a small fretboard box, the nut (or the capo bar) at the top, the lowest
// string at the left. Worked out anew from the fields on every paint.

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

#include "core/theory/ChordShape.h"

namespace cadrillo {

struct ChordDiagramLayout {
    enum class Ink { ink, mutedInk };

    struct Stroke {
        QLineF line;
        double width = 1;
        Ink ink = Ink::mutedInk;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    // A number drawn with its trailing edge at `anchor`, centred on it vertically.
    struct Number {
        int value = 0;
        QPointF anchor;
        friend bool operator==(const Number&, const Number&) = default;
    };

    enum class MarkKind { muted, open, dot };
    // "x" and "o" are centred at `centre` above the grid; a dot is a filled circle.
    struct Mark {
        MarkKind kind = MarkKind::muted;
        QPointF centre;
        double diameter = 0;
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    ChordShape::Window window;
    double stringSpacing = 0;
    double fretSpacing = 0;
    // Fret lines top to bottom; the nut is the 3-point ink line, absent under a capo bar.
    std::vector<Stroke> frets;
    std::optional<QRectF> capoBar;
    std::optional<Number> capoNumber;       // size 9, accent
    std::optional<Number> firstFretNumber;  // size 11, ink
    std::vector<Stroke> strings;
    std::vector<Mark> marks;  // one per string, except fretted strings outside the window

    static ChordDiagramLayout make(const ChordShape& shape, int capo, QSizeF canvas);
    // The grid's canvas is 1.15 times as high as it is wide.
    static QSizeF canvas(double width);

    // The name, the frets as text, the capo when there is one and the caption.
    static std::string accessibilityLabel(const std::string& name, const ChordShape& shape,
                                          int capo, const std::optional<std::string>& caption);

    // Grid box and text sizes.
    static constexpr double left = 20;
    static constexpr double rightMargin = 6;
    static constexpr double top = 14;
    static constexpr double bottomMargin = 4;
    static constexpr double markY = 7;
};

}  // namespace cadrillo
