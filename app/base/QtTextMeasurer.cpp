/*
 * Measures a string's advance width in points by building a font from the face on each call and
 * asking Qt's metrics for a 72 dpi device.
 */
#include "app/base/QtTextMeasurer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace cadrillo {

const QImage& pointDevice() {
    static const QImage image = [] {
        QImage device(1, 1, QImage::Format_RGB32);
        // 72 / 0.0254 is 2834.6, rounded to whole dots per metre; at that density one pixel is one
        // point, so widths need no conversion.
        device.setDotsPerMeterX(2835);  // 72 per inch
        device.setDotsPerMeterY(2835);
        return device;
    }();
    return image;
}

QtTextMeasurer::QtTextMeasurer() : device_(pointDevice()) {}

double QtTextMeasurer::width(std::string_view text, const TextFace& face) const {
    QFont font(QString::fromStdString(face.family));
    font.setPointSizeF(face.size);
    font.setBold(face.bold);
    font.setItalic(face.italic);
    const QFontMetricsF metrics(font, &device_);
    return metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace cadrillo
