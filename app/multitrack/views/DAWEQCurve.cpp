/*
 * Paints an EQ as a line over a card with grid lines. Setting a different EQ stores it and
 * schedules a repaint, which computes the curve afresh from sample frequencies, the EQ's response
 * and the two axis mappings. The grid uses the same frequency mapping as the curve, so the two
 * stay aligned at any size.
 */
#include "app/multitrack/views/DAWEQCurve.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

DAWEQCurve::DAWEQCurve(QWidget* parent) : QWidget(parent) {
    setObjectName("eqCurve");
    Color::followTone(this);
    showLabel();
}

void DAWEQCurve::setEQ(const ChannelEQ& eq) {
    if (eq == eq_) return;
    eq_ = eq;
    showLabel();
    update();
}

void DAWEQCurve::showLabel() {
    setAccessibleName(eq_.isFlat() ? "EQ curve, flat" : "EQ curve");
}

std::vector<double> DAWEQCurve::frequencies() {
    std::vector<double> all;
    all.reserve(pointCount);
    // Equal steps give equal frequency ratios: i = 60 is 20 * 1000^0.5, about 632 Hz, the middle
    // of the axis. The cast prevents integer division, which would give 0 for every i below 120.
    for (int i = 0; i < pointCount; ++i)
        all.push_back(20 * std::pow(1000.0, i / static_cast<double>(pointCount - 1)));
    return all;
}

double DAWEQCurve::x(double frequency, double width) {
    // 20 Hz maps to 0 and 20 kHz to the full width; 200 Hz lies at one third. The frequency must
    // be above zero for the logarithm.
    return width * std::log(frequency / 20) / std::log(20000.0 / 20);
}

double DAWEQCurve::y(double gainDB, double height) {
    // Gains beyond the range run flat along its limit. At height 100, +9 dB gives 50 - 44 * 0.5 =
    // 28, while +18 and +24 dB both give 6.
    const double c = std::clamp(gainDB, -rangeDB, rangeDB);
    return height / 2 - (height / 2 - margin) * c / rangeDB;
}

QVector<QPointF> DAWEQCurve::points(const ChannelEQ& eq, QSizeF size) {
    const auto at = frequencies();
    // The loop below relies on one gain per frequency, in the same order.
    const auto gains = eq.response(at, sampleRate);
    QVector<QPointF> curve;
    curve.reserve(pointCount);
    for (std::size_t i = 0; i < at.size(); ++i)
        curve.append(QPointF(x(at[i], size.width()), y(gains[i], size.height())));
    return curve;
}

void DAWEQCurve::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(ground, Color::cardFill());
    painter.setPen(QPen(Color::cardStroke(), 1));
    for (const double f : {100.0, 1000.0, 10000.0}) {
        const double at = x(f, size.width());
        painter.drawLine(QPointF(at, 0), QPointF(at, size.height()));
    }
    painter.drawLine(QPointF(0, size.height() / 2), QPointF(size.width(), size.height() / 2));
    const auto curve = points(eq_, size);
    QPainterPath path;
    // Taking the first point is valid because pointCount is a fixed 121, so the curve is not
    // empty.
    path.moveTo(curve.front());
    for (qsizetype i = 1; i < curve.size(); ++i)
        path.lineTo(curve[i]);
    painter.setPen(QPen(PageAccent::of(this), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace cadrillo
