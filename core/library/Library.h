#pragma once

// The library store: the library folder, its optional offline copies and the deadline of
// its reads. Every read and write of a file inside the library goes through readData and
// writeData. The areas that keep files in the library are companions constructed with
// the Library (SongTakes, SongParts, Inbox, TextHistory, LibraryLoad, …); the names of
// its folders and files are in LibraryLayout. A value: copies share the offline copies.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/library/LoadedMeta.h"
#include "core/model/AlbumMeta.h"
#include "core/model/PackageMeta.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SectionLoad.h"
#include "core/model/SongMeta.h"

namespace cadrillo {

class OfflineCopies;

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
    void writeData(std::string_view bytes, const std::filesystem::path& file, bool force = false);

    // The text of a file in a folder; none when neither the file nor its cloud
    // placeholder exists. UTF-16 with a byte-order mark (either order) is read as
    // such, anything else as UTF-8; bytes that do not decode throw LibraryError
    // unreadableText.
    std::optional<std::string> readText(std::string_view name,
                                        const std::filesystem::path& folder) const;

    // Writes the text as UTF-8 without a byte-order mark through writeData.
    void writeText(std::string_view text, std::string_view name,
                   const std::filesystem::path& folder, bool force = false);

    // The state of a song page card for a section file; `arriving` when the cloud sync
    // says the file is still on its way.
    SectionLoad loadSection(std::string_view name, const std::filesystem::path& folder,
                            bool arriving) const;

    // ---- Paths ----

    // The path below the root, "/" between components; none for the root itself and
    // for anything outside it.
    std::optional<std::string> relativePath(const std::filesystem::path& url) const;

    // The folder's path below the root; the whole standardized path for the root itself
    // and for anything outside it. Symbolic links are not resolved. The default ids of
    // damaged records are made from it.
    std::string identityPath(const std::filesystem::path& url) const;

    // ---- Package records ("project.json", "album.json", "song.json") ----

    // The folder's record. Read failures (a missing file included) are thrown; bytes
    // that do not decode give the folder's default record marked damaged, with the
    // stable id of its identity path and the folder's name without its extension as
    // title. Nothing is written.
    template <PackageMeta T>
    LoadedMeta<T> readMeta(const std::filesystem::path& folder) const;

    // Writes the record into the folder. Stored bytes that do not decode are first kept
    // beside it as "<record>.damaged" (or the first free "<record>.damaged N"); when
    // the stored file cannot be read, or keeping its bytes fails, nothing is written.
    template <PackageMeta T>
    void writeMeta(const T& meta, const std::filesystem::path& folder);

    // Reads the record afresh (defaults when damaged), applies the change and writes it
    // back; returns the record as written. No lock is held between read and write.
    template <PackageMeta T>
    T updateMeta(const std::filesystem::path& folder, const std::function<void(T&)>& change);

    LoadedMeta<ProjectMeta> readProjectMeta(const std::filesystem::path& folder) const {
        return readMeta<ProjectMeta>(folder);
    }
    LoadedMeta<AlbumMeta> readAlbumMeta(const std::filesystem::path& folder) const {
        return readMeta<AlbumMeta>(folder);
    }
    LoadedMeta<SongMeta> readSongMeta(const std::filesystem::path& folder) const {
        return readMeta<SongMeta>(folder);
    }
    void writeProjectMeta(const ProjectMeta& meta, const std::filesystem::path& folder) {
        writeMeta(meta, folder);
    }
    void writeAlbumMeta(const AlbumMeta& meta, const std::filesystem::path& folder) {
        writeMeta(meta, folder);
    }
    void writeSongMeta(const SongMeta& meta, const std::filesystem::path& folder) {
        writeMeta(meta, folder);
    }

  private:
    std::string readWithOfflineCopies(const std::filesystem::path& file,
                                      OfflineCopies& offline) const;

    std::filesystem::path root_;
    std::shared_ptr<OfflineCopies> offline_;
    std::chrono::nanoseconds readTimeout_;
};

#define CADRILLO_LIBRARY_RECORD(T)                                                          \
    extern template LoadedMeta<T> Library::readMeta<T>(const std::filesystem::path&) const; \
    extern template void Library::writeMeta<T>(const T&, const std::filesystem::path&);     \
    extern template T Library::updateMeta<T>(const std::filesystem::path&,                  \
                                             const std::function<void(T&)>&);
CADRILLO_LIBRARY_RECORD(ProjectMeta)
CADRILLO_LIBRARY_RECORD(AlbumMeta)
CADRILLO_LIBRARY_RECORD(SongMeta)
#undef CADRILLO_LIBRARY_RECORD

}  // namespace cadrillo
