#pragma once

// The library store value: the library folder, its optional offline copies and the
// deadline of its reads. Every read and write of a file inside the library goes
// through readData and writeData.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/library/InboxItem.h"
#include "core/library/LoadProgress.h"
#include "core/library/LoadedMeta.h"
#include "core/library/OfflineCopies.h"
#include "core/model/AlbumMeta.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/PackageMeta.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SectionLoad.h"
#include "core/model/SetList.h"
#include "core/model/SongMeta.h"

namespace cadrillo {

struct LibrarySnapshot;
struct LoadContext;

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

    // Folder records as read; damaged ones hold the folder's defaults.
    LoadedMeta<ProjectMeta> readProjectMeta(const std::filesystem::path& folder) const;
    LoadedMeta<AlbumMeta> readAlbumMeta(const std::filesystem::path& folder) const;
    LoadedMeta<SongMeta> readSongMeta(const std::filesystem::path& folder) const;
    std::vector<std::string> partFileNames(const std::filesystem::path& songFolder) const;
    std::vector<InboxItem> inbox() const;
    std::vector<std::pair<std::filesystem::path, SetList>> setLists() const;

    // Reads the whole library folder into a snapshot, calling `progress` once before each
    // record and each song's checklist is read. Only reads: a damaged record or a copied
    // package is shown as found and its files are left as they are. Throws only when the
    // root folder itself cannot be listed; every other problem becomes a warning.
    LibrarySnapshot load(const LoadProgressCallback& progress = {}) const;

    // The packages of kind T directly in the folder, in listing order (shorter names
    // first), each with its folder and its record as read. Adds the context's warnings,
    // ids and progress reports; throws only when the folder is the root and cannot be
    // listed.
    template <PackageMeta T>
    std::vector<std::pair<std::filesystem::path, LoadedMeta<T>>> readPackages(
        const std::filesystem::path& folder, LoadContext& context) const;

    // The progress of the folder's "checklist.md"; 0 of 0 when it is missing or unreadable.
    ChecklistProgress checklistProgress(const std::filesystem::path& folder) const;

    // The names in the song folder's "takes" folder that do not begin with ".", in
    // listing order; empty when the folder cannot be listed.
    std::vector<std::string> takeFileNames(const std::filesystem::path& songFolder) const;

  private:
    std::string readWithOfflineCopies(const std::filesystem::path& file,
                                      OfflineCopies& offline) const;

    std::filesystem::path root_;
    std::shared_ptr<OfflineCopies> offline_;
    std::chrono::nanoseconds readTimeout_;
};

}  // namespace cadrillo
