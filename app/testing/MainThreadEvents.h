#pragma once

// Runs the main thread's events until the condition holds or the bound runs out; the
// condition is checked between short rounds of events of the test process's application.

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace cadrillo::testsupport {

// How long a test waits for a real instrument sound to come in: a sanitized load of a kit
// takes seconds, many more on a loaded machine, so the bound only says it never came.
inline constexpr std::chrono::seconds soundLoadBound{120};

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace cadrillo::testsupport
