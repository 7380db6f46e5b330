#pragma once

// Base copies written on a thread of their own, in the order they are given, so that a pass
// recording many texts and records (a first sync) need not wait for each file to be made.
// Everything else that touches base copies first waits for what is queued (`drain`). A base
// copy is only ever used while its hash is the agreed one, so one not yet written, or lost
// with the process, is no harm: the next merge of that file goes without it.

#include <condition_variable>
#include <cstddef>
#include <deque>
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

    // `folder` outlives the writer.
    explicit SyncBaseWriter(const SyncFolder& folder);
    // Waits for what is queued.
    ~SyncBaseWriter();
    SyncBaseWriter(const SyncBaseWriter&) = delete;
    SyncBaseWriter& operator=(const SyncBaseWriter&) = delete;

    // Queues the copy; waits while the queue already holds `queueLimit` bytes.
    void write(std::string path, std::string bytes);
    // Returns once everything queued so far is written, with what failed since the last call.
    std::vector<Failure> drain();

    static constexpr std::size_t queueLimit = 32 * 1024 * 1024;

  private:
    struct Job {
        std::string path;
        std::string bytes;
    };
    void run(std::stop_token stop);

    const SyncFolder& folder_;
    BeneathRoot::Walk walk_;  // the worker's own
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Job> jobs_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    std::vector<Failure> failures_;
    std::jthread worker_;  // last: stopped and joined before the rest goes
};

}  // namespace cadrillo
