/*
 * Paints a song's status as a small filled circle and names it in the tool tip. The colour is
 * worked out from the status at each painting, so setStatus() needs only to store the value, renew
 * the tool tip and ask for a repaint.
 */
#include "app/kit/StatusDot.h"

#include <QPainter>

#include "app/kit/Color.h"

namespace cadrillo {

QColor StatusDot::color(SongStatus status) {
    switch (status) {
        case SongStatus::idea:
            return Color::mutedInk();
        case SongStatus::writing:
            return QColor(242, 217, 78);
        case SongStatus::demo:
            return QColor(255, 159, 67);
        case SongStatus::recording:
            return Color::warning();
        case SongStatus::mixing:
            return QColor(79, 216, 255);
        case SongStatus::done:
            return Color::defaultAccent();
    }
    // Reached only by a value outside the enumeration, which then looks like an idea.
    return Color::mutedInk();
}

StatusDot::StatusDot(SongStatus status, QWidget* parent) : QWidget(parent), status_(status) {
    setFixedSize(side, side);
    setToolTip(QString::fromStdString(displayName(status_)));
    Color::followTone(this);
}

void StatusDot::setStatus(SongStatus status) {
    status_ = status;
    // The tool tip holds a copy of the name and would otherwise keep the old status.
    setToolTip(QString::fromStdString(displayName(status_)));
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would be drawn half outside the circle and be cut at the widget's edges.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(status_));
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace cadrillo
