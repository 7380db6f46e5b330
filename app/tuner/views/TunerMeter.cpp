/*
 * Draws the cents meter and moves its needle. `setCents` stores the reading in `cents_` and starts
 * the glide, whose values go to `shown_` and ask for a repaint.
 */
#include "app/tuner/views/TunerMeter.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "core/analysis/TunerReading.h"

namespace cadrillo {

TunerMeter::TunerMeter(QWidget* parent) : QWidget(parent), glide_(new QVariantAnimation(this)) {
    setFixedHeight(static_cast<int>(meterHeight));
    setAccessibleName({});
    glide_->setDuration(glideMilliseconds);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    Color::followTone(this);
}

void TunerMeter::setCents(std::optional<double> cents) {
    if (cents == cents_) return;
    const bool hadReading = cents_.has_value();
    cents_ = cents;
    glide_->stop();
    // A glide starts from where the needle is drawn: one stopped at 12 on its way to 20 leaves
    // from 12. A first reading has no place to come from, so the needle appears there at once.
    if (cents && hadReading) {
        glide_->setStartValue(shown_);
        glide_->setEndValue(*cents);
        glide_->start();
    } else if (cents) {
        shown_ = *cents;
    }
    update();
}

std::optional<double> TunerMeter::shownCents() const {
    if (!cents_) return std::nullopt;
    return shown_;
}

void TunerMeter::finishGlide() {
    if (glide_->state() != QAbstractAnimation::Running) return;
    // Jumping to the end sends the final value through `valueChanged` and stops the animation.
    glide_->setCurrentTime(glide_->duration());
}

QRectF TunerMeter::needleRect(double cents, double width, double height) {
    // At width 240 a cent is (240 - 16) / 100 = 2.24 points, so 50 cents, or 80, puts the centre
    // at 120 + 112 = 232.
    const double x = width / 2 + std::clamp(cents, -50.0, 50.0) * pointsPerCent(width);
    return {x - 2, 0, 4, height};
}

void TunerMeter::draw(QPainter& painter, double width, double height, std::optional<double> cents,
                      bool inTune, const Colors& colors) {
    const double k = pointsPerCent(width);
    const double x0 = width / 2;
    painter.setPen(Qt::NoPen);
    QColor band = colors.accent;
    band.setAlphaF(0.15f);
    painter.fillRect(QRectF(x0 - inTuneCents * k, 0, 2 * inTuneCents * k, height), band);
    for (int c = -50; c <= 50; c += 10) {
        QColor tick = colors.muted;
        tick.setAlphaF(c == 0 ? 0.9f : 0.5f);
        const double tall = c == 0 ? height : 0.4 * height;
        painter.fillRect(QRectF(x0 + c * k - 0.5, height - tall, 1, tall), tick);
    }
    // Without a reading the band and ticks still stand, with no needle.
    if (!cents) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(inTune ? colors.accent : colors.ink);
    painter.drawRoundedRect(needleRect(*cents, width, height), 2, 2);
}

QSize TunerMeter::sizeHint() const {
    return {240, static_cast<int>(meterHeight)};
}

void TunerMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Judged by the reading, not the gliding needle, so the colour changes before the needle
    // arrives.
    const bool inTune = cents_ && TunerReading::inTune(*cents_);
    draw(painter, width(), meterHeight, shownCents(), inTune,
         {PageAccent::of(this), Color::mutedInk(), Color::ink()});
}

}  // namespace cadrillo
