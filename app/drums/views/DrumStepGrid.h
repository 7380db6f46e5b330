#pragma once

// The step cells of a drum pattern, one painted widget: per row the voice's name, which
// sounds the voice when clicked, and its strip of steps, painted by clicking and dragging.
// The stroke itself is the page's; the grid reports where the pointer is.

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/drums/DrumStep.h"
#include "core/drums/DrumVoice.h"

class QPainter;

namespace cadrillo {

class DrumStepGrid : public QWidget {
    Q_OBJECT

  public:
    static constexpr int rowHeight = 41;
    static constexpr int cellHeight = 38;
    static constexpr int voiceWidth = 96;
    static constexpr double widestCell = 40;
    static constexpr double narrowestCell = 16;

    struct Contents {
        std::int64_t stepsPerBar = 16;
        std::int64_t totalSteps = 16;
        std::int64_t stepsPerBeat = 4;
        std::vector<DrumVoice> voices;
        // Per voice, totalSteps long.
        std::vector<std::vector<DrumStep>> steps;
        std::optional<std::int64_t> playingStep;
        QColor accent;
    };

    // The width of a cell for a grid of that width: the bar across it, within the limits.
    static double cellWidth(double gridWidth, std::int64_t stepsPerBar, std::int64_t totalSteps);

    explicit DrumStepGrid(QWidget* parent = nullptr);

    // Shown with cells of the given width; the grid takes the width it needs.
    void show(Contents contents, double cellWidth);
    const Contents& contents() const { return contents_; }
    double cellWidth() const { return cellWidth_; }
    // Where a cell is drawn, in the grid's coordinates.
    QRectF cellRect(std::size_t row, std::int64_t step) const;

    std::function<void(DrumVoice)> audition;
    // A stroke reached this step of the row it began in.
    std::function<void(DrumVoice, std::int64_t)> paintStep;
    std::function<void()> endStroke;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void strokeAt(double x);
    // Every cell and name, without the playhead.
    void paintCells(QPainter& painter, const QColor& ink, const QColor& muted,
                    const QColor& surface) const;

    Contents contents_;
    double cellWidth_ = widestCell;
    std::optional<DrumVoice> strokeVoice_;
};

}  // namespace cadrillo
