/*
 * Lets a user move a number through a range in fixed steps. The two buttons and the arrow keys all
 * end in stepBy(), which limits the result, stores it, refreshes the widget and only then emits
 * valueChanged(). setValue() bypasses that path: it stores what it is given, even outside the
 * range, and emits nothing, so a caller can load a value without hearing an echo.
 */
#include "app/kit/Stepper.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace cadrillo {

Stepper::Stepper(double value, double lower, double upper, double step,
                 std::function<QString(double)> label, QWidget* parent)
    : QWidget(parent),
      value_(value),
      lower_(lower),
      upper_(upper),
      step_(step),
      label_(std::move(label)),
      text_(new QLabel(this)),
      minus_(new QToolButton(this)),
      plus_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(text_, 1);
    minus_->setText(QStringLiteral("\u2212"));
    plus_->setText(QStringLiteral("+"));
    minus_->setAccessibleName(QStringLiteral("Decrement"));
    plus_->setAccessibleName(QStringLiteral("Increment"));
    for (QToolButton* button : {minus_, plus_}) {
        button->setFixedSize(28, 22);
        button->setAutoRepeat(true);
        row->addWidget(button);
    }
    setFocusPolicy(Qt::StrongFocus);
    connect(minus_, &QToolButton::clicked, this, [this] { stepBy(-step_); });
    connect(plus_, &QToolButton::clicked, this, [this] { stepBy(step_); });
    refresh();
}

void Stepper::setValue(double value) {
    value_ = value;
    refresh();
}

QString Stepper::text() const {
    return text_->text();
}

void Stepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right)
        stepBy(step_);
    else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Left)
        stepBy(-step_);
    else
        QWidget::keyPressEvent(event);
}

void Stepper::stepBy(double delta) {
    // A value outside the range (stored by hand) steps from the nearest bound.
    const double start = std::clamp(value_, lower_, upper_);
    const double next = std::clamp(start + delta, lower_, upper_);
    // Compares with the stored value, not with start: in a range of 0 to 10, a stored 12 stepped
    // up by 1 gives 10, which differs from 12 and so is stored and emitted, while a stored 10
    // stops here.
    if (next == value_) return;
    value_ = next;
    refresh();
    emit valueChanged(value_);
}

void Stepper::refresh() {
    text_->setText(label_(value_));
    minus_->setEnabled(!(value_ <= lower_));
    plus_->setEnabled(!(value_ >= upper_));
}

}  // namespace cadrillo
