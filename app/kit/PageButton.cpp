/*
 * Draws the pages' rounded button by hand, on top of QAbstractButton's handling of clicks and
 * keys. sizeHint() and paintEvent() add up the same text, icon and spacing widths, so a change to
 * one must be made in the other. Colours and the accent are read at each painting, which is why a
 * change of state needs only a repaint.
 */
#include "app/kit/PageButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

namespace {

QFont titleFont() {
    return systemFont(PageButtonLook::fontSize, QFont::DemiBold);
}

}  // namespace

PageButton::PageButton(const QString& title, bool primary, QWidget* parent, std::string symbol)
    : QAbstractButton(parent), primary_(primary), symbol_(std::move(symbol)) {
    setText(title);
    setFont(titleFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Color::followTone(this);
}

// Only colours depend on this, so the size hint stands and no new layout is needed.
void PageButton::setPrimary(bool primary) {
    primary_ = primary;
    update();
}

// A title 50.3 wide with an icon needs 50.3 + 28 + 19 = 97.3, rounded up to 98 so that nothing is
// cut.
QSize PageButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(text()) + 2 * PageButtonLook::horizontalPadding;
    if (!symbol_.empty()) width += PageButtonLook::iconSize + PageButtonLook::iconSpacing;
    const double height = std::max(PageButtonLook::minimumHeight, metrics.height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void PageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double opacity = isEnabled() ? 1 : PageButtonLook::disabledOpacity;
    if (isDown()) opacity *= PageButtonLook::pressedOpacity;
    // Set before anything is drawn, so fill, icon and title fade together.
    painter.setOpacity(opacity);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), PageButtonLook::cornerRadius,
                         PageButtonLook::cornerRadius);
    painter.fillPath(shape, primary_ ? PageAccent::of(this) : Color::cardFill());

    const QColor ink = primary_ ? Color::ground() : Color::ink();
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    double contentWidth = textWidth;
    QPixmap icon;
    if (!symbol_.empty()) {
        // Drawn for the screen's pixel ratio, to stay sharp on dense displays.
        icon = SymbolIcons::symbol(symbol_, PageButtonLook::iconSize, ink, devicePixelRatioF());
        contentWidth += PageButtonLook::iconSize + PageButtonLook::iconSpacing;
    }
    // Icon and title are centred as one block: at 98 wide with 69.3 of content, the icon starts at
    // 14.35 and the title 19 further on.
    double x = (width() - contentWidth) / 2;
    if (!icon.isNull()) {
        painter.drawPixmap(QPointF(x, (height() - PageButtonLook::iconSize) / 2), icon);
        x += PageButtonLook::iconSize + PageButtonLook::iconSpacing;
    }
    painter.setPen(ink);
    painter.setFont(font());
    // The extra point keeps rounding from clipping the last letter.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    if (hasFocus()) {
        QPen focus(PageAccent::of(this), 2);
        painter.setPen(focus);
        // Replaces the opacity set above, so the focus ring looks the same while the button is
        // pressed.
        painter.setOpacity(0.6);
        // A pen 2 wide reaches 1 to each side of its path; pulled in by 1, the ring stays whole
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), PageButtonLook::cornerRadius,
                                PageButtonLook::cornerRadius);
    }
}

}  // namespace cadrillo
