/*
 * Draws a drum pattern as rows of step cells and turns presses and drags on it into calls to the
 * owner's callbacks. What show() stores serves both painting and hit testing, so the two agree on
 * where a cell lies. The cells come from a cached pixmap, and the playhead's outline is drawn over
 * them at every paint. A press among the steps stores the row's voice, moves report steps for that
 * voice, and the release clears it and reports the end. The grid doesn't change its own steps: a
 * painted step appears once show() brings new contents.
 */
#include "app/drums/views/DrumStepGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

double DrumStepGrid::cellWidth(double gridWidth, std::int64_t stepsPerBar,
                               std::int64_t totalSteps) {
    // A bar, or the whole pattern if that is shorter, is fitted beside the names; at least 1, so
    // the division holds for an empty pattern. With 16 steps, a grid 416 wide gives (416 - 96) /
    // 16 = 20, while 300 gives 12.75, raised to 16, and the bar then needs more than the width
    // given.
    const auto across =
        static_cast<double>(std::max<std::int64_t>(1, std::min(stepsPerBar, totalSteps)));
    return std::clamp((gridWidth - voiceWidth) / across, narrowestCell, widestCell);
}

DrumStepGrid::DrumStepGrid(QWidget* parent) : QWidget(parent) {
    Color::followTone(this);
}

void DrumStepGrid::show(Contents contents, double cellWidth) {
    contents_ = std::move(contents);
    cellWidth_ = cellWidth;
    const auto rows = static_cast<int>(contents_.voices.size());
    // Rounded up so that a fractional cell width doesn't cut the last cell: 16 steps of 20.3 take
    // 324.8, which makes 96 + 325 = 421.
    setFixedSize(voiceWidth + static_cast<int>(std::ceil(
                                  cellWidth_ * static_cast<double>(contents_.totalSteps))),
                 rows * rowHeight);
    update();
}

QRectF DrumStepGrid::cellRect(std::size_t row, std::int64_t step) const {
    return QRectF(voiceWidth + static_cast<double>(step) * cellWidth_,
                  static_cast<double>(row) * rowHeight, cellWidth_, cellHeight);
}

void DrumStepGrid::paintEvent(QPaintEvent*) {
    const QColor ink = Color::ink();
    QColor muted = Color::mutedInk();
    muted.setAlphaF(0.6f);
    const QColor surface = Color::surface();
    const qreal pixelRatio = devicePixelRatioF();
    // The cells without the playhead are kept in the pixmap cache by all they show, so
    // the playhead's redraws and the next open of the same beat only copy them.
    QString key = QStringLiteral("drum-grid %1 %2 %3 %4 %5x%6 %7 %8 %9 %10 %11")
                      .arg(contents_.stepsPerBar)
                      .arg(contents_.totalSteps)
                      .arg(contents_.stepsPerBeat)
                      .arg(cellWidth_, 0, 'g', 17)
                      .arg(width())
                      .arg(height())
                      .arg(pixelRatio)
                      .arg(contents_.accent.name(QColor::HexArgb), ink.name(QColor::HexArgb),
                           muted.name(QColor::HexArgb), surface.name(QColor::HexArgb));
    // Whatever paintCells draws from the contents has to be in the key, or a pixmap of other
    // contents would be shown. Each row adds its voice and one character per step.
    for (std::size_t row = 0; row < contents_.voices.size(); ++row) {
        key += QLatin1Char(' ') + QString::number(static_cast<int>(contents_.voices[row])) +
               QLatin1Char(':');
        for (const DrumStep step : contents_.steps[row])
            key += QLatin1Char(static_cast<char>('0' + static_cast<int>(step)));
    }
    QPixmap cells;
    if (!QPixmapCache::find(key, &cells)) {
        // Sized in device pixels: at a ratio of 2, a 421 by 82 grid gets an 842 by 164 pixmap,
        // which is still drawn on in widget coordinates.
        cells = QPixmap(size() * pixelRatio);
        cells.setDevicePixelRatio(pixelRatio);
        cells.fill(Qt::transparent);
        QPainter drawing(&cells);
        paintCells(drawing, ink, muted, surface);
        drawing.end();
        QPixmapCache::insert(key, cells);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, cells);
    if (!contents_.playingStep || *contents_.playingStep < 0 ||
        *contents_.playingStep >= contents_.totalSteps)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t row = 0; row < contents_.voices.size(); ++row) {
        // The same inset as the painted cell. One more pixel in, the 2 wide pen's outer edge meets
        // the cell's edge.
        const QRectF cell = cellRect(row, *contents_.playingStep).adjusted(2, 2, -2, -2);
        QPainterPath outline;
        outline.addRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
        painter.strokePath(outline, QPen(ink, 2));
    }
}

