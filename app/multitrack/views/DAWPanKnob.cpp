/*
 * Draws the knob and turns mouse and key input into pan values for the preview and commit
 * callbacks. Input never changes value_ itself: the owner has to answer with setValue, or the knob
 * keeps showing the old pan. A drag lives in press_, dragging_ and from_, which press and move
 * fill and release clears.
 */
#include "app/multitrack/views/DAWPanKnob.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

DAWPanKnob::DAWPanKnob(QWidget* parent) : QWidget(parent) {
    setObjectName("panKnob");
    setFixedSize(side, side);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName("Pan");
    Color::followTone(this);
    showValue();
}

void DAWPanKnob::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    showValue();
}

void DAWPanKnob::showValue() {
    const QString label = panLabel(value_);
    setToolTip(QString("Pan %1 (drag, or double-click to center)").arg(label));
    setAccessibleDescription(label);
    update();
}

QString DAWPanKnob::panLabel(double value) {
    // -0.25 gives -25 and reads "L 25"; 0.004 gives 0 and reads "C".
    const auto n = static_cast<long>(std::round(value * 100));
    if (n == 0) return "C";
    return n < 0 ? QString("L %1").arg(-n) : QString("R %1").arg(n);
}

double DAWPanKnob::reported(double raw) {
    return std::round(std::clamp(raw, -1.0, 1.0) * 100) / 100;
}

double DAWPanKnob::dragged(double start, QPointF translation) {
    // y grows downward, so it is subtracted. From 0.2, a move of 15 right and 10 up adds 25 / 100
    // and reports 0.45.
    return reported(start + (translation.x() - translation.y()) / pointsPerUnit);
}

double DAWPanKnob::adjusted(double value, bool increment) {
    return reported(value + (increment ? nudge : -nudge));
}

bool DAWPanKnob::onCircle(QPointF point) const {
    const QPointF centre(side / 2.0, side / 2.0);
    const QPointF d = point - centre;
    // Compares squares: 22 * 22 / 4 is 121, the square of the 11-point radius.
    return d.x() * d.x() + d.y() * d.y() <= side * side / 4.0;
}

void DAWPanKnob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0.5, 0.5, side - 1, side - 1);
    painter.setPen(QPen(Color::cardStroke(), 1));
    painter.setBrush(Color::cardFill());
    painter.drawEllipse(circle);
    painter.translate(side / 2.0, side / 2.0);
    // A pan of -1 or 1 turns the mark 135 degrees from the top.
    painter.rotate(value_ * 135);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PageAccent::of(this));
    // 1 to 9 points above the centre.
    painter.drawRect(QRectF(-1, -9, 2, 8));
}

void DAWPanKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onCircle(event->position())) {
        event->ignore();
        return;
    }
    press_ = event->position();
    dragging_ = false;
}

void DAWPanKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!press_) return;
    const QPointF t = event->position() - *press_;
    if (!dragging_ && std::hypot(t.x(), t.y()) < 1) return;
    dragging_ = true;
    // The start is held for the whole drag: the translation is measured from the press, while
    // setValue may move value_ between steps.
    const double start = from_.value_or(value_);
    from_ = start;
    if (preview) preview(dragged(start, t));
}

void DAWPanKnob::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_) return;
    const QPointF t = event->position() - *press_;
    // Also counts a movement that arrives only with the release.
    const bool dragged_ = dragging_ || std::hypot(t.x(), t.y()) >= 1;
    const double start = from_.value_or(value_);
    // Cleared before commit runs, so the callback finds no drag in progress.
    press_.reset();
    dragging_ = false;
    from_.reset();
    if (dragged_ && commit) commit(dragged(start, t));
}

void DAWPanKnob::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onCircle(event->position())) {
        event->ignore();
        return;
    }
    // The second press of a double click starts no drag.
    press_.reset();
    if (commit) commit(0);
}

void DAWPanKnob::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool up = key == Qt::Key_Up || key == Qt::Key_Right;
    const bool down = key == Qt::Key_Down || key == Qt::Key_Left;
    if (!up && !down) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The result stays in range: 0.98 nudged up is 1.03, which is clamped to 1.
    if (commit) commit(adjusted(value_, up));
}

}  // namespace cadrillo
