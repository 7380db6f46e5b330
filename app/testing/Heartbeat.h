#pragma once

// A timer ticking on the main thread every millisecond that keeps the longest gap between
// two ticks: the longest the main thread was held while it ran, as a window that answers
// no input for as long. What the test itself does between event loops is left out by
// calling `paused`.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace cadrillo::testsupport {

class Heartbeat {
  public:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        last_ = Clock::now();
        timer_.start();
    }

    // The longest gap since the heartbeat began or was reset.
    Milliseconds longest() const { return longest_; }
    void reset() {
        longest_ = {};
        last_ = Clock::now();
    }
    // Runs the test's own step with the heartbeat's clock stopped.
    template <class Step>
    auto paused(Step&& step) {
        struct Resume {
            Heartbeat& beat;
            ~Resume() { beat.last_ = Clock::now(); }
        } resume{*this};
        tick();
        return step();
    }

    // Runs the main thread's event loop, as an idle window does, in steps until `done`
    // holds (checked with the heartbeat paused) or the bound runs out.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
                  std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
        const auto deadline = Clock::now() + bound;
        while (!paused(done)) {
            if (Clock::now() > deadline) return false;
            QEventLoop loop;
            QTimer::singleShot(step, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

  private:
    using Clock = std::chrono::steady_clock;

    void tick() {
        const auto now = Clock::now();
        longest_ = std::max(longest_, Milliseconds(now - last_));
        last_ = now;
    }

    QTimer timer_;
    Clock::time_point last_;
    Milliseconds longest_{0};
};

}  // namespace cadrillo::testsupport
