#pragma once

// The filled box with a tick that check marks of the song page draw when on.

#include <QColor>
#include <QRectF>

class QPainter;

namespace cadrillo {

void paintTickedBox(QPainter& painter, const QRectF& box, const QColor& fill);

}  // namespace cadrillo
