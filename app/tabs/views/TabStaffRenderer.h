#pragma once

// Draws a tab, broken into rows, into a display list that a QPainter plays: string lines
// with tuning labels, bar lines, fret numbers and their techniques, ties, arcs, slides,
// bends, effect spans, chord names, sections, repeats and the rhythm under the staff, with
// the editor's cursor, selection and playing beat. Geometry and the hit test are plain
// functions of the renderer's fields, so tests read what is drawn and where.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/TimeSignature.h"
#include "core/tabs/TabLayout.h"
#include "core/tabs/TabPart.h"
#include "core/tabs/TabState.h"

class QPainter;

namespace cadrillo {

// What the editor wants marked in a row.
struct TabStaffMarks {
    std::optional<TabCursor> cursor;
    // Flat beat numbers, both ends included.
    std::optional<std::pair<std::int64_t, std::int64_t>> selection;
    // (measure, beat) sounding now.
    std::optional<std::pair<std::int64_t, std::int64_t>> playing;
};

struct TabDrawnText {
    enum class Anchor { centre, leading, trailing };
    QString text;
    QPointF at;
    Anchor anchor = Anchor::centre;
    // A bundled font by its PostScript name.
    QString font;
    double size = 12;
    QColor colour;
};

struct TabDrawnPath {
    QPainterPath path;
    QColor colour;
    // Filled, else stroked at `width`.
    bool filled = false;
    double width = 1;
    bool dashed = false;
    bool round = false;
};

using TabDrawing = std::vector<std::variant<TabDrawnPath, TabDrawnText>>;

class TabStaffRenderer {
  public:
    static constexpr double stringSpacing = 14;
    static constexpr double left = 22;

    // The colours of the page tone in force when drawing.
    struct Palette {
        QColor ink, mutedInk, ground, warning, accent;
        static Palette current(const QColor& accent);
    };

    // A beat of a row and where it stands.
    struct PlacedBeat {
        std::size_t measure = 0;
        std::size_t beat = 0;
        double x = 0;
        double width = 0;
    };

    TabStaffRenderer(TabPart part, TimeSignature meter, std::vector<TabLayout::Row> rows,
                     QColor accent);

    // A section, chord, beat effect, bend, vibrato, tap or repeat count above 2 anywhere.
    static bool marksAbove(const TabPart& part);
    static double rowHeight(bool marksAbove, int strings);

    const TabPart& part() const { return part_; }
    const std::vector<TabLayout::Row>& rows() const { return rows_; }
    bool hasMarksAbove() const { return hasMarksAbove_; }
    // The room above the top string.
    double above() const { return hasMarksAbove_ ? 66 : 18; }
    double rowHeight() const { return rowHeight(hasMarksAbove_, strings()); }
    int strings() const { return part_.stringCount(); }
    std::vector<double> measureLefts(std::size_t row) const;
    double rowEnd(std::size_t row) const;
    std::vector<PlacedBeat> beats(std::size_t row) const;
    // The first row that holds the measure.
    std::optional<std::size_t> rowOf(std::int64_t measure) const;
    // The cursor a click at the point puts down; none without rows or beats.
    std::optional<TabCursor> cursor(QPointF point) const;

    void drawRow(std::size_t index, TabDrawing& drawing, const TabStaffMarks& marks,
                 double y0) const;
    static void play(const TabDrawing& drawing, QPainter& painter);

  private:
    struct RowFrame;
    void drawMarksOfEditor(const RowFrame& f, TabDrawing& d, const TabStaffMarks& marks) const;
    void drawStringsAndBars(const RowFrame& f, TabDrawing& d) const;
    void drawNotes(const RowFrame& f, TabDrawing& d, const TabStaffMarks& marks) const;
    void drawRhythm(const RowFrame& f, TabDrawing& d) const;
    void drawTies(const RowFrame& f, TabDrawing& d) const;
    void drawAbove(const RowFrame& f, TabDrawing& d) const;
    void drawSectionsAndRepeats(const RowFrame& f, TabDrawing& d) const;

    TabPart part_;
    TimeSignature meter_;
    std::vector<TabLayout::Row> rows_;
    QColor accent_;
    bool hasMarksAbove_ = false;
};

}  // namespace cadrillo
