/*
 * Polls the play position on a timer and animates the page area's scroll bar when the system
 * changes. follow() starts and stops the timer, and each timeout calls look(), which compares the
 * playing system with last_. A look without a position clears last_, so the next system found
 * counts as a change even if it is the same one.
 */
#include "app/score/views/ScoreFollower.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/score/views/ScorePageArea.h"
#include "app/score/views/ScoreView.h"

namespace cadrillo {

ScoreFollower::ScoreFollower(ScoreView& view)
    : QObject(&view), view_(view), timer_(new QTimer(this)) {
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, &ScoreFollower::look);
}

void ScoreFollower::follow(bool playing) {
    // A repeated call must not set last_ again, or a change of system since the last look would go
    // unnoticed.
    if (playing == timer_->isActive()) return;
    if (playing) {
        last_ = playingSystem();
        timer_->start();
    } else {
        timer_->stop();
        last_.reset();
    }
}

bool ScoreFollower::isFollowing() const {
    return timer_->isActive();
}

std::optional<std::int64_t> ScoreFollower::playingSystem() const {
    const auto quarter = view_.parts().player().playPosition(view_.part(), view_.song());
    if (!quarter) return std::nullopt;
    const auto place = view_.rows().page.position(*quarter);
    if (!place) return std::nullopt;
    return place->system;
}

void ScoreFollower::look() {
    const auto system = playingSystem();
    const bool moved = system && system != last_;
    last_ = system;
    if (!moved) return;
    ScorePageArea* area = view_.pageArea();
    const auto top = area->rowTop(*system);
    if (!top) return;
    // Two animations would pull at the same scroll bar; stopping the old one also gets it deleted.
    if (scroll_) scroll_->stop();
    scroll_ = new QPropertyAnimation(area->verticalScrollBar(), "value", this);
    scroll_->setDuration(scrollTime);
    scroll_->setEasingCurve(QEasingCurve::InOutQuad);
    scroll_->setEndValue(*top);
    scroll_->start(QAbstractAnimation::DeleteWhenStopped);
    ++scrolls_;
}

}  // namespace cadrillo
