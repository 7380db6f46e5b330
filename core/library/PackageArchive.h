#pragma once

// Packages and backups arrive as zip files. This codec reads the part of the zip format
// they use (stored and deflated entries, 32-bit sizes or their ZIP64 forms, one disk,
// no encryption) into a folder, never writing outside it, and packs a folder into a stored zip. It
// knows nothing of libraries: LibraryImport brings what it unpacks into one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/model/UserError.h"

namespace cadrillo::PackageArchive {

// The folder a Mac's archiver adds to a zip for its own metadata.
inline constexpr std::string_view macOSMetadataFolderName = "__MACOSX";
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
// folder. Link entries are written as plain files holding their target's text. The
// whole central directory is checked first (names, methods, where the data lies, and
// what all entries declare against the total limit and the free space), so an archive
// refused there writes nothing. Every entry is then inflated as a stream and checked
// against its declared size and CRC-32 as its bytes arrive, so a damaged entry or one
// that inflates to more than it declares stops at once. The first failure throws
// ArchiveError (or the file system's error) and ends the unzip; entries written before
// a failure while unpacking stay in the folder.
void unzip(const std::filesystem::path& zip, const std::filesystem::path& destination,
           const Limits& limits = {});

// Raw deflate data (no zlib or gzip wrapper) decoded to exactly the declared size;
// anything else throws ArchiveError "The zip is damaged (a file didn't unpack)."
std::string inflate(std::string_view data, std::uint64_t uncompressedSize);

// The folder as a stored zip: the folder itself, then its contents depth first, hidden
// items left out, each folder's entries sorted by name.
std::string zipFolder(const std::filesystem::path& folder);

}  // namespace cadrillo::PackageArchive
