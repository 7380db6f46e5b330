/*
 * Fills a rounded box and strokes a tick over it in the page's ground colour, leaving the painter
 * with the tick's pen and no brush.
 */
#include "app/kit/TickedBox.h"

#include <QPainter>
#include <QPainterPath>

#include "app/kit/Color.h"

namespace cadrillo {

void paintTickedBox(QPainter& painter, const QRectF& box, const QColor& fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 3, 3);
    QPainterPath tick;
    // In a box of 16 by 16 at the origin the tick runs from (3, 8) through (5.6, 12.8) to (13.2,
    // 3.2).
    tick.moveTo(box.left() + 3, box.center().y());
    tick.lineTo(box.left() + 5.6, box.bottom() - 3.2);
    tick.lineTo(box.right() - 2.8, box.top() + 3.2);
    painter.setPen(QPen(Color::ground(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

}  // namespace cadrillo
