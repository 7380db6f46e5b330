/*
 * Reads time from the steady clock and makes one-shot timers from Qt's, each handed out behind a
 * handle that can cancel it.
 */
#include "app/base/AppClock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace cadrillo {

namespace {

// The pointer turns null once the timer is deleted, so cancelling late does nothing. Dropping the
// handle doesn't stop the timer.
class QtTimer : public AppClock::Timer {
  public:
    explicit QtTimer(QTimer* timer) : timer_(timer) {}
    ~QtTimer() override = default;

    void cancel() override {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

  private:
    QPointer<QTimer> timer_;
};

}  // namespace

AppClock::Duration QtAppClock::now() const {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::shared_ptr<AppClock::Timer> QtAppClock::singleShot(Duration delay, QObject* context,
                                                        std::function<void()> fire) {
    // The timer belongs to the context, so it goes when the context goes.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
        // Deletion is only queued here, so the callback can still run after it.
        timer->deleteLater();
        fire();
    });
    // Anything finer than a millisecond is cut off: 1.9 ms waits as 1 ms.
    timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
    return std::make_shared<QtTimer>(timer);
}

}  // namespace cadrillo
