/*
 * Turns a chord shape, a capo and a canvas size into positioned lines, numbers and marks, without
 * painting anything. The shape's fret window comes first, since it fixes the number of rows and
 * whether the nut is in view; string and fret spacing follow from it and place everything else.
 * The spoken label is built separately from the same shape and capo.
 */
#include "app/songtools/ChordDiagramLayout.h"

#include <QSizeF>

#include <algorithm>

namespace cadrillo {

QSizeF ChordDiagramLayout::canvas(double width) {
    return {width, width * 1.15};
}

ChordDiagramLayout ChordDiagramLayout::make(const ChordShape& shape, int capo, QSizeF canvas) {
    const double w = canvas.width();
    const double h = canvas.height();
    const double right = w - rightMargin;
    const double bottom = h - bottomMargin;
    const int n = static_cast<int>(shape.frets.size());

    ChordDiagramLayout out;
    out.window = shape.diagramWindow();
    const int rows = out.window.fretCount;
    const bool fromNut = out.window.firstFret == 1;
    // 26 is left plus rightMargin and 18 is top plus bottomMargin, so these must change together.
    // Six strings on a width of 126 stand (126 - 26) / 5 = 20 apart. Fewer than two strings have
    // no gap to divide by.
    out.stringSpacing = n >= 2 ? (w - 26) / (n - 1) : 0;
    out.fretSpacing = (h - 18) / rows;
    const double s = out.stringSpacing;
    const double f = out.fretSpacing;

    for (int i = 0; i <= rows; ++i) {
        const QLineF line(left, top + i * f, right, top + i * f);
        if (i == 0 && fromNut && capo >= 1)
            out.capoBar = QRectF(16, 11, w - 18, 6);
        else if (i == 0 && fromNut)
            out.frets.push_back({line, 3, Ink::ink});
        else
            out.frets.push_back({line, 1, Ink::mutedInk});
    }
    if (capo >= 1 && fromNut) out.capoNumber = Number{capo, QPointF(13, top)};
    for (int j = 0; j < n; ++j)
        out.strings.push_back({QLineF(left + j * s, top, left + j * s, bottom), 1, Ink::mutedInk});
    if (out.window.firstFret >= 2)
        out.firstFretNumber = Number{out.window.firstFret, QPointF(16, top + f / 2)};

    for (int j = 0; j < n; ++j) {
        const double x = left + j * s;
        const std::optional<int>& fret = shape.frets[static_cast<std::size_t>(j)];
        if (!fret) {
            out.marks.push_back({MarkKind::muted, QPointF(x, markY), 0});
        } else if (*fret == 0) {
            out.marks.push_back({MarkKind::open, QPointF(x, markY), 0});
        } else {
            // Rows count from the top of the window: with firstFret 5, fret 7 is row 2 and its dot
            // sits 2.5 spacings below the top, midway between two fret lines. A fret outside the
            // window gets no mark.
            const int row = *fret - out.window.firstFret;
            if (row >= 0 && row < rows)
                out.marks.push_back(
                    {MarkKind::dot, QPointF(x, top + f * (row + 0.5)), 0.7 * std::min(f, s)});
        }
    }
    return out;
}

std::string ChordDiagramLayout::accessibilityLabel(const std::string& name, const ChordShape& shape,
                                                   int capo,
                                                   const std::optional<std::string>& caption) {
    std::string label = name + ", " + shape.text();
    if (capo >= 1) label += ", capo " + std::to_string(capo);
    if (caption) label += ", " + *caption;
    return label;
}

}  // namespace cadrillo
