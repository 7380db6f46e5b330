#pragma once

// An engine's callbacks as its threads hold them, kept to be called once their owner is
// gone, as a device watch or an opening thread still finishing would call them.

#include <QCoreApplication>

#include <functional>
#include <string>
#include <thread>

#include "platform/audio/AudioEngine.h"

namespace cadrillo::testsupport {

class LateEngineCalls {
  public:
    explicit LateEngineCalls(const AudioEngine& engine)
        : changed_(engine.onConfigurationChange), failed_(engine.onStartFailure) {}

    bool held() const { return changed_ && failed_; }
    // A device change and a failed start, called on another thread; what they send to the
    // main thread runs before this returns.
    void call() const {
        std::thread([this] {
            changed_();
            failed_(1, "The output went.");
        }).join();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

  private:
    std::function<void()> changed_;
    std::function<void(std::uint64_t, std::string)> failed_;
};

}  // namespace cadrillo::testsupport
