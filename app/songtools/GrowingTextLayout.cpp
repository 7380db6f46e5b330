/*
 * Sizes the editor from its mirror: three lines of 20 points need 76, and zero lines count as one,
 * 36.
 */
#include "app/songtools/GrowingTextLayout.h"

#include <algorithm>

namespace cadrillo::GrowingTextLayout {

QString mirrorText(const QString& text) {
    return text.isEmpty() ? QStringLiteral(" ") : text + QLatin1Char('\n');
}

double growingHeight(int mirrorLines, double lineSpacing, double minHeight) {
    return std::max(minHeight, std::max(1, mirrorLines) * lineSpacing + 2 * verticalInset);
}

}  // namespace cadrillo::GrowingTextLayout
