#pragma once

// The sync notes in the library's folder ".sync": the agreed state, refused uploads,
// cloud-only files, the scan's hash cache and the base copies of mergeable files.
// Notes are written compact with sorted keys and every "/" escaped, and read strictly.
// Nothing here follows a symbolic link below the library root.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/sync/BeneathRoot.h"
#include "core/sync/SyncCloudOnly.h"
#include "core/sync/SyncHashStamp.h"
#include "core/sync/SyncPending.h"
#include "core/sync/SyncStoredState.h"

namespace cadrillo {

class SyncFolder {
  public:
    static constexpr std::string_view stateFileName = "state.json";
    static constexpr std::string_view pendingFileName = "pending.json";
    static constexpr std::string_view cloudOnlyFileName = "cloud-only.json";
    static constexpr std::string_view hashesFileName = "hashes.json";
    // Changes of the agreed state since "state.json" was last written whole, one JSON
    // object a line after a first line naming the hash of the "state.json" they follow.
    static constexpr std::string_view stateChangesFileName = "state-changes.jsonl";
    static constexpr std::string_view baseFolderName = "base";

    explicit SyncFolder(std::filesystem::path libraryRoot);

    const std::filesystem::path& root() const { return root_; }
    // The library root + ".sync".
    std::filesystem::path folder() const;

    // Where the change journal of the state stands: what its lines follow, how much it
    // holds, and whether a line may be added (a journal cut short by a crash, or left
    // behind by a whole write, may not: the next save writes the state whole).
    struct StateJournal {
        std::string base;
        std::size_t baseBytes = 0;
        std::size_t bytes = 0;
        bool appendable = false;
    };

    // None when there is no "state.json"; otherwise with the journal's changes made on
    // top (a journal following another "state.json", or its last line cut short, is
    // passed over). Throws the read's error, or DecodingError for a file that does not
    // decode or holds a negative lastSeq.
    std::optional<SyncStoredState> loadState(StateJournal* journal = nullptr) const;
    // Writes the state whole and drops the journal.
    StateJournal saveState(const SyncStoredState& state) const;
    // Adds a line with what changed from `saved` to `state` to the journal, and brings
    // `saved` up to `state`. Nothing when nothing changed. On failure the journal is no
    // longer appendable and `saved` is unchanged.
    void saveStateChanges(StateJournal& journal, SyncStoredState& saved,
                          const SyncStoredState& state) const;
    // Adds a line with the state's records of the `changed` paths (a path the state no
    // longer holds is written as removed), its lastSeq and its account: a checkpoint
    // costs what changed since the last one. With `waitForDisk` it returns once the
    // journal is on the disk, without once the line is in the file. On failure the journal
    // is no longer appendable.
    void saveStateChanges(StateJournal& journal, const SyncStoredState& state,
                          const std::set<std::string>& changed, bool waitForDisk = true) const;
    // Empty when the file is missing; a damaged file throws.
    std::map<std::string, SyncPending> loadPending() const;
    void savePending(const std::map<std::string, SyncPending>& pending) const;
    std::map<std::string, SyncCloudOnly> loadCloudOnly() const;
    void saveCloudOnly(const std::map<std::string, SyncCloudOnly>& cloudOnly) const;
    // Never throws: a missing or damaged cache is empty, and every file is hashed again;
    // so is one that another program keeps locked past `hashesReadTimeout`.
    SyncHashes loadHashes() const;
    static constexpr std::chrono::seconds hashesReadTimeout{2};
    void saveHashes(const SyncHashes& hashes) const;

    // Base copies, by sync path; a path SyncPath::isSafe refuses throws
    // filesystem_error invalid_argument.
    std::optional<std::string> readBase(std::string_view path) const;
    void writeBase(std::string_view path, std::string_view bytes) const;
    // The same through a walk from the library root, for many base copies in a row.
    void writeBase(std::string_view path, std::string_view bytes, BeneathRoot::Walk& walk) const;
    void removeBase(std::string_view path) const;
    // Only when the source exists and the destination does not; otherwise nothing.
    void moveBase(std::string_view from, std::string_view to) const;

    // The note file of that name below the notes folder: none when missing.
    std::optional<std::string> readNote(std::string_view name) const;
    // Whether the note file of that name is there, of whatever kind.
    bool hasNote(std::string_view name) const;
    // Creates the notes folder when needed and replaces the file atomically.
    void writeNote(std::string_view name, std::string_view bytes) const;

  private:
    // Below the root, never through a link; missing folders are made for a write.
    std::optional<std::string> readAt(
        const std::string& relative,
        std::optional<std::chrono::nanoseconds> timeout = std::nullopt) const;
    void writeAt(const std::string& relative, std::string_view bytes) const;
    std::string basePath(std::string_view path) const;

    std::filesystem::path root_;
};

}  // namespace cadrillo
