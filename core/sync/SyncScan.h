#pragma once

// The account library folder as one sync pass finds it: every file's size, modification
// time and content hash, with hashes reused from the cache while a file keeps its size
// and time. Never follows a symbolic link; never fails (problems are reported per path
// and per folder).

#include <cstdint>
#include <map>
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

// Reasons the scan gives.
inline constexpr std::string_view cantBeReadReason = "can't be read";
inline constexpr std::string_view notDownloadedReason = "not downloaded yet";
inline constexpr std::string_view twinNameReason =
    "another file here has the same name in another Unicode form";

}  // namespace cadrillo
