/*
 * Draws the play line from two drivers: the host's playingChanged signal starts and stops the
 * timer, and each tick runs frame(). The stored sixteenth limits the follow step to changes of
 * position, while a repaint is asked for on every playing frame. paintEvent() reads the position
 * again, so the line shows where playback is at that moment.
 */
#include "app/roll/views/RollPlayhead.h"

#include <QPainter>

#include <cmath>

#include "app/roll/RollController.h"

namespace cadrillo {

RollPlayhead::RollPlayhead(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    // The layer lies over the grid, so clicks and hovering must pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    frames_.setInterval(1000 / 60);
    connect(&frames_, &QTimer::timeout, this, &RollPlayhead::frame);
    connect(&roll_.host(), &RollHost::playingChanged, this, &RollPlayhead::playingChanged);
    // Playback may already be running when the widget is made, and then no signal would come.
    playingChanged();
}

void RollPlayhead::playingChanged() {
    const bool playing = roll_.host().transport().isPlaying();
    setVisible(playing);
    if (!playing) {
        frames_.stop();
        return;
    }
    const auto position = roll_.host().transport().playPosition();
    // Positions are in quarters: 2.6 gives 10.4, cut to sixteenth 10. Storing it here means the
    // first follow waits for the next sixteenth.
    sixteenth_ =
        position ? std::optional(static_cast<long long>(position->value() * 4)) : std::nullopt;
    frames_.start();
    update();
}

void RollPlayhead::frame() {
    // Hides the line and stops the timer if playback ended before the signal arrived.
    if (!roll_.host().transport().isPlaying()) return playingChanged();
    const auto position = roll_.host().transport().playPosition();
    const auto sixteenth =
        position ? std::optional(static_cast<long long>(position->value() * 4)) : std::nullopt;
    if (sixteenth != sixteenth_) {
        sixteenth_ = sixteenth;
        roll_.audition().followPlayhead();
    }
    update();
}

void RollPlayhead::paintEvent(QPaintEvent*) {
    const auto position = roll_.host().transport().playPosition();
    if (!position || !roll_.host().transport().isPlaying()) return;
    const double x = roll_.zoom().quarterWidth() * position->value() - roll_.zoom().viewport().x;
    if (x < 0 || x > width()) return;
    QPainter painter(this);
    painter.fillRect(QRectF(x - 0.75, 0, 1.5, height()), QColor::fromRgbF(1, 1, 1, 0.92f));
}

}  // namespace cadrillo
