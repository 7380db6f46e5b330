/*
 * Chains single-shot timers into a frame loop; timer_ both holds the next shot and tells whether
 * the loop runs.
 */
#include "app/metronome/views/FrameTimeline.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace cadrillo {

FrameTimeline::FrameTimeline(std::shared_ptr<AppClock> clock, QWidget* widget, Frame frame)
    : QObject(widget), clock_(std::move(clock)), widget_(widget), frame_(std::move(frame)) {}

FrameTimeline::~FrameTimeline() {
    if (timer_) timer_->cancel();
}

AppClock::Duration FrameTimeline::interval() const {
    const QScreen* screen = widget_->screen();
    double rate = screen ? screen->refreshRate() : 0;
    // Written this way round so that NaN falls back to 60 too.
    if (!(rate >= 1)) rate = 60;
    return std::max(minimum_, std::chrono::duration_cast<AppClock::Duration>(
                                  std::chrono::duration<double>(1 / rate)));
}

void FrameTimeline::setRunning(bool running) {
    if (running == isRunning()) return;
    if (running) {
        schedule();
    } else {
        timer_->cancel();
        timer_.reset();
    }
}

void FrameTimeline::schedule() {
    timer_ = clock_->singleShot(interval(), this, [this] {
        // The next shot is set before the callback, so a callback that pauses the timeline cancels
        // it; the other way round, the loop would start again.
        schedule();
        frame_(clock_->now());
    });
}

}  // namespace cadrillo
