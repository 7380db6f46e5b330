#pragma once

// Passes load reports on to a display at a bounded rate. One throttle serves one load
// and may be reported to from several threads at once.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/library/LoadProgress.h"

namespace cadrillo {

// The start-up status line's text of a report: the item, " — " and the file.
inline std::string loadProgressLabel(const LoadProgress& progress) {
    return progress.item + " \u2014 " + progress.file;
}

class LoadProgressThrottle {
  public:
    using Seconds = std::chrono::duration<double>;
    // The current time; may be called from any thread.
    using Clock = std::function<Seconds()>;
    // Receives the reports passed on; called from the reporting thread, outside the lock.
    using Sink = std::function<void(const LoadProgress&)>;

    LoadProgressThrottle(Seconds interval, Clock clock, Sink sink);

    LoadProgressThrottle(const LoadProgressThrottle&) = delete;
    LoadProgressThrottle& operator=(const LoadProgressThrottle&) = delete;

    // Passes the report on when none was passed before or at least the interval has gone
    // by since the last one passed; drops it otherwise. A dropped report does not move
    // the window.
    void report(const LoadProgress& progress);

  private:
    const Seconds interval_;
    const Clock clock_;
    const Sink sink_;
    std::mutex mutex_;
    std::optional<Seconds> lastPassed_;
};

}  // namespace cadrillo
