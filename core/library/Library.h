#pragma once

// The library store: the library folder, its optional offline copies and the deadline of
// its reads. Every read and write of a file inside the library goes through readData and
// writeData. The areas that keep files in the library are companions constructed with
// the Library (SongTakes, SongParts, Inbox, TextHistory, LibraryLoad, …); the names of
// its folders and files are in LibraryLayout. A value: copies share the offline copies.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/library/CoordinatedFile.h"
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
    // not be read in time and nothing could be served in its place,
    // CoordinatedFile::TooLarge when it holds more than `maxSize` bytes, or the file
    // system's error (anything but a regular file is refused). Every read has the
    // library's deadline.
    std::string readData(const std::filesystem::path& file,
                         std::optional<std::uint64_t> maxSize = std::nullopt) const;
    // As readData, except that the offline copy of a fresh read is not stored now: it waits
    // in the offline copies until storeWaitingCopies, so that a read many files wait for
    // is not held up by writing their copies.
    std::string readDataCopyingLater(const std::filesystem::path& file,
                                     std::optional<std::uint64_t> maxSize = std::nullopt) const;
    // Stores the copies that reads of this library left waiting (OfflineCopies::storeWaiting).
    // Nothing to do without offline copies. Never throws.
    void storeWaitingCopies() const noexcept;

    // Replaces the file's contents. Without `force`, a file whose offline copy was
    // served in place of it is refused with LibraryError outOfDate and left as it is.
    void writeData(std::string_view bytes, const std::filesystem::path& file, bool force = false);

    // The text of a file in a folder; none when neither the file nor its cloud
    // placeholder exists. UTF-16 with a byte-order mark (either order) is read as
    // such, anything else as UTF-8; bytes that do not decode throw LibraryError
    // unreadableText.
    std::optional<std::string> readText(std::string_view name,
                                        const std::filesystem::path& folder) const;
    // The same for a file the caller has just found in its folder's listing, under the
    // stored name `name`, without looking for it again.
    std::string readListedText(const std::filesystem::path& file, std::string_view name) const;
    // The text of bytes read from the file `name` as readText decodes them.
    static std::string decodedText(std::string bytes, std::string_view name);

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

    // ---- Changing a file from its read to its replacement ----

    // Holds the file against every other change (in this or another program) until the
    // returned lock goes: another change of the file waits and then reads this one's
    // result. The changes of records, take lists and texts read and write under it.
    // Throws LibraryError busy when the file stays locked past the read deadline.
    CoordinatedFile::UpdateLock lockForUpdate(const std::filesystem::path& file) const;

    // ---- Package records ("project.json", "album.json", "song.json") ----

    // A record larger than this is not parsed: it reads as damaged.
    static constexpr std::uint64_t maxRecordSize = 16 * 1024 * 1024;
    // Nor one of more JSON values than this, however small they are.
    static constexpr std::size_t maxRecordValues = 1'000'000;

    // The folder's record. Read failures (a missing file included) are thrown; bytes
    // that do not decode, or more of them than a record may hold, give the folder's
    // default record marked damaged, with the stable id of its identity path and the
    // folder's name without its extension as title. Nothing is written.
    template <PackageMeta T>
    LoadedMeta<T> readMeta(const std::filesystem::path& folder) const;
    // The folder's record from bytes just read from it, as readMeta gives it.
    template <PackageMeta T>
    LoadedMeta<T> decodeMeta(std::string_view bytes, const std::filesystem::path& folder) const;
    // As decodeMeta, with only the song's fields an outline of the library shows
    // (SongMeta::outlineFromJSON): damaged where decodeMeta gives damaged.
    LoadedMeta<SongMeta> decodeSongOutline(std::string_view bytes,
                                           const std::filesystem::path& folder) const;

    // Writes the record into the folder, holding it from the look at the stored bytes to
    // the replacement. Stored bytes that do not decode are first kept beside it as
    // "<record>.damaged" (or the first free "<record>.damaged N"); when the stored file
    // cannot be read, or keeping its bytes fails, nothing is written.
    template <PackageMeta T>
    void writeMeta(const T& meta, const std::filesystem::path& folder);

    // Reads the record afresh (defaults when damaged), applies the change and writes it
    // back, holding the record locked from the read to the write (lockForUpdate), so
    // changes made at the same time elsewhere are never lost; returns the record as
    // written. A song record keeps the form it was stored in wherever the change did not
    // reach (keepStoredForm): a change of one part leaves the bytes of the others.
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
    template <PackageMeta T>
    LoadedMeta<T> damagedMeta(const std::filesystem::path& folder) const;
    std::string readWithOfflineCopies(const std::filesystem::path& file, OfflineCopies& offline,
                                      std::optional<std::uint64_t> maxSize, bool copyLater) const;
    std::string readWithDeadline(const std::filesystem::path& file,
                                 std::optional<std::uint64_t> maxSize) const;

    std::filesystem::path root_;
    std::shared_ptr<OfflineCopies> offline_;
    std::chrono::nanoseconds readTimeout_;
};

#define CADRILLO_LIBRARY_RECORD(T)                                                            \
    extern template LoadedMeta<T> Library::readMeta<T>(const std::filesystem::path&) const;   \
    extern template LoadedMeta<T> Library::decodeMeta<T>(std::string_view,                    \
                                                         const std::filesystem::path&) const; \
    extern template void Library::writeMeta<T>(const T&, const std::filesystem::path&);       \
    extern template T Library::updateMeta<T>(const std::filesystem::path&,                    \
                                             const std::function<void(T&)>&);
CADRILLO_LIBRARY_RECORD(ProjectMeta)
CADRILLO_LIBRARY_RECORD(AlbumMeta)
CADRILLO_LIBRARY_RECORD(SongMeta)
#undef CADRILLO_LIBRARY_RECORD

}  // namespace cadrillo
