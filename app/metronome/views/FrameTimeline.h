#pragma once

// Frames at the screen's refresh rate on the application's clock, for views that follow
// the audio while it plays: each frame calls back with the clock's time, and nothing
// runs while the timeline is paused.

#include <QObject>

#include <functional>
#include <memory>

#include "app/base/AppClock.h"

class QWidget;

namespace cadrillo {

class FrameTimeline : public QObject {
  public:
    using Frame = std::function<void(AppClock::Duration now)>;

    // Frames at the refresh rate of the widget's screen (60 a second without one).
    FrameTimeline(std::shared_ptr<AppClock> clock, QWidget* widget, Frame frame);
    ~FrameTimeline() override;

    bool isRunning() const { return timer_ != nullptr; }
    // Starting runs the first frame one refresh later; pausing cancels the next.
    void setRunning(bool running);
    // The refresh interval, or the minimum interval when that is longer.
    AppClock::Duration interval() const;
    void setMinimumInterval(AppClock::Duration minimum) { minimum_ = minimum; }

  private:
    void schedule();

    std::shared_ptr<AppClock> clock_;
    QWidget* widget_;
    Frame frame_;
    std::shared_ptr<AppClock::Timer> timer_;
    AppClock::Duration minimum_{0};
};

}  // namespace cadrillo
