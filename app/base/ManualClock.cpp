/*
 * Simulates time with a list of pending waits and a current time that only advance moves.
 * singleShot queues a wait, takeDue removes the earliest one due, and advance repeats this until
 * none is left before its target. Firing happens inside that loop, so callbacks may start or
 * cancel waits.
 */
#include "app/base/ManualClock.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace cadrillo {

struct ManualClock::Pending : AppClock::Timer {
    Duration due{};
    std::size_t order = 0;
    QPointer<QObject> context;
    // Tells a wait started without a context, which stays live, from one whose context has died;
    // the QPointer is null in both cases.
    bool hasContext = false;
    std::function<void()> fire;
    bool done = false;

    void cancel() override { done = true; }
    bool live() const { return !done && (!hasContext || context); }
};

std::shared_ptr<AppClock::Timer> ManualClock::singleShot(Duration delay, QObject* context,
                                                         std::function<void()> fire) {
    auto pending = std::make_shared<Pending>();
    // A negative delay counts as zero, so no wait falls due before the present.
    pending->due = now_ + std::max(delay, Duration::zero());
    pending->order = started_++;
    pending->context = context;
    pending->hasContext = context != nullptr;
    pending->fire = std::move(fire);
    pending_.push_back(pending);
    return pending;
}

std::shared_ptr<ManualClock::Pending> ManualClock::takeDue(Duration until) {
    std::erase_if(pending_, [](const auto& p) { return !p->live(); });
    auto earliest =
        std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->order < b->order;
        });
    if (earliest == pending_.end() || (*earliest)->due > until) return nullptr;
    auto taken = *earliest;
    // Taken out of the list before it fires, since the callback may add waits and move the
    // vector's storage.
    pending_.erase(earliest);
    return taken;
}

void ManualClock::advance(Duration by) {
    const Duration target = now_ + by;
    while (auto next = takeDue(target)) {
        // Time stands at the due moment during the callback. If a 10 ms wait starts another of 10
        // ms, advance by 25 ms fires at 10 and 20, then ends at 25.
        now_ = std::max(now_, next->due);
        next->done = true;
        firedAt_.push_back(now_);
        next->fire();
    }
    now_ = target;
}

bool ManualClock::advanceToNext() {
    const auto due = nextDue();
    if (!due) return false;
    // With now at 5 and the next wait due at 12 this advances by 7, which also fires others due at
    // 12.
    advance(*due - now_);
    return true;
}

std::size_t ManualClock::pendingCount() const {
    return static_cast<std::size_t>(
        std::count_if(pending_.begin(), pending_.end(), [](const auto& p) { return p->live(); }));
}

std::optional<AppClock::Duration> ManualClock::nextDue() const {
    std::optional<Duration> due;
    for (const auto& p : pending_)
        if (p->live() && (!due || p->due < *due)) due = p->due;
    return due;
}

}  // namespace cadrillo
