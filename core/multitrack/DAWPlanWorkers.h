#pragma once

// Threads kept for the process that read and generate the clip sources of a plan
// side by side. Several callers may run at once; each one works on its own jobs too, so
// that a job never waits for a free thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cadrillo {

class DAWPlanWorkers {
  public:
    explicit DAWPlanWorkers(std::size_t threads);
    ~DAWPlanWorkers();
    DAWPlanWorkers(const DAWPlanWorkers&) = delete;
    DAWPlanWorkers& operator=(const DAWPlanWorkers&) = delete;

    // The workers of the process: a thread for each core, at least three.
    static DAWPlanWorkers& shared();

    // Calls job(0) ... job(count - 1), each once, on the kept threads and the calling one,
    // and returns when all have returned. The first exception a job throws is thrown here
    // after the others have finished.
    void run(std::size_t count, const std::function<void(std::size_t)>& job);

  private:
    struct Batch {
        const std::function<void(std::size_t)>* job;
        std::size_t count;
        std::size_t next = 0;
        std::size_t done = 0;
        std::exception_ptr error;
    };

    // Claims the next job of the first batch with jobs left; the lock is held.
    bool claim(Batch*& batch, std::size_t& index);
    // Runs one claimed job with the lock released and counts it done.
    void work(Batch& batch, std::size_t index, std::unique_lock<std::mutex>& lock);
    void serve();

    std::mutex mutex_;
    std::condition_variable jobs_;
    std::condition_variable finished_;
    std::deque<Batch*> batches_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace cadrillo
