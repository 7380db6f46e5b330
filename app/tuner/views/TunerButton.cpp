/*
 * Keeps a button in line with the tuner: a click goes to `toggle`, and the model's `isOpenChanged`
 * returns through `follow` to rename and repaint it. No open flag is kept here, so the button
 * stays right when something else closes the tuner.
 */
#include "app/tuner/views/TunerButton.h"

#include <QPainter>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/tuner/TunerModel.h"

namespace cadrillo {

TunerButton::TunerButton(TunerModel& tuner, QWidget* parent)
    : QAbstractButton(parent), tuner_(tuner) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Tuner");
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &TunerButton::toggle);
    connect(&tuner, &TunerModel::isOpenChanged, this, &TunerButton::follow);
    Color::followTone(this);
    // No signal has come yet, so the first name is set here.
    follow();
}

void TunerButton::toggle() {
    if (tuner_.isOpen()) {
        tuner_.close();
        return;
    }
    // May be unset, and calling an empty `std::function` throws.
    if (closeMetronomePanel) closeMetronomePanel();
    tuner_.open();
}

void TunerButton::follow() {
    setAccessibleName(tuner_.isOpen() ? "Close the tuner" : "Tuner");
    update();
}

void TunerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = tuner_.isOpen() ? PageAccent::of(this) : Color::ink();
    const QPixmap fork = SymbolIcons::symbol("tuningfork", symbolSize, color, devicePixelRatioF());
    const QSizeF size = fork.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), fork);
}

}  // namespace cadrillo
