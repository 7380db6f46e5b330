/*
 * Joins threads whose owners have gone, so that dropping a ReapedThread never blocks on its work.
 * Each thread shares a done flag with its entry here: the work ends, the flag is set under the
 * mutex, and the reaper's loop wakes, takes the entry out and joins it. The reaper's own thread
 * starts with the first hand-over, and stop ends it.
 */
#include "platform/audio/ThreadReaper.h"

#include <algorithm>

namespace cadrillo {

ThreadReaper& ThreadReaper::shared() {
    static ThreadReaper& reaper = *new ThreadReaper();
    return reaper;
}

void ThreadReaper::take(std::thread thread, std::shared_ptr<bool> done) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{std::move(thread), std::move(done)});
    if (!reaper_.joinable()) {
        stopping_ = false;
        reaper_ = std::thread([this] { reap(); });
    }
    // The work may have finished before the hand-over, when its notification found no entry; this
    // one makes the reaper look at the flag.
    changed_.notify_all();
}

void ThreadReaper::finished(const std::shared_ptr<bool>& done) {
    {
        // Setting the flag under the mutex keeps the reaper from missing it between its check and
        // its wait.
        std::lock_guard lock(mutex_);
        *done = true;
    }
    changed_.notify_all();
}

void ThreadReaper::reap() {
    std::unique_lock lock(mutex_);
    const auto anyDone = [this] {
        return std::any_of(entries_.begin(), entries_.end(),
                           [](const Entry& e) { return *e.done; });
    };
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || anyDone(); });
        std::vector<Entry> ended;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (*it->done) {
                ended.push_back(std::move(*it));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        // With two entries and one done, a stop joins that one first, and the next pass returns,
        // leaving the other to stop.
        if (ended.empty() && stopping_) return;
        // Their work is done: each join waits only for the thread's return.
        lock.unlock();
        for (Entry& entry : ended)
            entry.thread.join();
        lock.lock();
        changed_.notify_all();
    }
}

bool ThreadReaper::stop(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, bound, [this] {
        return std::all_of(entries_.begin(), entries_.end(),
                           [](const Entry& e) { return *e.done; });
    });
    stopping_ = true;
    changed_.notify_all();
    // Moved out so that the join runs unlocked, as reap needs the mutex to return.
    std::thread reaper = std::move(reaper_);
    lock.unlock();
    if (reaper.joinable()) reaper.join();
    lock.lock();
    stopping_ = false;
    bool none = true;
    for (Entry& entry : entries_) {
        if (*entry.done) {
            entry.thread.join();
        } else {
            // Still inside a call that does not return: the process ends with it.
            entry.thread.detach();
            none = false;
        }
    }
    entries_.clear();
    return none;
}

std::size_t ThreadReaper::unfinished() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !*e.done; }));
}

ReapedThread::ReapedThread(std::function<void()> work) : done_(std::make_shared<bool>(false)) {
    thread_ = std::thread([work = std::move(work), done = done_]() mutable {
        work();
        // What the work held goes before the reaper hears it is done.
        work = nullptr;
        ThreadReaper::shared().finished(done);
    });
}

ReapedThread::~ReapedThread() {
    handOver();
}

ReapedThread& ReapedThread::operator=(ReapedThread&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread would terminate the process.
        handOver();
        thread_ = std::move(other.thread_);
        done_ = std::move(other.done_);
    }
    return *this;
}

void ReapedThread::handOver() {
    // A default-made or moved-from object holds no thread and hands over nothing.
    if (thread_.joinable()) ThreadReaper::shared().take(std::move(thread_), std::move(done_));
}

}  // namespace cadrillo
