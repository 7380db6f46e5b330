/*
 * Draws a three-quarter arc that a timer moves on by 30 degrees every 80 ms, so a full turn takes
 * 12 steps. The timer runs only between the show and hide events, and a hidden spinner asks for no
 * repaints.
 */
#include "app/account/views/BusySpinner.h"

#include <QPainter>

#include "app/kit/Color.h"

namespace cadrillo {

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    // Lets a press on the spinner reach the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_.setInterval(80);
    connect(&turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
    Color::followTone(this);
}

void BusySpinner::setInk(QColor ink) {
    ink_ = ink;
    update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink_.isValid() ? ink_ : Color::mutedInk(), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // drawArc() counts in sixteenths of a degree, counter-clockwise. The minus sign makes the arc
    // turn clockwise: at 30 degrees it starts at -480.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent*) {
    turn_.start();
}

void BusySpinner::hideEvent(QHideEvent*) {
    turn_.stop();
}

}  // namespace cadrillo
