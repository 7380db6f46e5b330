#pragma once

// The one clock the application's models wait on. Waits are single-shot timers on the
// main thread; in production they are QTimers on a monotonic clock, in tests a
// ManualClock whose time moves only when the test says so.

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace cadrillo {

class AppClock {
  public:
    using Duration = std::chrono::nanoseconds;

    // A pending wait. Cancelling it means it never fires; cancelling after it fired
    // does nothing.
    class Timer {
      public:
        virtual ~Timer() = default;
        virtual void cancel() = 0;
    };

    virtual ~AppClock() = default;

    // Time on a clock that never jumps, from an arbitrary origin.
    virtual Duration now() const = 0;
    // The date and time of day, for what shows today's date.
    virtual std::chrono::system_clock::time_point wallTime() const {
        return std::chrono::system_clock::now();
    }

    // Calls `fire` once, on the thread of `context`, when `delay` has passed; never
    // when the context is destroyed first or the timer is cancelled.
    virtual std::shared_ptr<Timer> singleShot(Duration delay, QObject* context,
                                              std::function<void()> fire) = 0;
};

// QTimers on the steady clock, precise (no coalescing).
class QtAppClock : public AppClock {
  public:
    Duration now() const override;
    std::shared_ptr<Timer> singleShot(Duration delay, QObject* context,
                                      std::function<void()> fire) override;
};

}  // namespace cadrillo
