#pragma once

// Base copies written on a thread of their own, in the order they are given, so that a pass
// recording many texts and records (a first sync) need not wait for each file to be made.
// Everything else that touches base copies first waits for what is queued (`drain`). A base
// copy is only ever used while its hash is the agreed one, so one not yet written, or lost
// with the process, is no harm: the next merge of that file goes without it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sync/BeneathRoot.h"
#include "core/sync/SyncFolder.h"

namespace cadrillo {

class SyncBaseWriter {
  public:
    // What could not be written, for the log.
    struct Failure {
        std::string path;
        std::string error;
    };
    using FailureReport = std::function<void(const Failure&)>;

    // `folder` outlives the writer. What fails is reported on the thread that drains.
    SyncBaseWriter(const SyncFolder& folder, FailureReport failed);
    // Drains.
    ~SyncBaseWriter();
    SyncBaseWriter(const SyncBaseWriter&) = delete;
    SyncBaseWriter& operator=(const SyncBaseWriter&) = delete;

    // Queues the copy; waits while the queue already holds `queueLimit` bytes.
    void write(std::string path, std::string bytes);
    // Returns once everything queued so far is written, having reported what failed.
    void drain();

    static constexpr std::size_t queueLimit = 32 * 1024 * 1024;

  private:
    struct Job {
        std::string path;
        std::string bytes;
    };
    void run(std::stop_token stop);

    const SyncFolder& folder_;
    const FailureReport failed_;
    BeneathRoot::Walk walk_;  // the worker's own
    std::mutex mutex_;
    std::condition_variable_any changed_;
    // The front one stays while it is written.
    std::deque<Job> jobs_;
    std::size_t queuedBytes_ = 0;
    std::vector<Failure> failures_;
    std::jthread worker_;  // last: stopped and joined before the rest goes
};

}  // namespace cadrillo
