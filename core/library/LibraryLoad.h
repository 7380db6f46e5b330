#pragma once

// Reading a whole library folder into a snapshot. The load only reads: it never writes,
// moves or creates anything, so it may run at any time, beside another load or beside
// another device's sync. One LibraryLoad gathers, as it reads package folders, the
// user's warnings, the ids met so far and its progress reports.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/library/LibrarySnapshot.h"
#include "core/library/LoadProgress.h"
#include "core/library/LoadedMeta.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/PackageMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

class Library;

class LibraryLoad {
  public:
    explicit LibraryLoad(const Library& library) : library_(library) {}
    explicit LibraryLoad(const Library&&) = delete;

    // Reads the whole library folder into a snapshot, calling `progress` once before each
    // record and each song's checklist is read. Only reads: a damaged record or a copied
    // package is shown as found and its files are left as they are. Throws only when the
    // root folder itself cannot be listed; every other problem becomes a warning. Starts
    // afresh: what this object gathered before is forgotten.
    LibrarySnapshot load(const LoadProgressCallback& progress = {});
    // The library's tree as a first quick pass reads it: the records of every project,
    // album and song (ids, titles, orders, parts), the part files of songs that name
    // parts, the Inbox and the set lists, and nothing else of a package's folder: no
    // checklists, no take files, no texts looked at. Its warnings and ids are those the
    // records give; it is never the whole library. Only reads, as `load` does.
    LibrarySnapshot outline();

    // The packages of kind T directly in the folder, in listing order (shorter names
    // first), each with its folder and its record as read. Adds to this load's warnings,
    // ids and progress reports; throws only when the folder is the root and cannot be
    // listed.
    template <PackageMeta T>
    std::vector<std::pair<std::filesystem::path, LoadedMeta<T>>> readPackages(
        const std::filesystem::path& folder);

    // The progress of the folder's "checklist.md"; 0 of 0 when it is missing or unreadable.
    ChecklistProgress checklistProgress(const std::filesystem::path& folder) const;

    // The folder of the song whose record holds `id`: `expected` when its record there
    // does, else wherever a load of the whole library finds it (the song's folder was
    // renamed or moved since `expected` was known); none when no song holds it.
    std::optional<std::filesystem::path> songFolder(const UUID& id,
                                                    const std::filesystem::path& expected);

    // What the load gathered so far.
    std::int64_t reportCount() const { return reportCount_; }
    const std::unordered_set<UUID>& seenIDs() const { return seenIDs_; }

  private:
    friend struct LoadSteps;

    LibrarySnapshot read(const LoadProgressCallback& progress, bool outline);

    // Reports that `file` of the package titled `item` is about to be read.
    void report(const std::string& item, std::string_view file);

    const Library& library_;
    // The user's messages, in the order they arose.
    std::vector<std::string> warnings_;
    // Every package id met so far, projects, albums and songs together.
    std::unordered_set<UUID> seenIDs_;
    // Set when a record could not be read or was missing where one was expected.
    bool stillSyncing_ = false;
    // Called once per report, before the work it announces; may be empty.
    LoadProgressCallback progress_;
    std::int64_t reportCount_ = 0;
};

}  // namespace cadrillo
