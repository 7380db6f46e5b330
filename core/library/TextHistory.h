#pragma once

// Saved versions of library texts, in folder/".history"/(name without extension), the
// guarded save that records them, and the versions kept of what a cloud drive left of
// edits made elsewhere. A file name that is no plain component has no versions, and
// saving one is refused with LibraryError unreadableText.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/HistoryVersion.h"
#include "core/library/SaveOutcome.h"
#include "core/model/Date.h"

namespace cadrillo {

class Library;

class TextHistory {
  public:
    explicit TextHistory(Library& library) : library_(library) {}
    explicit TextHistory(Library&&) = delete;

    // Newest first. Never fails: a missing or unreadable folder gives no versions.
    std::vector<HistoryVersion> versions(std::string_view fileName,
                                         const std::filesystem::path& folder) const;
    // The version's text; throws the read's error, or LibraryError unreadableText when
    // it is not UTF-8.
    std::string readVersion(const std::filesystem::path& url) const;
    // Writes the text as a new version file (creating the folders it needs) without
    // forcing past a stale offline copy.
    void saveVersion(std::string_view text, std::string_view fileName,
                     const std::filesystem::path& folder, std::string_view device, bool concurrent,
                     Date date);
    // A concurrent version of an unknown device.
    void keepConcurrentVersion(std::string_view text, std::string_view fileName,
                               const std::filesystem::path& folder, Date date);
    // Thins the versions of every text of the folder (or of one text): all of the last
    // day, the newest per UTC hour up to a week (concurrent ones all), then the newest
    // per UTC day. Stops at the first file that cannot be removed and throws its error.
    void pruneHistory(const std::filesystem::path& folder, Date now);
    void pruneItemHistory(std::string_view fileName, const std::filesystem::path& folder, Date now);
    // Removes the custom section from "song.json", then its text file and its history
    // (failures of those two removals are ignored; a stored file name that is no plain
    // component is never touched). Throws only the record's read and write errors.
    void removeCustomSection(std::string_view id, const std::filesystem::path& songFolder);

    // How a save's text is recorded among the versions: in the device's newest own
    // version while that is recent (editing), or always as a version of its own (a
    // restore, so the version holding the text it replaces stays).
    enum class Versioning { joinRecent, ownVersion };

    // Saves an editor's text. When the stored text was changed elsewhere since the
    // editor's `baseText`, the stored text is first kept as a concurrent version (a
    // failure there leaves the file untouched). Then the text is written and recorded
    // as a version of `device`: one version file per 180 seconds of editing.
    SaveOutcome saveText(std::string_view text, std::string_view fileName,
                         const std::filesystem::path& folder,
                         const std::optional<std::string>& baseText, std::string_view device,
                         Date date, Versioning versioning = Versioning::joinRecent);
    // Rewrites the device's newest own version when it was started less than 180
    // seconds ago (unless this save kept a concurrent version), else adds one.
    void recordSavedVersion(std::string_view text, std::string_view fileName,
                            const std::filesystem::path& folder, std::string_view device,
                            bool keptConcurrentVersion, Date date);

    // Keeps what the cloud drive left of edits made elsewhere as concurrent versions of
    // the text, before the text is read: conflict versions of the file (the Linux
    // drives keep none) and numbered copies "name 2.ext" to "name 9.ext", which move
    // to Recently Deleted once their text is kept. Names among `reservedNames`
    // (compared ignoring case) are never copies. True when anything was kept or moved.
    bool resolveCloudConflicts(std::string_view fileName, const std::filesystem::path& folder,
                               const std::set<std::string>& reservedNames, Date date);

  private:
    Library& library_;
};

}  // namespace cadrillo
