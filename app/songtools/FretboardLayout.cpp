/*
 * Turns a chord builder into rectangles once, then answers clicks from those same rectangles, so
 * drawing and hit testing agree. One pass places the strings and a second the footer; a click is
 * looked up as a string and fret, then applied to a copy of the builder. A layout doesn't follow
 * later changes: the caller keeps the returned builder and makes a new layout from it.
 */
#include "app/songtools/FretboardLayout.h"

#include "core/theory/PitchClass.h"

namespace cadrillo {

FretboardLayout FretboardLayout::make(const ChordBuilder& builder, double cellWidth,
                                      double rowHeight, const std::set<int>& markerFrets) {
    FretboardLayout out;
    out.cellWidth = cellWidth;
    out.rowHeight = rowHeight;
    out.capoBar = builder.capo >= 1;
    // The capo bar is 6 points wider than the nut, so a capo shifts each cell and the total width
    // by that much.
    const double nut = out.capoBar ? capoWidth : nutWidth;
    const int strings = static_cast<int>(builder.frets.size());
    const double gridWidth = nameWidth + cellWidth + nut + fretCount * cellWidth;
    // Six strings at the default 40 by 28 cells, without a capo: the grid is 26 + 40 + 4 + 600 =
    // 670 wide, the whole 694 by 210.
    out.size = QSizeF(gridWidth + 2 * padding, strings * rowHeight + footerHeight + 2 * padding);

    const double firstCell = padding + nameWidth + cellWidth + nut;
    // Counting down puts the last string in the top row. The row keeps the builder's index, so a
    // click there still reaches the right string.
    for (int s = strings - 1; s >= 0; --s) {
        Row row;
        row.string = s;
        const auto index = static_cast<std::size_t>(s);
        // A tuning shorter than the fret list names the extra strings as note 0 instead of reading
        // past its end.
        const int note = index < builder.tuning.notes.size() ? builder.tuning.notes[index] : 0;
        const std::string_view name = PitchClass(note).name();
        row.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        const std::optional<int>& fret = builder.frets[index];
        row.mark = !fret ? Mark::muted : *fret == 0 ? Mark::open : Mark::none;
        if (fret && *fret >= 1 && *fret <= fretCount) row.dotFret = *fret;
        const double y = padding + static_cast<double>(out.rows.size()) * rowHeight;
        row.nameBox = QRectF(padding, y, nameWidth, rowHeight);
        row.markBox = QRectF(padding + nameWidth, y, cellWidth, rowHeight);
        row.nut = QRectF(padding + nameWidth + cellWidth, y, nut, rowHeight);
        for (int f = 1; f <= fretCount; ++f)
            row.cells.emplace_back(firstCell + (f - 1) * cellWidth, y, cellWidth, rowHeight);
        out.rows.push_back(std::move(row));
    }

    const double footerY = padding + strings * rowHeight;
    out.footer = QRectF(padding, footerY, gridWidth, footerHeight);
    // The lead-in spans the name column, the mark column and the nut or capo bar, so the
    // numbers stand under their frets with or without a capo.
    double x = padding + cellWidth + nameWidth + nutWidth;
    // With 40-point cells the label runs from 52 to 88, exactly where the first cell starts behind
    // a capo bar. This holds because capoLabelWidth equals nameWidth plus capoWidth; change them
    // together.
    if (out.capoBar) {
        const QRectF box(padding + cellWidth, footerY, capoLabelWidth, footerHeight);
        out.capoLabel = FooterLabel{QStringLiteral("CAPO %1").arg(builder.capo), box};
        x = box.right();
    }
    for (int f = 1; f <= fretCount; ++f)
        out.fretNumbers.push_back(
            {markerFrets.contains(f) ? QString::number(f) : QString(),
             QRectF(x + (f - 1) * cellWidth, footerY, cellWidth, footerHeight)});
    return out;
}

// QRectF counts its edges as inside, so a point on a shared edge goes to the upper row and, within
// a row, to the lower fret.
std::optional<FretboardLayout::Click> FretboardLayout::clickAt(QPointF point) const {
    for (const Row& row : rows) {
        if (row.markBox.contains(point)) return Click{Click::Kind::mark, row.string, 0};
        for (int f = 1; f <= fretCount; ++f)
            if (row.cells[static_cast<std::size_t>(f - 1)].contains(point))
                return Click{Click::Kind::fret, row.string, f};
    }
    return std::nullopt;
}

ChordBuilder FretboardLayout::clicked(ChordBuilder builder, const Click& click) {
    if (click.kind == Click::Kind::mark)
        builder.toggleOpen(click.string);
    else
        builder.tapFret(click.string, click.fret);
    return builder;
}

QString FretboardLayout::markLabel(int string, Mark mark) {
    const char* state = mark == Mark::muted ? "muted" : mark == Mark::open ? "open" : "fretted";
    return QStringLiteral("String %1 %2").arg(string + 1).arg(QString::fromLatin1(state));
}

QString FretboardLayout::cellLabel(int string, int fret, bool placed) {
    return QStringLiteral("String %1, fret %2%3")
        .arg(string + 1)
        .arg(fret)
        .arg(placed ? QStringLiteral(", placed") : QString());
}

QString FretboardLayout::markHelp() {
    return QStringLiteral("Click to switch this string between open (o) and muted (x)");
}

}  // namespace cadrillo
