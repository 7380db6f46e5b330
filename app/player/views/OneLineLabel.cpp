/*
 * Paints a single line of text to fit whatever width the layout grants. The setters only store
 * values and ask for a repaint; shrinking and eliding are worked out anew in paintEvent, so a
 * resize needs no extra handling.
 */
#include "app/player/views/OneLineLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace cadrillo {

OneLineLabel::OneLineLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), font_(font), color_(color) {
    // The layout ignores the text's width, so a long title cannot push its neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font_).height())));
}

void OneLineLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void OneLineLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void OneLineLabel::setMinimumScale(double scale) {
    minimumScale_ = scale;
    update();
}

void OneLineLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QSize OneLineLabel::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))),
                 height());
}

QSize OneLineLabel::minimumSizeHint() const {
    return QSize(0, height());
}

void OneLineLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = font_;
    const double natural = QFontMetricsF(font).horizontalAdvance(text_);
    if (natural > width() && minimumScale_ < 1 && natural > 0) {
        const double scale = std::max(minimumScale_, width() / natural);
        // Shrinks first, then elides what is still too wide: text 200 wide in 150 with a minimum
        // scale of 0.8 takes 15 pixels down to 12. The font must be sized in pixels, as QFont
        // reports -1 otherwise.
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    }
    painter.setFont(font);
    painter.setPen(color_);
    const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), static_cast<int>(alignment_), shown);
}

}  // namespace cadrillo
