#pragma once

// Fades a window in from its opacity to 1, in steps on the application's clock.

#include <QObject>
#include <QPointer>

#include <memory>

#include "app/base/AppClock.h"

class QWidget;

namespace cadrillo {

class WindowFade : public QObject {
    Q_OBJECT

  public:
    static constexpr AppClock::Duration duration = std::chrono::milliseconds(250);
    static constexpr AppClock::Duration step = std::chrono::microseconds(16667);

    // Starts the fade of the window; the fade belongs to the window and ends with it.
    static void fadeIn(QWidget* window, std::shared_ptr<AppClock> clock);

  private:
    WindowFade(QWidget* window, std::shared_ptr<AppClock> clock);
    void tick();

    QPointer<QWidget> window_;
    std::shared_ptr<AppClock> clock_;
    AppClock::Duration start_;
    double from_;
};

}  // namespace cadrillo
