#pragma once

// Runs an action once the user pauses: each schedule replaces the pending action and
// starts the wait again; a flush runs it now, a cancel drops it. Waits go by the
// application's clock. A debouncer that goes away drops its pending action unrun: an
// owner that must not lose the last change flushes first.

#include <QObject>

#include <functional>
#include <memory>

#include "app/base/AppClock.h"

namespace cadrillo {

class Debouncer {
  public:
    explicit Debouncer(std::shared_ptr<AppClock> clock);
    ~Debouncer();

    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void schedule(AppClock::Duration delay, std::function<void()> action);
    void flush();
    void cancel();

    // An action waits.
    bool isPending() const { return static_cast<bool>(pending_); }

  private:
    std::shared_ptr<AppClock> clock_;
    // The waits' context: it goes with the debouncer, and so do the waits.
    QObject context_;
    std::shared_ptr<AppClock::Timer> task_;
    std::function<void()> pending_;
};

}  // namespace cadrillo
