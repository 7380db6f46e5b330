#include "core/library/LoadProgressThrottle.h"

#include <utility>

namespace cadrillo {

LoadProgressThrottle::LoadProgressThrottle(Seconds interval, Clock clock, Sink sink)
    : interval_(interval), clock_(std::move(clock)), sink_(std::move(sink)) {}

void LoadProgressThrottle::report(const LoadProgress& progress) {
    // The clock is read and the sink called outside the lock, so a slow sink never holds
    // up other reporters.
    const Seconds now = clock_();
    {
        std::lock_guard lock(mutex_);
        if (lastPassed_ && now - *lastPassed_ < interval_) return;
        lastPassed_ = now;
    }
    sink_(progress);
}

}  // namespace cadrillo
