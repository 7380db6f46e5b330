#include "core/sync/SyncBaseWriter.h"

#include <exception>
#include <optional>
#include <utility>

namespace cadrillo {

SyncBaseWriter::SyncBaseWriter(const SyncFolder& folder) : folder_(folder), walk_(folder.root()) {}

SyncBaseWriter::~SyncBaseWriter() {
    drain();
    if (worker_.joinable()) {
        worker_.request_stop();
        changed_.notify_all();
    }
}

void SyncBaseWriter::write(std::string path, std::string bytes) {
    std::unique_lock lock(mutex_);
    // One copy larger than the limit still goes, alone.
    changed_.wait(lock, [&] { return jobs_.empty() || queuedBytes_ + bytes.size() <= queueLimit; });
    queuedBytes_ += bytes.size();
    jobs_.push_back(Job{std::move(path), std::move(bytes)});
    if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    changed_.notify_all();
}

std::vector<SyncBaseWriter::Failure> SyncBaseWriter::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !writing_; });
    return std::exchange(failures_, {});
}

void SyncBaseWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        if (!changed_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        writing_ = true;
        lock.unlock();
        std::optional<std::string> error;
        try {
            folder_.writeBase(job.path, job.bytes, walk_);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        writing_ = false;
        queuedBytes_ -= job.bytes.size();
        if (error) failures_.push_back(Failure{std::move(job.path), std::move(*error)});
        changed_.notify_all();
    }
}

}  // namespace cadrillo
