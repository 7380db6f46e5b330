#include "core/multitrack/DAWPlanWorkers.h"

#include <algorithm>

namespace cadrillo {

DAWPlanWorkers::DAWPlanWorkers(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

DAWPlanWorkers::~DAWPlanWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobs_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

DAWPlanWorkers& DAWPlanWorkers::shared() {
    // A clip's read mostly waits on the disk (the first read of a file also writes its
    // offline copy), so every core gets a thread, and a small machine at least three.
    static DAWPlanWorkers workers(std::max<std::size_t>(3, std::thread::hardware_concurrency()));
    return workers;
}

bool DAWPlanWorkers::claim(Batch*& batch, std::size_t& index) {
    if (batches_.empty()) return false;
    batch = batches_.front();
    index = batch->next++;
    if (batch->next == batch->count) batches_.pop_front();
    return true;
}

void DAWPlanWorkers::work(Batch& batch, std::size_t index, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr error;
    try {
        (*batch.job)(index);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error && !batch.error) batch.error = error;
    if (++batch.done == batch.count) finished_.notify_all();
}

void DAWPlanWorkers::serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        jobs_.wait(lock, [&] { return stopping_ || !batches_.empty(); });
        if (stopping_) return;
        Batch* batch = nullptr;
        std::size_t index = 0;
        if (claim(batch, index)) work(*batch, index, lock);
    }
}

void DAWPlanWorkers::run(std::size_t count, const std::function<void(std::size_t)>& job) {
    if (count == 0) return;
    if (count == 1 || threads_.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    Batch batch{.job = &job, .count = count, .next = 0, .done = 0, .error = {}};
    std::unique_lock lock(mutex_);
    batches_.push_back(&batch);
    jobs_.notify_all();
    // The caller works on its own batch only, so that it returns as soon as that is done.
    while (batch.next < batch.count) {
        const std::size_t index = batch.next++;
        if (batch.next == batch.count)
            batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
        work(batch, index, lock);
    }
    finished_.wait(lock, [&] { return batch.done == batch.count; });
    if (batch.error) std::rethrow_exception(batch.error);
}

}  // namespace cadrillo
