/*
 * Measures and paints a logo with a name to its right, both sized from one scale factor. The
 * constructor sets the widget's font, which sizeHint measures and paintEvent draws with, so the
 * two must keep using the same font, side and gap. The accent is looked up at each paint.
 */
#include "app/kit/BrandMark.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/LaunchLogo.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

namespace {

const QString name = QStringLiteral("Cadrillo");

}  // namespace

BrandMark::BrandMark(double scale, QWidget* parent) : QWidget(parent), scale_(scale) {
    setFont(Font::title(nameSize * scale_));
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BrandMark::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double width = logoSide * scale_ + spacing * scale_ + metrics.horizontalAdvance(name);
    const double height = std::max(logoSide * scale_, metrics.height());
    // Rounded up so that a fractional width can't cut off the end of the name.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = logoSide * scale_;
    const double ratio = devicePixelRatioF();
    // Rendered in device pixels to stay sharp: a side of 28 at a ratio of 1.5 asks for 42 pixels.
    QImage logo = LaunchLogo::image(QSize(static_cast<int>(std::ceil(side * ratio)),
                                          static_cast<int>(std::ceil(side * ratio))));
    const QColor accent = PageAccent::of(this);
    if (accent.rgb() != Color::defaultAccent().rgb()) logo = LaunchLogo::tinted(logo, accent);
    // Makes those 42 pixels cover 28 units again; set after tinting, which replaces the image.
    logo.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, (height() - side) / 2), logo);

    painter.setPen(Qt::white);
    painter.setFont(font());
    const double x = side + spacing * scale_;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
}

}  // namespace cadrillo
