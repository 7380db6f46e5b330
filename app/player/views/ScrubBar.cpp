/*
 * Draws the bar and turns input into fractions, which go out through two callbacks and are not
 * stored here. A left press and the moves after it call onChange, while the release and the
 * accessibility steps call onEnd. The owner has to answer with setFraction(), or the fill stays
 * where it was. Thickness is the one eased value, and the fill's opacity is worked out from it at
 * paint time.
 */
#include "app/player/views/ScrubBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace cadrillo {

namespace {

// The bar as one adjustable element named "Position"; its drawing has no parts of its own.
class ScrubBarAccessible : public QAccessibleWidget {
  public:
    explicit ScrubBarAccessible(ScrubBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return QStringLiteral("Position");
        if (kind == QAccessible::Value) return bar()->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        // Both actions end in the bar's onEnd, like the release of a drag.
        if (name == increaseAction()) bar()->increment();
        if (name == decreaseAction()) bar()->decrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    ScrubBar* bar() const { return static_cast<ScrubBar*>(widget()); }
};

QAccessibleInterface* accessibleScrubBar(const QString& className, QObject* object) {
    // The class name Qt passes includes the namespace. For any other object the null result lets
    // Qt ask the remaining factories.
    if (className == QLatin1String("cadrillo::ScrubBar"))
        if (auto* bar = qobject_cast<ScrubBar*>(object)) return new ScrubBarAccessible(bar);
    return nullptr;
}

}  // namespace

ScrubBar::ScrubBar(QWidget* parent) : QWidget(parent), ease_(new QVariantAnimation(this)) {
    // Factories go with the application object, so each bar makes sure of its own.
    QAccessible::removeFactory(accessibleScrubBar);
    QAccessible::installFactory(accessibleScrubBar);
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    ease_->setDuration(150);
    ease_->setEasingCurve(QEasingCurve::OutCubic);
    connect(ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        thickness_ = value.toDouble();
        update();
    });
}

void ScrubBar::setFraction(double fraction) {
    // NaN and infinity leave the last position standing. A finite value outside 0 to 1 is stored
    // as it is and limited only when the fill is drawn.
    if (!std::isfinite(fraction) || fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

void ScrubBar::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    ease_->stop();
    // The ease starts at the thickness drawn now, so a change in mid-ease goes on from there
    // without a jump.
    ease_->setStartValue(thickness_);
    ease_->setEndValue(active ? activeThickness : thinThickness);
    ease_->start();
}

void ScrubBar::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

QString ScrubBar::accessibleValue() const {
    // Truncating means 0.999 reads as 99, and 100 is said only once the end is reached.
    return QString::number(static_cast<long long>(std::trunc(fraction_ * 100))) +
           QStringLiteral(" percent");
}

void ScrubBar::increment() {
    // The step counts from the stored fraction and stops at the end: 0.98 reports 1.0, not 1.03.
    // The fraction itself is unchanged, so a second step before setFraction() reports the same
    // value.
    if (onEnd) onEnd(std::min(fraction_ + accessibilityStep, 1.0));
}

void ScrubBar::decrement() {
    if (onEnd) onEnd(std::max(fraction_ - accessibilityStep, 0.0));
}

double ScrubBar::fillWidth(double fraction, double barWidth, double thickness) {
    double w = 0;
    if (fraction > 1)
        w = barWidth;
    else if (fraction > 0)
        w = barWidth * fraction;
    // A fill narrower than its height could not keep its round ends. At width 200 and thickness 5,
    // a fraction of 0.01 gives 2 and is drawn as 5, and so is 0.
    return std::max(thickness, w);
}

QSize ScrubBar::sizeHint() const {
    return QSize(200, static_cast<int>(height));
}

double ScrubBar::barWidth() const {
    // At least 1, because pointerFraction() divides by this even before the widget has a real
    // width.
    return width() <= 1 ? 1.0 : width();
}

double ScrubBar::pointerFraction(double x) const {
    // A drag can run past either end of the widget: at width 200, x = -10 gives 0 and x = 250
    // gives 1.
    return std::clamp(x / barWidth(), 0.0, 1.0);
}

void ScrubBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = barWidth();
    const double h = thickness_;
    const double top = (height - h) / 2;
    // Between thin and active the opacity moves with the thickness.
    const double progress = (h - thinThickness) / (activeThickness - thinThickness);
    QColor track = tint_;
    track.setAlphaF(0.22);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(0, top, w, h), h / 2, h / 2);
    QColor fill = tint_;
    // Halfway, at a thickness of 7.5, progress is 0.5 and the opacity 0.875. The clamp keeps the
    // opacity within 0.75 to 1.
    fill.setAlphaF(0.75 + 0.25 * std::clamp(progress, 0.0, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0, top, fillWidth(fraction_, w, h), h), h / 2, h / 2);
}

void ScrubBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // The press already reports its place, so a plain click gives one onChange and then one onEnd.
    if (onChange) onChange(pointerFraction(event->position().x()));
}

void ScrubBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    if (onChange) onChange(pointerFraction(event->position().x()));
}

void ScrubBar::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button does not end a drag held by the left one.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    if (onEnd) onEnd(pointerFraction(event->position().x()));
}

}  // namespace cadrillo
