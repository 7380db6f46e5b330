#include "core/library/Parallel.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cadrillo::Parallel {

namespace {

// One call's work, shared by the caller and the helpers that join it.
struct Job {
    Job(std::size_t n, const std::function<void(std::size_t, std::size_t)>& w)
        : count(n), work(w) {}

    const std::size_t count;
    const std::function<void(std::size_t, std::size_t)>& work;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable finished;
    int working = 0;  // threads inside run(), under mutex
    std::exception_ptr error;

    // On the thread named `worker`.
    void run(std::size_t worker) {
        for (std::size_t i; !failed.load(std::memory_order_relaxed) &&
                            (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                work(i, worker);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    }
};

class Helpers {
  public:
    static Helpers& shared() {
        // Never destroyed: helpers wait for work as long as the process lives.
        static Helpers* helpers = new Helpers(threadCount() - 1);
        return *helpers;
    }

    // Offers the job to idle helpers, one queue entry per helper wanted.
    void offer(const std::shared_ptr<Job>& job, std::size_t wanted) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < wanted; ++i)
            queue_.push_back(job);
        ready_.notify_all();
    }

    // Takes back what no helper has picked up.
    void withdraw(const std::shared_ptr<Job>& job) {
        std::lock_guard lock(mutex_);
        queue_.erase(std::remove(queue_.begin(), queue_.end(), job), queue_.end());
    }

  private:
    explicit Helpers(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            std::thread([this] { serve(); }).detach();
    }

    void serve() {
        pthread_setname_np(pthread_self(), "Parallel.work");
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                job = std::move(queue_.front());
                queue_.pop_front();
                // Joined under the queue's lock, so a withdraw that finds the entry
                // gone knows this helper is counted.
                std::lock_guard jobLock(job->mutex);
                ++job->working;
            }
            job->run(0);
            std::lock_guard jobLock(job->mutex);
            if (--job->working == 0) job->finished.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Job>> queue_;
};

}  // namespace

std::size_t coreCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t threadCount() {
    return std::min<std::size_t>(4, coreCount());
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    const std::function<void(std::size_t, std::size_t)> each = [&](std::size_t i, std::size_t) {
        work(i);
    };
    auto job = std::make_shared<Job>(count, each);
    const std::size_t helpers = std::min(count, threadCount()) - 1;
    if (helpers > 0) Helpers::shared().offer(job, helpers);
    job->run(0);
    if (helpers > 0) {
        Helpers::shared().withdraw(job);
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->working == 0; });
    }
    if (job->error) std::rethrow_exception(job->error);
}

namespace {

// Runs the job on `threads` threads, the caller's included.
void runOnThreads(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t, std::size_t)>& work) {
    Job job(count, work);
    {
        std::vector<std::jthread> started;
        started.reserve(threads - 1);
        for (std::size_t w = 1; w < threads; ++w)
            started.emplace_back([&job, w] { job.run(w); });
        job.run(0);
    }
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace

void forEachOnCores(std::size_t count, std::size_t workers,
                    const std::function<void(std::size_t, std::size_t)>& work) {
    if (count == 0) return;
    runOnThreads(count, std::max<std::size_t>(1, std::min({count, workers, coreCount()})), work);
}

void forEachOnCores(std::size_t count, const std::function<void(std::size_t)>& work) {
    forEachOnCores(count, coreCount(), [&](std::size_t i, std::size_t) { work(i); });
}

std::size_t readerCount() {
    // A cold disk answers many small reads at once faster than a few in turn.
    constexpr std::size_t readsPerCore = 4;
    return readsPerCore * coreCount();
}

void forEachReading(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    runOnThreads(count, std::min(count, readerCount()),
                 [&](std::size_t i, std::size_t) { work(i); });
}

}  // namespace cadrillo::Parallel
