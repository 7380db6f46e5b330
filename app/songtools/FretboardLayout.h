#pragma once

// Where the fretboard's rows, cells and footer go, and what a click at a point does to
// the chord builder: one row per string, the highest string at the top, the string's
// name, its open/muted mark, the nut or the capo bar, then frets 1 to 15; under them the
// marker frets' numbers, and "CAPO n" under the capo bar.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <set>
#include <vector>

#include "core/theory/ChordBuilder.h"

namespace cadrillo {

struct FretboardLayout {
    static constexpr int fretCount = 15;
    static constexpr double nameWidth = 26;
    static constexpr double nutWidth = 4;
    static constexpr double capoWidth = 10;
    static constexpr double capoLabelWidth = 36;
    static constexpr double dotSide = 18;
    static constexpr double footerHeight = 18;
    static constexpr double padding = 12;

    enum class Mark { none, open, muted };

    struct Row {
        int string = 0;  // index into the builder's frets, lowest string 0
        QString name;    // pitch class of the open string
        Mark mark = Mark::none;
        std::optional<int> dotFret;  // the placed fret, 1 to 15
        QRectF nameBox;
        QRectF markBox;
        QRectF nut;
        std::vector<QRectF> cells;  // frets 1 to 15
    };

    struct FooterLabel {
        QString text;  // the fret number, or empty
        QRectF box;
    };

    double cellWidth = 40;
    double rowHeight = 28;
    QSizeF size;
    bool capoBar = false;   // the accent capo bar instead of the ink nut
    std::vector<Row> rows;  // top to bottom
    QRectF footer;
    std::optional<FooterLabel> capoLabel;  // "CAPO n" in its 36-point box
    std::vector<FooterLabel> fretNumbers;  // frets 1 to 15

    static FretboardLayout make(const ChordBuilder& builder, double cellWidth, double rowHeight,
                                const std::set<int>& markerFrets);

    struct Click {
        enum class Kind { mark, fret };
        Kind kind = Kind::fret;
        int string = 0;
        int fret = 0;  // for a fret cell
        friend bool operator==(const Click&, const Click&) = default;
    };
    // The mark or fret cell under the point; none between them or outside the grid.
    std::optional<Click> clickAt(QPointF point) const;
    // The builder after the click: the mark toggles open and muted, a cell taps its fret.
    static ChordBuilder clicked(ChordBuilder builder, const Click& click);

    // Accessibility and help texts.
    static QString markLabel(int string, Mark mark);
    static QString cellLabel(int string, int fret, bool placed);
    static QString markHelp();
};

}  // namespace cadrillo
