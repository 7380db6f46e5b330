/*
 * Paints a symbol centred in a fixed frame, over a backing shape if one is set. The setters store
 * a value and ask for a repaint, and paintEvent() works everything out from what is stored. Clicks
 * and the pressed state come from QAbstractButton.
 */
#include "app/player/views/SymbolButton.h"

#include <QPainter>

#include "app/kit/SymbolIcons.h"

namespace cadrillo {

SymbolButton::SymbolButton(std::string symbol, double symbolSize, QSize frame, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), symbolSize_(symbolSize), frame_(frame) {
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    // Only the Tab key gives it focus, so a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

void SymbolButton::setSymbolColor(const QColor& color) {
    color_ = color;
    update();
}

void SymbolButton::setBacking(Backing backing, const QColor& color, double cornerRadius) {
    backing_ = backing;
    backingColor_ = color;
    cornerRadius_ = cornerRadius;
    update();
}

void SymbolButton::setHelp(const QString& help) {
    setToolTip(help);
    setAccessibleName(help);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled wins over pressed, and the opacity covers the backing and the symbol alike.
    if (!isEnabled())
        painter.setOpacity(0.35);
    else if (isDown())
        painter.setOpacity(0.7);
    const QRectF frame = rect();
    if (backing_ != Backing::none && backingColor_.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(backingColor_);
        // A capsule takes half the shorter side: a 44 by 30 frame gets a radius of 15.
        const double radius = backing_ == Backing::roundedRect
                                  ? cornerRadius_
                                  : std::min(frame.width(), frame.height()) / 2;
        if (backing_ == Backing::circle)
            painter.drawEllipse(frame);
        else
            painter.drawRoundedRect(frame, radius, radius);
    }
    // The pixel ratio is asked for at each paint, so the symbol follows the screen the button is
    // on.
    const QPixmap picture = SymbolIcons::symbol(symbol_, symbolSize_, color_, devicePixelRatioF());
    // A symbol of 11 in a 30 by 34 frame starts at (9.5, 11.5).
    painter.drawPixmap(
        QPointF((frame.width() - symbolSize_) / 2, (frame.height() - symbolSize_) / 2), picture);
}

}  // namespace cadrillo
