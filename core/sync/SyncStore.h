#pragma once

// The library's files as the sync driver and the move-in runner reach them: by sync
// path, always below the library root. Every operation checks the path first
// (SyncPath::isSafe) and never follows a symbolic link on the way (BeneathRoot).
// A name stored in another Unicode normalisation is the file of its NFC path.
//
// Errors are std::filesystem::filesystem_error: invalid_argument for a path that may
// not be used, file_exists for an occupied destination, and the file system's own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileStamp.h"
#include "core/library/Library.h"
#include "core/model/Date.h"
#include "core/sync/BeneathRoot.h"
#include "core/sync/SyncPackage.h"

namespace cadrillo {

class SyncStore {
  public:
    explicit SyncStore(Library library);

    const Library& library() const { return library_; }

    // None for an unsafe path or when the item's attributes cannot be read. Sync compares
    // FileStamp::modifiedMilliseconds.
    std::optional<FileStamp> syncStamp(std::string_view path) const;
    // None when neither the file nor its cloud placeholder exists.
    std::optional<std::string> syncRead(std::string_view path) const;
    // The same two through a walk from the library root, for many paths in a row: the
    // folders of one look are not opened again for the next path in them.
    std::optional<FileStamp> syncStamp(std::string_view path, BeneathRoot::Walk& walk) const;
    std::optional<std::string> syncRead(std::string_view path, BeneathRoot::Walk& walk) const;
    // Creates the parent folders, writes the bytes (whatever offline copy is stale),
    // then sets the modification date when one is given (a failure there is ignored).
    void syncWrite(std::string_view bytes, std::string_view path,
                   std::optional<Date> modified = std::nullopt);
    // The file held from a check of it to the write that follows, as the library's
    // record changes hold it: an edit made here meanwhile waits, or this waits for it.
    // Creates the parent folders, as a write would.
    CoordinatedFile::UpdateLock syncLockForUpdate(std::string_view path);
    // Writes only over an existing empty file; true when it wrote.
    bool syncFillPlaceholder(std::string_view bytes, std::string_view path);
    // Removes the file, then the folders it leaves empty up to the root. A folder at
    // the path is refused: sync paths name files.
    void syncRemove(std::string_view path);
    // Refuses an occupied destination before anything is created or moved. Folders the
    // move leaves empty stay.
    void syncMove(std::string_view from, std::string_view to);
    // False for an unsafe path; never throws.
    bool syncHasFile(std::string_view path) const;

    // Every package folder of the library with its id, each before the packages inside
    // it, siblings by name. Hidden entries and links are passed over; a folder whose
    // record has no readable id is not reported but is still searched. Throws when a
    // folder cannot be listed.
    std::vector<SyncPackage> syncPackages() const;

    // Package ids read from meta files, kept while a file's stamp is unchanged.
    struct KnownPackages;

  private:
    Library library_;
    std::shared_ptr<KnownPackages> knownPackages_;
};

// Milliseconds since 1970 of a file time, halves rounded away from zero.
std::int64_t syncMilliseconds(const struct timespec& time);

}  // namespace cadrillo