void DrumStepGrid::paintCells(QPainter& painter, const QColor& ink, const QColor& muted,
                              const QColor& surface) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(Font::text(Font::body));
    for (std::size_t row = 0; row < contents_.voices.size(); ++row) {
        const DrumVoice voice = contents_.voices[row];
        painter.setPen(ink);
        painter.drawText(QRectF(0, static_cast<double>(row) * rowHeight, voiceWidth, cellHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(displayName(voice).data(),
                                           static_cast<qsizetype>(displayName(voice).size())));
        const auto& steps = contents_.steps[row];
        for (std::int64_t i = 0; i < contents_.totalSteps; ++i) {
            const QRectF frame = cellRect(row, i);
            const QRectF cell = frame.adjusted(2, 2, -2, -2);
            // A row shorter than the pattern reads as off past its end.
            const DrumStep step = i < static_cast<std::int64_t>(steps.size())
                                      ? steps[static_cast<std::size_t>(i)]
                                      : DrumStep::off;
            // Off cells take the surface colour, solid on the first step of a beat and fainter
            // between; on is the accent at 55%, and any other value the full accent.
            QColor fill = contents_.accent;
            if (step == DrumStep::on) fill.setAlphaF(0.55f);
            if (step == DrumStep::off) {
                fill = surface;
                if (contents_.stepsPerBeat <= 0 || i % contents_.stepsPerBeat != 0)
                    fill.setAlphaF(0.55f);
            }
            QPainterPath shape;
            shape.addRoundedRect(cell, 4, 4);
            painter.fillPath(shape, fill);
            if (i > 0 && contents_.stepsPerBar > 0 && i % contents_.stepsPerBar == 0)
                painter.fillRect(QRectF(frame.left(), frame.top(), 1, frame.height()), muted);
        }
    }
}

void DrumStepGrid::strokeAt(double x) {
    if (!strokeVoice_ || x < voiceWidth) return;
    // At a cell width of 20, x = 215 gives 119 / 20 = 5.95, so step 5. A position outside the
    // steps is skipped without ending the stroke.
    const auto index = static_cast<std::int64_t>(std::floor((x - voiceWidth) / cellWidth_));
    if (index < 0 || index >= contents_.totalSteps) return;
    if (paintStep) paintStep(*strokeVoice_, index);
}

void DrumStepGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Clamped before the cast, as a negative height has no unsigned row. The gap under a cell
    // counts to its row.
    const auto row = static_cast<std::size_t>(std::max(0.0, event->position().y()) / rowHeight);
    if (row >= contents_.voices.size()) return;
    const DrumVoice voice = contents_.voices[row];
    if (event->position().x() < voiceWidth) {
        if (audition) audition(voice);
        return;
    }
    // Set before strokeAt, which does nothing without a voice; a press on a name leaves it empty,
    // so dragging from there paints nothing.
    strokeVoice_ = voice;
    strokeAt(event->position().x());
}

void DrumStepGrid::mouseMoveEvent(QMouseEvent* event) {
    // The pointer's height is not looked at: a stroke keeps to the row it began in.
    strokeAt(event->position().x());
}

void DrumStepGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !strokeVoice_) return;
    // Cleared first, so that nothing the callback sets off finds a stroke still under way.
    strokeVoice_.reset();
    if (endStroke) endStroke();
}

}  // namespace cadrillo
