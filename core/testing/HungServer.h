#pragma once

// A private sound server held frozen while a test does what must not wait for it, and
// thawed once that is done or, should it wait after all, once a bound runs out: the test
// then sees the wait instead of hanging on it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo::testsupport {

class HungServer {
  public:
    HungServer(PrivatePulseAudio& server, std::chrono::seconds bound) : server_(server) {
        server_.freeze();
        watch_ = std::thread([this, bound] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, bound, [this] { return ended_; })) ranOut_ = true;
            lock.unlock();
            server_.thaw();
        });
    }
    ~HungServer() { thaw(); }
    HungServer(const HungServer&) = delete;
    HungServer& operator=(const HungServer&) = delete;

    // Thaws the server; true when the test got here before the bound ran out.
    bool thaw() {
        if (watch_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                ended_ = true;
            }
            finished_.notify_all();
            watch_.join();
        }
        return !ranOut_;
    }

  private:
    PrivatePulseAudio& server_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool ended_ = false;
    bool ranOut_ = false;
    std::thread watch_;
};

}  // namespace cadrillo::testsupport
