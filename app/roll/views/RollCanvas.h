#pragma once

// The roll's note grid as drawn: rows, key rows, octave lines, the hovered row, the cycle,
// the time grid, the veil past the end, ghosts, notes (or the running preview), the edit
// cursor, time handles, marquee and zoom box. Only as large as the visible rectangle and
// moved to it, so its work follows the window's size, not the part's length. Takes no
// input: the grid under it does.
//
// On screen, a change of the notes, the selection, the ghosts, the hovered row or the
// overlays repaints only the part of the grid it touches, and a paint draws only the notes
// that reach into its part.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/editing/RollGeometry.h"
#include "core/model/PartNote.h"

class QPainter;

namespace cadrillo {

class RollController;

class RollCanvas : public QWidget {
    Q_OBJECT

  public:
    RollCanvas(RollController& roll, QWidget* parent = nullptr);

    // Everything of the grid over the viewport, the painter's origin at its top-left, drawn
    // afresh.
    void paint(QPainter& painter, const RollRect& viewport, const QColor& accent);

    // What its paints have drawn since the canvas was made.
    struct Drawn {
        double area = 0;  // square points
        long long notes = 0;
    };
    const Drawn& drawn() const { return drawn_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // What the layers under the overlays show besides the zoom, colours and settings.
    struct Layers {
        const std::vector<PartNote>& notes;
        const std::vector<char>& selected;
        const std::vector<PartNote>& ghosts;
        std::optional<int> hovered;
    };
    // Rows to notes over the area (content points). Returns the notes drawn.
    long long drawLayers(QPainter& painter, const RollRect& area, const QColor& accent,
                         const Layers& layers);
    // The cursor, time handles, marquee and zoom box over the viewport.
    void drawOverlays(QPainter& painter, const RollRect& v, const QColor& accent);
    // The overlays' extents in content points.
    std::vector<QRect> overlayAreas() const;

    std::vector<char> selectedFlags(const std::vector<PartNote>& notes) const;
    std::optional<int> hoveredPitch() const;

    // Compares the notes, selection, ghosts and hovered row with those last seen, and
    // repaints where they differ.
    void layersChanged();
    void overlaysChanged();
    // Repaints the content areas where they show.
    void invalidate(const std::vector<QRect>& areas);

    // The blurred glow of a selected note of that size and colour; QPainter has no shadow
    // filter, so each glow is blurred once and kept.
    const QImage& glow(QSizeF size, double radius, const QColor& color);

    RollController& roll_;
    QHash<QString, QImage> glows_;
    qsizetype glowBytes_ = 0;

    // What was last seen, to find what a change changed.
    std::vector<PartNote> notes_;
    std::vector<char> selected_;
    std::vector<PartNote> ghosts_;
    std::optional<int> hovered_;
    std::vector<QRect> overlays_;
    Drawn drawn_;
};

}  // namespace cadrillo
