/*
 * Runs named animations as children of the object they move and supplies their curves. `run`
 * deletes the owner's animation of the same name before starting another, so a caller that wants
 * to carry on from the current value must read `progress` first. A finished animation stays with
 * its owner, which lets `progress` still report its end value.
 */
#include "app/roll/views/RollMotion.h"

#include <QPointF>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace cadrillo::RollMotion {

namespace {

// A unit step answered by a spring of that response and damping fraction, over the response.
double spring(double progress) {
    // At 1 the formula gives about 1.006, a slight overshoot, so the end is set exactly.
    if (progress >= 1) return 1;
    constexpr double response = lane / 1000.0;
    constexpr double damping = 0.85;
    const double stiffness = 2 * std::numbers::pi / response;
    const double decay = damping * stiffness;
    const double ringing = stiffness * std::sqrt(1 - damping * damping);
    const double t = progress * response;
    return 1 -
           std::exp(-decay * t) * (std::cos(ringing * t) + decay / ringing * std::sin(ringing * t));
}

// Searching direct children only keeps a nested view's animation of the same name out of reach.
QVariantAnimation* named(const QObject& owner, const char* name) {
    return owner.findChild<QVariantAnimation*>(QString::fromLatin1(name),
                                               Qt::FindDirectChildrenOnly);
}

}  // namespace

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve laneSpring() {
    QEasingCurve curve;
    curve.setCustomType(spring);
    return curve;
}

QVariantAnimation* run(QObject& owner, const char* name, double from, double to, int duration,
                       const QEasingCurve& curve, std::function<void(double)> apply,
                       std::function<void()> done) {
    // The replaced run stops here without calling its `done`, and pointers to it become invalid.
    delete named(owner, name);
    auto* animation = new QVariantAnimation(&owner);
    animation->setObjectName(QString::fromLatin1(name));
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(duration);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [apply](const QVariant& value) { apply(value.toDouble()); });
    if (done) QObject::connect(animation, &QAbstractAnimation::finished, &owner, done);
    apply(from);
    animation->start();
    return animation;
}

double progress(const QObject& owner, const char* name, double otherwise) {
    const QVariantAnimation* animation = named(owner, name);
    return animation ? animation->currentValue().toDouble() : otherwise;
}

}  // namespace cadrillo::RollMotion
