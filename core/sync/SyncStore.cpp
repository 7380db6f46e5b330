/*
 * Reads, writes, moves and removes library files by sync path, and lists the package folders with
 * their ids. A path is checked first, then located below the library root through BeneathRoot, and
 * the work is done on the place found, by Library or CoordinatedFile. Looks that answer none or
 * false swallow their errors, while reading and changing calls throw. Stamps and reads can share
 * one walk across many paths. The package search goes down by folder descriptor and keeps the ids
 * it reads in a cache that copies of a store share.
 */
#include "core/sync/SyncStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "core/library/CoordinatedFile.h"
#include "core/model/CloudPlaceholder.h"
#include "core/sync/BeneathRoot.h"
#include "core/sync/FileTimes.h"
#include "core/sync/PackageRelocation.h"
#include "core/sync/SyncPath.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

// Keyed by the package folder's path below the library root. The mutex guards the map alone; meta
// files are read without holding it.
struct SyncStore::KnownPackages {
    struct Known {
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
        struct timespec changed;
        std::optional<UUID> id;
        // Changed so shortly before it was read that a change after the read may carry
        // the same times (the file system's clock moves in ticks): it is read again.
        bool recent;

        // The change time is compared as well because a program can set the modification time
        // back; device and inode catch another file put in its place.
        bool sameFile(const struct stat& st) const {
            using FileTimes::same;
            return !recent && device == st.st_dev && inode == st.st_ino && size == st.st_size &&
                   same(modified, st.st_mtim) && same(changed, st.st_ctim);
        }
    };

