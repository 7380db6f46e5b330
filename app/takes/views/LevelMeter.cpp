/*
 * Draws a linear peak as a bar on a decibel scale. The bar's width and its colour both go through
 * fraction(), so they agree on the level.
 */
#include "app/takes/views/LevelMeter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setFixedHeight(barHeight);
    setMaximumWidth(220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip("Input level. If it turns pink often, turn the input down a little.");
}

float LevelMeter::fraction(float level) {
    // Negated so that NaN also ends here, along with silence and negative values.
    if (!(level > 0)) return 0;
    // -60 dB gives 0 and full scale gives 1: a peak of 0.1 is -20 dB and fills two thirds. The
    // warning above 0.9 thus begins at -6 dB, a peak of about 0.5.
    const float value = (20.0f * std::log10(level) + 60.0f) / 60.0f;
    if (value <= 0) return 0;
    return value > 1 ? 1.0f : value;
}

void LevelMeter::setLevel(float level) {
    if (level == level_) return;
    level_ = level;
    update();
}

QColor LevelMeter::barColor() const {
    return isWarning(fraction(level_)) ? Color::warning() : PageAccent::of(this);
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 0, width(), height());
    const double radius = height() / 2.0;
    painter.setBrush(Color::surface());
    painter.drawRoundedRect(track, radius, radius);
    const double filled = fraction(level_) * track.width();
    if (filled <= 0) return;
    painter.setBrush(barColor());
    painter.drawRoundedRect(QRectF(0, 0, filled, track.height()), radius, radius);
}

}  // namespace cadrillo
