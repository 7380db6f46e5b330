#pragma once

// A clock for tests: time stands still until advanced, and the waits that fall due
// fire in order of their time (then of their start) inside advance, on the calling
// thread. Use from one thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/AppClock.h"

namespace cadrillo {

class ManualClock : public AppClock {
  public:
    Duration now() const override { return now_; }
    // The wall time the clock was made at (or was set to), moved on by advance.
    std::chrono::system_clock::time_point wallTime() const override {
        return wallStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(now_);
    }
    void setWallTime(std::chrono::system_clock::time_point time) {
        wallStart_ = time - std::chrono::duration_cast<std::chrono::system_clock::duration>(now_);
    }
    std::shared_ptr<Timer> singleShot(Duration delay, QObject* context,
                                      std::function<void()> fire) override;

    // Moves time forward by the duration, firing every wait that falls due meanwhile,
    // waits started by firing ones included.
    void advance(Duration by);
    // Moves time to the earliest pending wait and fires it (and any due at the same
    // time); false when nothing waits.
    bool advanceToNext();

    // Waits neither fired nor cancelled, with a live context.
    std::size_t pendingCount() const;
    // When the earliest pending wait falls due; none without one.
    std::optional<Duration> nextDue() const;
    // The times at which waits fired so far, in order.
    const std::vector<Duration>& firedAt() const { return firedAt_; }

  private:
    struct Pending;
    std::shared_ptr<Pending> takeDue(Duration until);

    Duration now_{};
    std::chrono::system_clock::time_point wallStart_ = std::chrono::system_clock::now();
    std::size_t started_ = 0;
    std::vector<std::shared_ptr<Pending>> pending_;
    std::vector<Duration> firedAt_;
};

}  // namespace cadrillo
