/*
 * Draws a cymbal swaying on its stand and builds a centred page around a large one. No animation
 * state is kept between frames: a timer only asks for repaints, and painting reads now(), has
 * motion() turn it into tilt, phase and opacity, and passes these to drawCymbal() or the painter.
 * The clock and the reduce-motion flag are static state shared by all the cymbals.
 */
#include "app/window/LoadingCymbal.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/window/WindowColors.h"

namespace cadrillo {

namespace {

// Seconds from 1970 to 2001-01-01 00:00:00 UTC.
constexpr double referenceDate = 978307200;

// Stays empty until setClock() fills it, and now() takes an empty function to mean the system
// clock.
std::function<double()>& clock() {
    static std::function<double()> current;
    return current;
}

bool& reduceMotionSetting() {
    static bool reduce = false;
    return reduce;
}

// Multiplies the alpha the colour already has, so a translucent colour gets fainter rather than
// being set to `opacity`.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

// With reduced motion the tilt stays at -0.12 and only the opacity breathes, between 0.55 and 1.
// Otherwise the tilt swings between -0.26 and 0.14 radians, about 2.9 seconds a swing, while the
// phase grows without wrapping, which suits its only use in sine and cosine.
LoadingCymbal::Motion LoadingCymbal::motion(double t, bool reduceMotion) {
    if (reduceMotion) return {-0.12, 0, 0.55 + 0.45 * (0.5 + 0.5 * std::sin(2.4 * t))};
    return {-0.06 + 0.2 * std::sin(2.2 * t), 2.6 * t, 1};
}

void LoadingCymbal::drawCymbal(QPainter& painter, double a, double b, const QColor& color,
                               double tilt, double phase, bool reduceMotion) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen widths scale with the canvas but have a floor, so small marks keep their lines: at
    // width 54 the stand is 3 thick, at 13 it would be 0.72 and is raised to 1.
    QPen stand(withOpacity(Color::mutedInk(), 0.8), std::max(a / 18, 1.0));
    painter.setPen(stand);
    painter.setBrush(Qt::NoBrush);
    QPainterPath standPath;
    standPath.moveTo(0.5 * a, 0.4 * b);
    standPath.lineTo(0.5 * a, 0.98 * b);
    standPath.moveTo(0.32 * a, 0.98 * b);
    standPath.lineTo(0.68 * a, 0.98 * b);
    painter.drawPath(standPath);

    // From here the origin is the top of the stand, so the plate turns about that point. The stand
    // is drawn before this and stays upright.
    painter.translate(0.5 * a, 0.4 * b);
    painter.rotate(tilt * 180 / M_PI);
    const double v = 0.47 * a;
    const QRectF face(-v, -0.3 * v, 2 * v, 0.6 * v);
    QLinearGradient gradient(0, -0.3 * v, 0, 0.3 * v);
    gradient.setColorAt(0, withOpacity(color, 0.75));
    gradient.setColorAt(1, withOpacity(WindowColors::line(), 0.9));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(face);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Color::ground(), 0.35), std::max(a / 40, 0.5)));
    for (const double r : {0.68 * v, 0.42 * v})
        painter.drawEllipse(QRectF(-r, -0.3 * r, 2 * r, 0.6 * r));

    painter.setPen(QPen(color, std::max(a / 24, 0.75)));
    painter.drawEllipse(face);

    const double w = 0.46 * v;
    QPainterPath bell;
    bell.moveTo(-0.5 * w, 0);
    bell.quadTo(0, -0.6 * v, 0.5 * w, 0);
    bell.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(bell);

    if (!reduceMotion) {
        // The highlight runs on an ellipse at 0.86 of the rim, and 0.258 is 0.86 times the plate's
        // flattening of 0.3.
        const double d = std::max(a / 7, 1.5);
        painter.setBrush(withOpacity(Color::ink(), 0.9));
        painter.drawEllipse(QPointF(0.86 * v * std::cos(phase), 0.258 * v * std::sin(phase)), d / 2,
                            d / 4);
    }
    painter.restore();
}

void LoadingCymbal::setClock(std::function<double()> clock) {
    // The parameter hides the function of the same name, hence the qualified call.
    cadrillo::clock() = std::move(clock);
}

double LoadingCymbal::now() {
    if (clock()) return clock()();
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - referenceDate;
}

void LoadingCymbal::setReduceMotion(bool reduce) {
    reduceMotionSetting() = reduce;
}

bool LoadingCymbal::reduceMotion() {
    return reduceMotionSetting();
}

LoadingCymbal::LoadingCymbal(double size, const QColor& color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color), timer_(new QTimer(this)) {
    // The widget is rounded up to whole pixels while painting uses the exact size, so a fractional
    // size is not cut off.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Still loading"));
    timer_->setInterval(1000 / framesPerSecond);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    Color::followTone(this);
}

void LoadingCymbal::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool reduce = reduceMotion();
    const Motion now = motion(LoadingCymbal::now(), reduce);
    painter.setOpacity(now.opacity);
    drawCymbal(painter, size_, size_, color_, now.tilt, now.phase, reduce);
}

void LoadingCymbal::showEvent(QShowEvent* event) {
    // The timer runs only while the cymbal is shown. Missed ticks don't matter, because the next
    // paint takes its position from the clock.
    timer_->start();
    QWidget::showEvent(event);
}

void LoadingCymbal::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

StillLoadingPage::StillLoadingPage(std::optional<QString> detail, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 40, 0, 40);
    auto* block = new QWidget(this);
    block->setMaximumWidth(maximumWidth);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new LoadingCymbal(cymbalSize, Color::defaultAccent(), block), 0,
                      Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Still loading from Cadrillo Cloud…"), block);
    title->setFont(systemFont(15, QFont::Medium));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Stays null without a detail text, and the tone callback below captures it by value, so it
    // has to be settled before then.
    QLabel* detailLabel = nullptr;
    if (detail) {
        detailLabel = new QLabel(*detail, block);
        detailLabel->setTextFormat(Qt::PlainText);
        detailLabel->setFont(systemFont(12));
        detailLabel->setWordWrap(true);
        detailLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(detailLabel);
    }
    outer->addWidget(block, 0, Qt::AlignHCenter);
    setAccessibleName(title->text());
    Color::followTone(this, [title, detailLabel] {
        Color::setTextColor(title, Color::ink());
        if (detailLabel) Color::setTextColor(detailLabel, Color::mutedInk());
    });
}

}  // namespace cadrillo
