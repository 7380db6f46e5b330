#pragma once

// Which files of a folder library a move-in copies into the account library, where to,
// and in which order. Package folders whose id the destination already has go into
// that folder; others keep their place, numbered when the name is taken.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/library/OfflineFileState.h"
#include "core/sync/MoveInCheckpoint.h"
#include "core/sync/MoveInPlan.h"
#include "core/sync/SyncPackage.h"

namespace cadrillo::MoveInPlanner {

using Targets = std::map<std::string, std::string>;

// Never fails: unsafe and ignored paths are left out, files not on this device are
// listed in notDownloaded. Only the checkpoint's `copied` is used. A file whose
// destination path is taken becomes a step marked destinationExists (or, when it is
// not on this device, a notDownloaded entry: its content cannot be compared).
MoveInPlan plan(const std::vector<OfflineFileState>& sourceFiles,
                const std::vector<SyncPackage>& sourcePackages,
                const std::vector<SyncPackage>& destinationPackages,
                const std::unordered_set<std::string>& destinationFiles,
                const MoveInCheckpoint& checkpoint);

// Where each source package folder goes: source path -> destination path.
Targets packageTargets(const std::vector<SyncPackage>& sourcePackages,
                       const std::vector<SyncPackage>& destinationPackages);

// The path with its longest prefix that has a target replaced by that target.
std::string targetPath(const Targets& targets, std::string_view path);

// "dir/stem n.ext".
std::string numberedPath(std::string_view path, int n);

// The file is its folder's own package record ("song.json" directly in a ".cwso").
bool isPackageMetaFile(std::string_view path);

// Where the runner writes a step's file once it knows both hashes: none when the
// destination already holds the same content (it counts as already there); the
// destination when nothing was there; otherwise a conflict copy beside it labelled
// "from this device".
std::optional<std::string> copyDestination(const MoveInStep& step, std::string_view sourceHash,
                                           std::string_view destinationHash,
                                           const std::function<bool(const std::string&)>& isTaken);

}  // namespace cadrillo::MoveInPlanner
