#include "app/base/ElideAtWords.h"

namespace cadrillo {

QString elideAtWords(const QString& text, const QFontMetricsF& metrics, double width) {
    const QString line = text.simplified();
    if (metrics.horizontalAdvance(line) <= width) return line;
    // Cut after the last word that still leaves room for "…".
    for (qsizetype space = line.lastIndexOf(u' '); space > 0;
         space = line.lastIndexOf(u' ', space - 1)) {
        const QString shown = line.left(space) + QStringLiteral("\u2026");
        if (metrics.horizontalAdvance(shown) <= width) return shown;
    }
    return QString();
}

}  // namespace cadrillo
