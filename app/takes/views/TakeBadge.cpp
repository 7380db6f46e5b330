/*
 * Draws a text inside a rounded capsule and sizes the widget to fit it. The constructor sets the
 * font that both the size hint and the painting read, and its fixed size policy makes layouts keep
 * to that hint. Painting replaces the label's own, so ink picks the letters' colour there.
 */
#include "app/takes/views/TakeBadge.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

constexpr int sidePadding = 6;
constexpr int endPadding = 2;

}  // namespace

TakeBadge::TakeBadge(const QString& text, Style style, const QColor& accent, QWidget* parent)
    : QLabel(text, parent), style_(style), accent_(accent) {
    setFont(systemFont(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Color::setTextColor(this, ink());
}

QColor TakeBadge::ink() const {
    return style_ == Style::filled ? Color::ground() : accent_;
}

QSize TakeBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The text is rounded up before the padding goes on, so no letter is cut: 30.2 wide gives 31 +
    // 12 = 43.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * sidePadding,
            static_cast<int>(std::ceil(metrics.height())) + 2 * endPadding};
}

void TakeBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (style_ == Style::filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent_);
        // Half the height as the radius makes each end a half circle.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    } else {
        // The 1-point outline is drawn over the letters' box, inside the badge.
        const QRectF line = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(accent_, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(line, line.height() / 2, line.height() / 2);
    }
    painter.setPen(ink());
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

}  // namespace cadrillo
