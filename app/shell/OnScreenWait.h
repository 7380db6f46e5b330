#pragma once

// Calls back once a window is on screen: after the drawing of its first exposure and after
// the events already queued behind it, so that what is called is drawn in a turn of its
// own. A window the desktop keeps off screen (on another workspace, started minimised) is
// waited for up to a cap.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

#include "app/base/AppClock.h"

class QWidget;

namespace cadrillo {

class OnScreenWait : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds cap{250};

    // Calls `then` once the window is on screen; at once when it already is or is not
    // shown at all. Never after the window is gone.
    static void call(QWidget* window, std::shared_ptr<AppClock> clock, std::function<void()> then);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    OnScreenWait(QWidget* window, std::shared_ptr<AppClock> clock, std::function<void()> then);
    void fireAfter(AppClock::Duration delay);
    void fire();

    QPointer<QObject> handle_;
    std::shared_ptr<AppClock> clock_;
    std::function<void()> then_;
    std::shared_ptr<AppClock::Timer> timer_;
};

}  // namespace cadrillo
