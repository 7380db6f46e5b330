#pragma once

// Threads whose owner does not wait for them: an owner going away while its thread still
// waits for the sound system hands the thread over, and the process's reaper joins it on a
// thread of its own once its work is done. The work holds what it touches, so it may end
// long after its owner.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cadrillo {

class ThreadReaper {
  public:
    // The one reaper of the process; never destroyed, so a thread ending late finds it.
    static ThreadReaper& shared();

    // Waits up to `bound` for every thread handed over to finish, joins those that did and
    // leaves the others to end with the process; true when none was left. For the end of
    // the application. A thread handed over later starts the reaper again.
    bool stop(std::chrono::milliseconds bound);
    // Threads handed over whose work has yet to end.
    std::size_t unfinished() const;

  private:
    friend class ReapedThread;
    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done;
    };

    ThreadReaper() = default;
    void take(std::thread thread, std::shared_ptr<bool> done);
    void finished(const std::shared_ptr<bool>& done);
    void reap();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    bool stopping_ = false;
    std::thread reaper_;
};

// A thread that is handed to the reaper, never joined, when it is dropped.
class ReapedThread {
  public:
    ReapedThread() = default;
    explicit ReapedThread(std::function<void()> work);
    ~ReapedThread();
    ReapedThread(ReapedThread&& other) noexcept = default;
    ReapedThread& operator=(ReapedThread&& other) noexcept;
    ReapedThread(const ReapedThread&) = delete;
    ReapedThread& operator=(const ReapedThread&) = delete;

    bool joinable() const { return thread_.joinable(); }

  private:
    void handOver();

    std::thread thread_;
    std::shared_ptr<bool> done_;
};

}  // namespace cadrillo
