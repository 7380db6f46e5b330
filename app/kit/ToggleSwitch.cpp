/*
 * Draws a checkable button as a sliding switch. QAbstractButton keeps the checked state and turns
 * clicks and keys into toggles, while paintEvent reads the checked, enabled and focus states
 * afresh for each paint.
 */
#include "app/kit/ToggleSwitch.h"

#include <QPainter>

namespace cadrillo {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    painter.setOpacity(isEnabled() ? 1 : 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? QColor(48, 200, 30) : QColor(72, 72, 76));
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // At the hinted 38 by 22 the track is 36 by 20 and the knob 16 across, so its left edge stands
    // at 3 when off and 19 when on.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(120, 220, 100, 160), 2));
        painter.drawRoundedRect(track, radius, radius);
    }
}

}  // namespace cadrillo
