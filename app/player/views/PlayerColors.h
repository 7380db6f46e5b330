#pragma once

// The song player's colours beside the page tone's: white at an opacity, and any colour
// made translucent.

#include <QColor>

namespace cadrillo::PlayerColors {

inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

inline QColor white(double opacity) {
    return withOpacity(Qt::white, opacity);
}

inline QColor black(double opacity) {
    return withOpacity(Qt::black, opacity);
}

}  // namespace cadrillo::PlayerColors
