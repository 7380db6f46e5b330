#pragma once

// Runs a step at a later turn of the event loop than the one now running, after the repaint
// that follows it. A zero single shot is a posted call, which Qt delivers in the same pass as
// that repaint; a timer of its own waits for the next pass. Nothing runs once `context` is
// gone. Main thread only.

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace cadrillo {

inline void atALaterTurn(QObject* context, std::function<void()> step) {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, step = std::move(step)] {
        timer->deleteLater();
        step();
    });
    timer->start(0);
}

}  // namespace cadrillo