    std::mutex mutex;
    std::unordered_map<std::string, Known> byPath;
};

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, std::errc error) {
    throw fs::filesystem_error(what, path, std::make_error_code(error));
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

BeneathRoot::Place safePlace(BeneathRoot::Walk& walk, std::string_view path, bool createFolders) {
    if (!SyncPath::isSafe(path))
        fail("not a usable sync path", walk.root() / std::string(path),
             std::errc::invalid_argument);
    return walk.locate(path, createFolders);
}

BeneathRoot::Place safePlace(const Library& library, std::string_view path, bool createFolders) {
    BeneathRoot::Walk walk(library.root());
    return safePlace(walk, path, createFolders);
}

// True when the folder holds nothing at all, hidden entries included; none when it
// cannot be listed.
std::optional<bool> isEmptyFolder(const fs::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    bool empty = true;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    // Saved before closedir, which may change errno. readdir gives null both at the end and on
    // failure, and only errno tells the two apart.
    const int error = errno;
    ::closedir(dir);
    if (empty && error != 0) return std::nullopt;
    return empty;
}

struct FolderEntry {
    std::string name;
    std::string sortKey;
};

// The id in the package's meta file, read again only when the file changed since.
std::optional<UUID> packageID(const Library& library, SyncStore::KnownPackages& known,
                              const std::string& relative, const fs::path& meta,
                              const struct stat& st) {
    {
        const std::lock_guard lock(known.mutex);
        if (const auto at = known.byPath.find(relative);
            at != known.byPath.end() && at->second.sameFile(st))
            return at->second.id;
    }
    // This time and the caller's stamp both date from before the read: a write that lands in
    // between gives the file a newer stamp than the one kept, and it is read again.
    const struct timespec readAt = FileTimes::now();
    std::optional<UUID> id;
    try {
        id = PackageRelocation::packageID(library.readData(meta));
    } catch (const std::exception&) {
        // Nothing is cached here, so a failed read is tried again next time. A file that was read
        // but gave no id is remembered as having none.
        return std::nullopt;
    }
    const std::lock_guard lock(known.mutex);
    known.byPath.insert_or_assign(
        relative,
        SyncStore::KnownPackages::Known{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim,
                                        id, FileTimes::isRecent(st.st_ctim, readAt)});
    return id;
}

// Appends the packages below an open folder, each before the search goes into it. folderFd stays
// the caller's to close; folderPath serves error messages and the reading of meta files, prefix
// the reported paths. Each level keeps its listing and the child's descriptor open while it
// recurses, so a deep tree holds two descriptors per level.
void collectPackages(const Library& library, SyncStore::KnownPackages& known, int folderFd,
                     const fs::path& folderPath, const std::string& prefix,
                     std::vector<SyncPackage>& out) {
    // Opening "." gives a descriptor with its own reading position, which fdopendir takes over;
    // only when that fails must it be closed by hand.
    const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        const int error = errno;
        if (listing >= 0) ::close(listing);
        fail("cannot list folder", folderPath, error);
    }
    std::vector<FolderEntry> folders;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with('.')) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        folders.push_back({std::string(name), text::nfc(name)});
        errno = 0;
    }
    const int error = errno;
    if (error != 0) {
        ::closedir(dir);
        fail("cannot list folder", folderPath, error);
    }
    // Ordered by the NFC form, so the order does not depend on how a name is stored; the reported
    // path keeps the stored spelling.
    std::sort(folders.begin(), folders.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.sortKey < b.sortKey; });

    try {
        for (const auto& folder : folders) {
            const std::string relative = prefix.empty() ? folder.name : prefix + "/" + folder.name;
            const fs::path place = folderPath / folder.name;
            // Opened from the listed folder and without following links: a folder swapped for a
            // link since the listing makes this fail, and the search throws.
            const int inner = ::openat(::dirfd(dir), folder.name.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) fail("cannot list folder", place, errno);
            try {
                if (const auto meta = PackageRelocation::metaFileName(folder.name)) {
                    struct stat st {};
                    if (::fstatat(inner, meta->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(st.st_mode)) {
                        if (const auto id = packageID(library, known, relative, place / *meta, st))
                            out.push_back({relative, *id});
                    }
                }
                collectPackages(library, known, inner, place, relative, out);
            } catch (...) {
                ::close(inner);
                throw;
            }
            ::close(inner);
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
}

}  // namespace

SyncStore::SyncStore(Library library)
    : library_(std::move(library)), knownPackages_(std::make_shared<KnownPackages>()) {}

// Exact halves go away from zero: 1 s and 500,000 ns is 1000.5 ms and gives 1001. Before 1970 the
// nanoseconds still count forward, so -1 s and 999,500,000 ns is -0.5 ms; the sum is already -1,
// and the half must not raise it to 0.
std::int64_t syncMilliseconds(const struct timespec& time) {
    // tv_nsec is always 0 to 999,999,999, also before 1970.
    std::int64_t ms = static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000;
    const long rest = time.tv_nsec % 1'000'000;
    if (time.tv_sec >= 0 ? rest >= 500'000 : rest > 500'000) ++ms;
    return ms;
}

std::optional<FileStamp> SyncStore::syncStamp(std::string_view path) const {
    BeneathRoot::Walk walk(library_.root());
    return syncStamp(path, walk);
}

std::optional<FileStamp> SyncStore::syncStamp(std::string_view path,
                                              BeneathRoot::Walk& walk) const {
    if (!SyncPath::isSafe(path)) return std::nullopt;
    try {
        const auto place = walk.locate(path, false);
        if (!place.exists()) return std::nullopt;
        return FileStamp::of(static_cast<std::int64_t>(place.status->st_size),
                             place.status->st_mtim);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> SyncStore::syncRead(std::string_view path) const {
    BeneathRoot::Walk walk(library_.root());
    return syncRead(path, walk);
}

// Unlike the stamp, this throws for an unsafe path. A regular file in a local folder is first read
// through the folder already open; any outcome but a completed read falls through to the library's
// own reading, which also serves when the library is offline or only a placeholder exists.
std::optional<std::string> SyncStore::syncRead(std::string_view path,
                                               BeneathRoot::Walk& walk) const {
    const auto place = safePlace(walk, path, false);
    if (place.folderMissing) return std::nullopt;
    if (place.isRegularFile() && !library_.offline() && walk.folderIsLocal()) {
        // Opened from the folder the look has just found, not by its whole path again; a
        // file locked by a writer, or on a file system whose reads may wait, or whatever
        // else stands in the way, is read as ever.
        auto read = CoordinatedFile::readInFolder(walk.folder(), place.name, place.path());
        if (read.outcome == CoordinatedFile::FolderRead::Outcome::read)
            return std::move(read.bytes);
    }
    if (!place.exists() && !fileOrPlaceholderExists(place.path())) return std::nullopt;
    BeneathRoot::requireFileOrNothing(place);
    return library_.readData(place.path());
}

void SyncStore::syncWrite(std::string_view bytes, std::string_view path,
                          std::optional<Date> modified) {
    const auto place = safePlace(library_, path, true);
    BeneathRoot::requireFileOrNothing(place);
    library_.writeData(bytes, place.path(), true);
    // Done after the write, which would otherwise replace the date with its own.
    if (modified) {
        using namespace std::chrono;
        const auto ns = duration_cast<nanoseconds>(modified->time_since_epoch()).count();
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        times[1].tv_nsec = static_cast<long>(ns % 1'000'000'000);
        // Division rounds towards zero, but the system takes nanoseconds from 0 to 999,999,999
        // only. A date 1 ns before 1970 splits into 0 s and -1 ns, and is carried to -1 s and
        // 999,999,999 ns.
        if (times[1].tv_nsec < 0) {
            times[1].tv_nsec += 1'000'000'000;
            --times[1].tv_sec;
        }
        ::utimensat(AT_FDCWD, place.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

CoordinatedFile::UpdateLock SyncStore::syncLockForUpdate(std::string_view path) {
    const auto place = safePlace(library_, path, true);
    BeneathRoot::requireFileOrNothing(place);
    return library_.lockForUpdate(place.path());
}

// A missing file, an unsafe path or a failed look gives false; a failed write throws.
bool SyncStore::syncFillPlaceholder(std::string_view bytes, std::string_view path) {
    const auto stamp = syncStamp(path);
    if (!stamp || stamp->size != 0) return false;
    syncWrite(bytes, path);
    return true;
}

// A file already gone is no error, and the empty folders above it are still removed; a missing
// parent folder ends the call at once.
void SyncStore::syncRemove(std::string_view path) {
    const auto place = safePlace(library_, path, false);
    if (place.folderMissing) return;
    if (place.isDirectory()) fail("a folder is in the way", place.path(), EISDIR);
    if (place.exists()) CoordinatedFile::remove(place.path());

    // Path lengths tell when the climb reaches the root. With the root /data/lib (9 characters)
    // and a file in /data/lib/a/b, the loop tries b (13) and a (11), then stops at the root.
    const std::size_t rootLength = library_.root().string().size();
    for (fs::path folder = place.folder; folder.string().size() > rootLength;
         folder = folder.parent_path()) {
        // A folder that can't be listed ends the climb quietly, as one that still holds something
        // does.
        if (isEmptyFolder(folder) != true) return;
        if (::rmdir(folder.c_str()) != 0) {
            // Something arrived in it meanwhile: it is no longer left empty.
            if (errno == ENOTEMPTY || errno == EEXIST) return;
            fail("cannot remove folder", folder, errno);
        }
    }
}

// The destination is located twice: first without creating folders, so that an occupied one is
// refused with nothing changed, then with creation once the move may go ahead.
void SyncStore::syncMove(std::string_view from, std::string_view to) {
    if (!SyncPath::isSafe(from) || !SyncPath::isSafe(to))
        fail("not a usable sync path",
             library_.root() / std::string(SyncPath::isSafe(from) ? to : from),
             std::errc::invalid_argument);
    const auto source = BeneathRoot::locate(library_.root(), from, false);
    if (BeneathRoot::locate(library_.root(), to, false).exists())
        fail("destination already exists", library_.root() / std::string(to),
             std::errc::file_exists);
    const auto destination = BeneathRoot::locate(library_.root(), to, true);
    CoordinatedFile::move(source.path(), destination.path());
}

bool SyncStore::syncHasFile(std::string_view path) const {
    if (!SyncPath::isSafe(path)) return false;
    try {
        const auto place = BeneathRoot::locate(library_.root(), path, false);
        if (place.folderMissing) return false;
        return place.exists() || fileOrPlaceholderExists(place.path());
    } catch (const fs::filesystem_error& error) {
        // Two entries answer to the path: something is there, though sync leaves it.
        return error.code() == std::errc::invalid_argument;
    } catch (const std::exception&) {
        return false;
    }
}

// The empty prefix makes the reported paths relative to the root. A folder that can't be listed
// ends the whole call, with no partial result.
std::vector<SyncPackage> SyncStore::syncPackages() const {
    const int root = ::open(library_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) fail("cannot list folder", library_.root(), errno);
    std::vector<SyncPackage> packages;
    try {
        collectPackages(library_, *knownPackages_, root, library_.root(), "", packages);
    } catch (...) {
        ::close(root);
        throw;
    }
    ::close(root);
    return packages;
}

}  // namespace cadrillo
