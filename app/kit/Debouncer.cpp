/*
 * The end of a wait and a direct call both go through flush(), so the action is run in one place
 * only.
 */
#include "app/kit/Debouncer.h"

#include <utility>

namespace cadrillo {

Debouncer::Debouncer(std::shared_ptr<AppClock> clock) : clock_(std::move(clock)) {}

Debouncer::~Debouncer() = default;

void Debouncer::schedule(AppClock::Duration delay, std::function<void()> action) {
    pending_ = std::move(action);
    if (task_) task_->cancel();
    task_ = clock_->singleShot(delay, &context_, [this] { flush(); });
}

void Debouncer::flush() {
    if (task_) task_->cancel();
    task_.reset();
    // Emptied before the run, so that an action which schedules again keeps its new wait.
    std::function<void()> action = std::exchange(pending_, nullptr);
    if (action) action();
}

void Debouncer::cancel() {
    if (task_) task_->cancel();
    task_.reset();
    pending_ = nullptr;
}

}  // namespace cadrillo
