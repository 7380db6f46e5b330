/*
 * Measures and paints one line of text on a capsule, using the widget's font for both so that the
 * size hint fits what is drawn.
 */
#include "app/account/views/Tag.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

Tag::Tag(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setFont(Font::text(fontSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is painted by hand, so assistive technology learns it from this name.
    setAccessibleName(text);
    Color::followTone(this);
}

QSize Tag::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounding up keeps fractions from clipping: an advance of 30.2 becomes 31, plus 14 of
    // padding, 45.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 2 * horizontalPadding,
            static_cast<int>(std::ceil(metrics.height())) + 2 * verticalPadding};
}

void Tag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const double radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(capsule, Color::cardFill());
    painter.setPen(Color::mutedInk());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace cadrillo
