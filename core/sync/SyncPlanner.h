#pragma once

// What one sync pass must do, path by path, from the files in the library folder, what
// both sides last agreed on and the service's changes of this pass. Pure: reads no
// file and cannot fail.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/sync/LocalFile.h"
#include "core/sync/RemoteFile.h"
#include "core/sync/SyncAction.h"
#include "core/sync/SyncScan.h"
#include "core/sync/SyncState.h"
#include "core/sync/SyncedFile.h"

namespace cadrillo::SyncPlanner {

// The actions of one pass: records and texts first, then other files, cover art and
// recordings last; by NFC path within each rank. A path without a remote record had
// no change on the service since the last applied position.
std::vector<SyncAction> plan(const std::vector<LocalFile>& local, const SyncState& state,
                             const std::vector<RemoteFile>& remote);
// The same from a scan's files, absent ones included, and the agreed records.
std::vector<SyncAction> planFromScan(const SyncScan& scan,
                                     const std::map<std::string, SyncedFile>& synced,
                                     const std::vector<RemoteFile>& remote);
// The same for the given paths (NFC) alone, none of them with a change on the service,
// with the agreed records all keyed in NFC: the plan of a pass in which nothing changed
// here or there since a plan that found every other path settled.
std::vector<SyncAction> planFromScan(const SyncScan& scan,
                                     const std::map<std::string, SyncedFile>& synced,
                                     const std::set<std::string>& paths);

// The action for one path, or none. Any of the three may be missing (nullptr);
// `caseVariant` says the folder holds the file only under another letter case.
std::optional<SyncAction> decide(const std::string& path, const LocalFile* local,
                                 const SyncedFile* synced, const RemoteFile* remote,
                                 bool caseVariant);

// The live paths (NFC) that differ only by letter case from another live path, sorted.
std::vector<std::string> caseClashes(const std::vector<RemoteFile>& remote);

// 0 for "meta" and "text", 1 "other", 2 "art", 3 "audio".
int kindRank(std::string_view path);

std::string_view kind(std::string_view path);
bool isSafe(std::string_view path);

}  // namespace cadrillo::SyncPlanner
