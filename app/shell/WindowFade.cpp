#include "app/shell/WindowFade.h"

#include <QWidget>

#include <algorithm>

namespace cadrillo {

void WindowFade::fadeIn(QWidget* window, std::shared_ptr<AppClock> clock) {
    // A fade already running goes on from where it is.
    if (window->findChild<WindowFade*>(QString(), Qt::FindDirectChildrenOnly)) return;
    auto* fade = new WindowFade(window, std::move(clock));
    fade->tick();
}

WindowFade::WindowFade(QWidget* window, std::shared_ptr<AppClock> clock)
    : QObject(window),
      window_(window),
      clock_(std::move(clock)),
      start_(clock_->now()),
      from_(window->windowOpacity()) {}

void WindowFade::tick() {
    if (!window_) return;
    const double elapsed = std::chrono::duration<double>(clock_->now() - start_).count() /
                           std::chrono::duration<double>(duration).count();
    const double progress = std::clamp(elapsed, 0.0, 1.0);
    window_->setWindowOpacity(from_ + (1 - from_) * progress);
    if (progress >= 1) {
        deleteLater();
        return;
    }
    // The last step lands on the fade's end, so it ends at full opacity on time.
    const auto left = duration - (clock_->now() - start_);
    clock_->singleShot(std::min<AppClock::Duration>(step, left), this, [this] { tick(); });
}

}  // namespace cadrillo
