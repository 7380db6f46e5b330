#pragma once

// Packages and backups arrive as zip files. This reads the part of the zip format they
// use (stored and deflated entries, 32-bit sizes, one disk, no encryption) into a
// folder, never writing outside it, and packs a folder into a stored zip.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/library/Library.h"
#include "core/library/LibraryImport.h"
#include "core/model/UserError.h"

namespace cadrillo::PackageArchive {

// The folder extensions of library packages: project, album, song.
inline constexpr std::array<std::string_view, 3> packageExtensions{"cwpr", "cwal", "cwso"};
// The most the files of one zip may unpack to in all (4 GiB).
inline constexpr std::uint64_t maxTotalSize = 4294967296;

// A failure of reading or importing an archive; its detail is what the user is shown.
class ArchiveError : public UserError {
  public:
    explicit ArchiveError(std::string detail) : UserError(detail), detail_(std::move(detail)) {}

    const std::string& detail() const { return detail_; }

    friend bool operator==(const ArchiveError& a, const ArchiveError& b) {
        return a.detail_ == b.detail_;
    }

  private:
    std::string detail_;
};

// The bytes an unprivileged user may still write on the disk that holds the folder.
// Throws std::filesystem::filesystem_error.
std::uint64_t freeSpace(const std::filesystem::path& folder);

// What one unzip may write. Tests lower them; the application keeps the defaults.
struct Limits {
    // The most all file entries together may unpack to.
    std::uint64_t maxTotalSize = PackageArchive::maxTotalSize;
    // The space left on the disk of a folder; an entry larger than that is not begun.
    std::function<std::uint64_t(const std::filesystem::path&)> freeSpace =
        PackageArchive::freeSpace;
};

// True when the bytes begin with a zip's local header signature.
bool isZip(std::string_view bytes);
// The same test of a file's first four bytes; false when it cannot be read.
bool isZip(const std::filesystem::path& file);

// Unpacks the zip into the folder (made when missing). Entries under "__MACOSX/" are
// left out; an entry whose name begins with "/" or has a ".." component is refused,
// and nothing is ever written through a symbolic link, so nothing lands outside the
// folder. Link entries are written as plain files holding their target's text. Every
// entry is inflated as a stream and checked against its declared size and CRC-32 as
// its bytes arrive, so a damaged entry or one that inflates to more than it declares
// stops at once. The first failure throws ArchiveError (or the file system's error)
// and ends the unzip; what was written before stays in the folder.
void unzip(const std::filesystem::path& zip, const std::filesystem::path& destination,
           const Limits& limits = {});

// Raw deflate data (no zlib or gzip wrapper) decoded to exactly the declared size;
// anything else throws ArchiveError "The zip is damaged (a file didn't unpack)."
std::string inflate(std::string_view data, std::uint64_t uncompressedSize);

// Brings a chosen item into a form the library import reads and hands that folder to
// `body`: a package folder (extension in packageExtensions, any case) is copied into a
// new temporary folder "cadrillo-import-" + UUID and that folder is given; any other
// folder is given itself; a zip is unpacked into the temporary folder. Anything else
// throws ArchiveError "“name” isn't a Cadrillo project, album, song or backup." The
// temporary folder is removed afterwards, whatever happened; failures reach the caller
// unchanged. Nothing is ever written outside the temporary folder before `body` runs.
void withImportFolder(const std::filesystem::path& item,
                      const std::function<void(const std::filesystem::path&)>& body,
                      const Limits& limits = {});

// Imports a dropped or downloaded item (a package folder, a backup folder or a zip of
// either) into the library through the folder withImportFolder gives.
LibraryImport::ImportResult importArchive(const std::filesystem::path& item, const Library& library,
                                          const Limits& limits = {});

// The folder as a stored zip: the folder itself, then its contents depth first, hidden
// items left out, each folder's entries sorted by name.
std::string zipFolder(const std::filesystem::path& folder);

}  // namespace cadrillo::PackageArchive
