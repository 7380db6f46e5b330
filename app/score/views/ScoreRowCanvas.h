#pragma once

// One engraved row drawn: its lines, beams, hairpins, slurs, ties and texts in black,
// grey boxes behind selected noteheads and coloured ones behind noteheads outside the
// instrument's range, then the music font's glyphs over them; the page title on the
// first row only. As tall as the row at the scale, as wide as its parent makes it.

#include <QWidget>

#include <optional>
#include <string>

#include "app/score/views/ScoreRows.h"

namespace cadrillo {

class ScoreMusicFont;

class ScoreRowCanvas : public QWidget {
    Q_OBJECT

  public:
    struct Drawing {
        ScoreRows::Row row;
        std::optional<std::string> title;
        double titleY = 0;  // the title's bottom, staff spaces from the page's top
        double sp = 8;      // points per staff space
        bool marksRange = true;
    };

    explicit ScoreRowCanvas(Drawing drawing, QWidget* parent = nullptr);

    const Drawing& drawing() const { return drawing_; }
    // The row's height in points at its scale.
    double rowHeight() const;

    // Draws the row with its top at the painter's origin, on a canvas that wide. A music
    // font at the row's glyph size may be shared by the rows of one page, so that a PDF
    // embeds it once rather than once a row.
    static void draw(QPainter& painter, const Drawing& drawing, double width,
                     ScoreMusicFont* font = nullptr);
    // The music font's pixel size for rows at that many points per staff space.
    static double glyphPixelSize(double sp);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Drawing drawing_;
};

}  // namespace cadrillo
