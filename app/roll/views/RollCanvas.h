#pragma once

// The roll's note grid as drawn: rows, key rows, octave lines, the hovered row, the cycle,
// the time grid, the veil past the end, ghosts, notes (or the running preview), the edit
// cursor, time handles, marquee and zoom box. Only as large as the visible rectangle and
// moved to it, so its work follows the window's size, not the part's length. Takes no
// input: the grid under it does.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

#include "core/editing/RollGeometry.h"

class QPainter;

namespace cadrillo {

class RollController;

class RollCanvas : public QWidget {
    Q_OBJECT

  public:
    RollCanvas(RollController& roll, QWidget* parent = nullptr);

    // Everything of the grid over the viewport, the painter's origin at its top-left.
    void paint(QPainter& painter, const RollRect& viewport, const QColor& accent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The blurred glow of a selected note of that size and colour; QPainter has no shadow
    // filter, so each glow is blurred once and kept.
    const QImage& glow(QSizeF size, double radius, const QColor& color);

    RollController& roll_;
    QHash<QString, QImage> glows_;
};

}  // namespace cadrillo
