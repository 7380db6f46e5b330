#pragma once

// The account library folder as one sync pass finds it: every file's size, modification
// time and content hash, with hashes reused from the cache while a file keeps its size
// and time. Never follows a symbolic link; never fails (problems are reported per path
// and per folder).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/sync/LocalFile.h"
#include "core/sync/SyncCloudOnly.h"
#include "core/sync/SyncHashStamp.h"
#include "core/sync/SyncedFile.h"

namespace cadrillo {

class Library;

struct SyncLocalEntry {
    std::string path;  // NFC
    std::int64_t size = 0;
    std::int64_t modifiedMs = 0;
    std::string hash;
    // The content is not on this device: hash and size describe the copy elsewhere.
    bool absent = false;

    friend bool operator==(const SyncLocalEntry&, const SyncLocalEntry&) = default;
};

struct SyncScan {
    std::unordered_map<std::string, SyncLocalEntry> entries;
    // Files that could not be described, with a short reason.
    std::unordered_map<std::string, std::string> unreadable;
    // The new hash cache: a stamp for every file hashed or reused in this scan.
    SyncHashes hashes;
    // Whether `hashes` differs from the cache the scan was given.
    bool hashesChanged = false;
    // Folders the walk could not read; "" is the library folder itself.
    std::set<std::string> unreadableFolders;
    // Cloud-only paths whose local file has content now.
    std::set<std::string> notPlaceholders;
    // Empty recordings recognised as placeholders from their agreed record.
    std::map<std::string, SyncedFile> restoredPlaceholders;

    static SyncScan scan(const Library& library, const SyncHashes& hashes,
                         const std::map<std::string, SyncedFile>& synced,
                         const std::map<std::string, SyncCloudOnly>& cloudOnly);

    // One file per entry, absent ones included; order unspecified.
    std::vector<LocalFile> localFiles() const;
    bool isUnreadable(std::string_view path) const;
    bool isInUnreadableFolder(std::string_view path) const;

    friend bool operator==(const SyncScan&, const SyncScan&) = default;
};

// The scan kept from one pass to the next and brought up to date by listing again only
// the folders that inotify says changed since, so that a pass where nothing changed lists
// nothing. Every folder is watched before it is listed: nothing written after the listing
// goes unseen. The whole library folder is walked again at the first scan, after `forget`,
// and whenever the watch cannot tell what changed (its queue overflowed, a folder could
// not be watched, the library folder itself went or was replaced, the library lives on a
// network share whose changes made elsewhere inotify never hears of): the scan is always
// the one a full walk gives. Not for use by two threads at once.
class SyncScanner {
  public:
    // Watches at most `watchLimit` folders; the system's own limit applies as well.
    explicit SyncScanner(std::size_t watchLimit = std::numeric_limits<std::size_t>::max());
    ~SyncScanner();
    SyncScanner(const SyncScanner&) = delete;
    SyncScanner& operator=(const SyncScanner&) = delete;

    // The scan as `SyncScan::scan` gives it, but for its hash cache, which is brought up to
    // date in `hashes` (the cache the last call left; any other only after `forget`) and
    // left empty in the scan; `hashesChanged` says whether it changed.
    SyncScan scan(const Library& library, SyncHashes& hashes,
                  const std::map<std::string, SyncedFile>& synced,
                  const std::map<std::string, SyncCloudOnly>& cloudOnly);
    // Takes back the scan the last call gave, changed since only at the `touched` paths,
    // which the next scan describes again. Until it is given back the next scan walks
    // everything.
    void keep(SyncScan scan, const std::vector<std::string>& touched);
    // The next scan walks everything.
    void forget();

    // How many folders the last scan listed, and whether it walked them all.
    std::size_t foldersListed() const;
    bool walkedAll() const;
    // Unless it walked them all: the paths the last scan described again, or took out,
    // since the scan it was given back; and whether any of them was among the files and
    // is no longer.
    const std::vector<std::string>& changedPaths() const;
    bool lostFiles() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// Reasons the scan gives.
inline constexpr std::string_view cantBeReadReason = "can't be read";
inline constexpr std::string_view notDownloadedReason = "not downloaded yet";
inline constexpr std::string_view twinNameReason =
    "another file here has the same name in another Unicode form";

}  // namespace cadrillo
