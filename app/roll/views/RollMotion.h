#pragma once

// How the roll's views move: the lengths and curves of their animations, and a runner that
// carries a progress between 0 and 1 for a view. Each run is a QVariantAnimation named after
// what it moves, a child of the view it moves; a new run of the same name replaces the last.

#include <QEasingCurve>

#include <functional>

class QObject;
class QVariantAnimation;

namespace cadrillo::RollMotion {

// Milliseconds: the tool menu, the tool choice and the notes summary's count.
constexpr int quick = 150;
// Milliseconds: the toast coming and going.
constexpr int toast = 200;
// Milliseconds: the lane's spring, whose response this is; it has settled by then.
constexpr int lane = 220;

// The ease-out curve of the quick and toast motions.
QEasingCurve easeOut();
// A damped spring (damping fraction 0.85) over the lane's response.
QEasingCurve laneSpring();

// Moves the progress from `from` to `to` over `duration` on `curve`, calling `apply` with each
// value (with `from` at once) and `done` once the end is reached.
QVariantAnimation* run(QObject& owner, const char* name, double from, double to, int duration,
                       const QEasingCurve& curve, std::function<void(double)> apply,
                       std::function<void()> done = {});

// The progress of the owner's last run of that name; `otherwise` when it has none.
double progress(const QObject& owner, const char* name, double otherwise);

}  // namespace cadrillo::RollMotion
