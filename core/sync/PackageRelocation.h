#pragma once

// Package folders (projects, albums, songs) recognised by the id in their record, so
// that a folder moved or renamed on either side is moved here as a whole instead of
// being deleted at one place and uploaded again at another.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/UUID.h"
#include "core/sync/RemoteFile.h"
#include "core/sync/SyncPackage.h"
#include "core/sync/SyncState.h"

namespace cadrillo::PackageRelocation {

// The meta files the sync driver must read before it asks for a plan: the service's
// current content, and the base copies. NFC paths in ascending byte order.
struct MetaToRead {
    std::vector<std::string> remote;
    std::vector<std::string> base;

    friend bool operator==(const MetaToRead&, const MetaToRead&) = default;
};

using ChangeMap = std::unordered_map<std::string, RemoteFile>;

// "project.json", "album.json" or "song.json" for a folder whose last component has
// the package extension (any letter case); none otherwise.
std::optional<std::string> metaFileName(std::string_view folder);

// The package folder when the path is that folder's own meta file (exact name).
std::optional<std::string> packagePath(std::string_view path);

// The UUID under the record's "id"; none for anything else.
std::optional<UUID> packageID(std::string_view bytes);

// NFC path to change (with its path in NFC); the highest `seq` stays, the first on a tie.
ChangeMap changesByPath(const std::vector<RemoteFile>& changes);

// The service still holds the package at the folder and changed something inside it.
bool hasLiveChangesInside(std::string_view folder, const ChangeMap& changes);

MetaToRead metaToRead(const std::vector<SyncPackage>& packages, const SyncState& state,
                      const std::vector<RemoteFile>& changes);

// The folder moves of this pass: follow a package moved on the service, put a package
// moved here back to its old place while the service changed files in it, move a
// package never agreed on aside from another package at its path. Never fails.
SyncRelocation plan(const std::vector<SyncPackage>& local, const std::vector<SyncPackage>& remote,
                    const std::vector<SyncPackage>& base, const std::vector<RemoteFile>& changes,
                    const SyncState& state);

}  // namespace cadrillo::PackageRelocation
