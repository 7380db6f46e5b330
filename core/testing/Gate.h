#pragma once

// A gate that other threads wait at until the test opens it: the test knows when one has
// reached it, and each wait is bounded, so code that waits where it should not fails the test
// rather than hangs it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace cadrillo::testsupport {

class Gate {
  public:
    // Waits until the gate is open; false when the bound ran out first.
    bool pass(std::chrono::seconds bound = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        return changed_.wait_for(lock, bound, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Until a thread has come to the gate; false when the bound ran out first.
    bool waitUntilReached(std::chrono::seconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return reached_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool reached_ = false;
};

}  // namespace cadrillo::testsupport
