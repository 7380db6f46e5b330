#pragma once

// The fingerprint of a library folder: every entry's path below the folder, and every
// file's size and time, hashed on their own and summed, so the order in which folders
// list does not matter. Hidden entries (sync notes, saved versions, placeholders) and
// what lies below hidden folders are left out: the sync driver writes its notes after
// every pass, which must not look like a change made elsewhere.
//
// Taken again and again, as the outside-change watch does every few seconds, it keeps
// each folder's share of the sum and learns from inotify which folders changed since the
// last time, listing only those. When the watches run out (the system's limit on them,
// or a burst of changes that overflows the queue of events) it walks the whole folder
// again, so the value is always the one a full walk gives.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/library/FolderWatch.h"

namespace cadrillo {

class FolderFingerprint {
  public:
    // Watches at most `watchLimit` folders; the system's own limit applies as well.
    explicit FolderFingerprint(std::filesystem::path root,
                               std::size_t watchLimit = std::numeric_limits<std::size_t>::max());
    ~FolderFingerprint();
    FolderFingerprint(const FolderFingerprint&) = delete;
    FolderFingerprint& operator=(const FolderFingerprint&) = delete;

    // The fingerprint of the folder as a full walk takes it.
    static std::int64_t walk(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }

    // The fingerprint now, listing only the folders changed since the last call (all of
    // them the first time, and every time once the watches ran out). Safe to call from
    // any thread; calls take turns.
    std::int64_t take();

    // Whether changes are learnt from watches; false once they ran out.
    bool watching() const;
    // How many folders the last `take` listed.
    std::size_t foldersListed() const;

  private:
    // One folder's share: the entries directly in it.
    struct Share {
        std::uint64_t sum = 0;
        std::uint64_t count = 0;
        int watch = -1;
    };

    void start();
    void stopWatching();
    // Lists the folder at `relative` ("" for the root) into its share, and the folders
    // below it that are new, watching each before it is listed.
    void list(const std::string& relative);
    // Forgets the folder and every folder below it.
    void forget(const std::string& relative);
    // The folders events were reported for since the last call; false when the events
    // cannot tell (the queue overflowed or the root itself went).
    bool readEvents(std::vector<std::string>& changed);

    std::filesystem::path root_;
    std::size_t watchLimit_;
    mutable std::mutex mutex_;
    std::unique_ptr<FolderWatch> watch_;
    bool started_ = false;
    bool ranOut_ = false;
    std::size_t listed_ = 0;
    std::map<std::string, Share> shares_;
    // The shares summed.
    std::uint64_t sum_ = 0;
    std::uint64_t count_ = 0;
    std::unordered_map<int, std::string> watched_;
    std::vector<int> dropped_;
};

}  // namespace cadrillo
