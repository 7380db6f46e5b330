#include "app/shell/OnScreenWait.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace cadrillo {

void OnScreenWait::call(QWidget* window, std::shared_ptr<AppClock> clock,
                        std::function<void()> then) {
    QWindow* handle = window->windowHandle();
    if (!window->isVisible() || !handle || handle->isExposed()) return then();
    auto* wait = new OnScreenWait(window, std::move(clock), std::move(then));
    wait->fireAfter(cap);
}

OnScreenWait::OnScreenWait(QWidget* window, std::shared_ptr<AppClock> clock,
                           std::function<void()> then)
    : QObject(window),
      handle_(window->windowHandle()),
      clock_(std::move(clock)),
      then_(std::move(then)) {
    handle_->installEventFilter(this);
}

bool OnScreenWait::eventFilter(QObject* watched, QEvent* event) {
    // Seen before the exposure is drawn. A timer comes after it and after the events
    // already posted, whose paint would otherwise draw what is called before its layouts.
    if (event->type() == QEvent::Expose && watched == handle_ &&
        static_cast<QWindow*>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        fireAfter(AppClock::Duration::zero());
    }
    return false;
}

void OnScreenWait::fireAfter(AppClock::Duration delay) {
    if (timer_) timer_->cancel();
    timer_ = clock_->singleShot(delay, this, [this] { fire(); });
}

void OnScreenWait::fire() {
    if (handle_) handle_->removeEventFilter(this);
    if (timer_) timer_->cancel();
    deleteLater();
    if (auto then = std::exchange(then_, nullptr)) then();
}

}  // namespace cadrillo
