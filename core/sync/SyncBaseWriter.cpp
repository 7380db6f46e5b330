/*
 * Hands base copies from the calling threads to one worker through a queue bounded by bytes. One
 * mutex guards the jobs, the byte count and the failures, and one condition variable signals both
 * added and finished work. The disk write runs with the mutex released, and its job stays at the
 * front until done, so an empty queue also means that no write is under way.
 */
#include "core/sync/SyncBaseWriter.h"

#include <exception>
#include <optional>
#include <utility>

namespace cadrillo {

SyncBaseWriter::SyncBaseWriter(const SyncFolder& folder, FailureReport failed)
    : folder_(folder), failed_(std::move(failed)), walk_(folder.root()) {}

SyncBaseWriter::~SyncBaseWriter() {
    drain();
}

void SyncBaseWriter::write(std::string path, std::string bytes) {
    std::unique_lock lock(mutex_);
    // One copy larger than the limit still goes, alone.
    changed_.wait(lock, [&] { return jobs_.empty() || queuedBytes_ + bytes.size() <= queueLimit; });
    if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    queuedBytes_ += bytes.size();
    jobs_.push_back(Job{std::move(path), std::move(bytes)});
    changed_.notify_all();
}

void SyncBaseWriter::drain() {
    std::vector<Failure> failures;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return jobs_.empty(); });
        // Taken under the lock but reported after it is released, so a slow report does not hold
        // up the worker.
        failures = std::exchange(failures_, {});
    }
    for (const Failure& failure : failures)
        failed_(failure);
}

void SyncBaseWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [&] { return !jobs_.empty(); })) {
        // A deque keeps its front in place while others are added behind it.
        const Job& job = jobs_.front();
        lock.unlock();
        std::optional<std::string> error;
        try {
            folder_.writeBase(job.path, job.bytes, walk_);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        if (error) failures_.push_back(Failure{job.path, std::move(*error)});
        // The job is a reference into the queue, so its path and size must be used before the pop
        // destroys it.
        queuedBytes_ -= job.bytes.size();
        jobs_.pop_front();
        changed_.notify_all();
    }
}

}  // namespace cadrillo
