#pragma once

// The library store value: the library folder, its optional offline copies and the
// deadline of its reads. Every read and write of a file inside the library goes
// through readData and writeData.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/HistoryVersion.h"
#include "core/library/OfflineCopies.h"
#include "core/library/SaveOutcome.h"
#include "core/model/SectionLoad.h"

namespace cadrillo {

class Library {
  public:
    // The root is made absolute with symbolic links resolved. The offline copies, when
    // given, are shared by every copy of this value.
    Library(const std::filesystem::path& root, std::shared_ptr<OfflineCopies> offline,
            std::chrono::nanoseconds readTimeout);

    const std::filesystem::path& root() const { return root_; }
    const std::shared_ptr<OfflineCopies>& offline() const { return offline_; }
    std::chrono::nanoseconds readTimeout() const { return readTimeout_; }

    // The file's whole contents. Throws CoordinatedFile::TimedOut when the file could
    // not be read in time and nothing could be served in its place, or the file
    // system's error.
    std::string readData(const std::filesystem::path& file) const;

    // Replaces the file's contents. Without `force`, a file whose offline copy was
    // served in place of it is refused with LibraryError outOfDate and left as it is.
    void writeData(std::string_view bytes, const std::filesystem::path& file,
                   bool force = false) const;

    // The path below the root, "/" between components; none for the root itself and
    // for anything outside it.
    std::optional<std::string> relativePath(const std::filesystem::path& url) const;

    // The text of a file in a folder; none when neither the file nor its cloud
    // placeholder exists. UTF-16 with a byte-order mark (either order) is read as
    // such, anything else as UTF-8; bytes that do not decode throw LibraryError
    // unreadableText.
    std::optional<std::string> readText(std::string_view name,
                                        const std::filesystem::path& folder) const;

    // Writes the text as UTF-8 without a byte-order mark through writeData.
    void writeText(std::string_view text, std::string_view name,
                   const std::filesystem::path& folder, bool force = false) const;

    // The state of a song page card for a section file; `arriving` when the cloud sync
    // says the file is still on its way.
    SectionLoad loadSection(std::string_view name, const std::filesystem::path& folder,
                            bool arriving) const;

    // Saved versions of texts, in folder/".history"/(name without extension). A file
    // name that is no plain component has no versions, and saving one is refused with
    // LibraryError unreadableText.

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
                     Date date) const;
    // A concurrent version of an unknown device.
    void keepConcurrentVersion(std::string_view text, std::string_view fileName,
                               const std::filesystem::path& folder, Date date) const;
    // Thins the versions of every text of the folder (or of one text): all of the last
    // day, the newest per UTC hour up to a week (concurrent ones all), then the newest
    // per UTC day. Stops at the first file that cannot be removed and throws its error.
    void pruneHistory(const std::filesystem::path& folder, Date now) const;
    void pruneItemHistory(std::string_view fileName, const std::filesystem::path& folder,
                          Date now) const;

    // Saves an editor's text. When the stored text was changed elsewhere since the
    // editor's `baseText`, the stored text is first kept as a concurrent version (a
    // failure there leaves the file untouched). Then the text is written and recorded
    // as a version of `device`: one version file per 180 seconds of editing.
    SaveOutcome saveText(std::string_view text, std::string_view fileName,
                         const std::filesystem::path& folder,
                         const std::optional<std::string>& baseText, std::string_view device,
                         Date date) const;
    // Rewrites the device's newest own version when it was started less than 180
    // seconds ago (unless this save kept a concurrent version), else adds one.
    void recordSavedVersion(std::string_view text, std::string_view fileName,
                            const std::filesystem::path& folder, std::string_view device,
                            bool keptConcurrentVersion, Date date) const;

    // Keeps what the cloud drive left of edits made elsewhere as concurrent versions of
    // the text, before the text is read: conflict versions of the file (the Linux
    // drives keep none) and numbered copies "name 2.ext" to "name 9.ext", which move
    // to Recently Deleted once their text is kept. Names among `reservedNames`
    // (compared ignoring case) are never copies. True when anything was kept or moved.
    bool resolveCloudConflicts(std::string_view fileName, const std::filesystem::path& folder,
                               const std::set<std::string>& reservedNames, Date date) const;

  private:
    std::string readWithOfflineCopies(const std::filesystem::path& file,
                                      OfflineCopies& offline) const;

    std::filesystem::path root_;
    std::shared_ptr<OfflineCopies> offline_;
    std::chrono::nanoseconds readTimeout_;
};

}  // namespace cadrillo
