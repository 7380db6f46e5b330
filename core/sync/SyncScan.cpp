#include "core/sync/SyncScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/library/FileDescriptor.h"
#include "core/library/FolderWatch.h"
#include "core/library/Library.h"
#include "core/library/LocalFiles.h"
#include "core/sync/SyncHash.h"
#include "core/sync/SyncPath.h"
#include "core/sync/SyncStore.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;  // as on disk
    std::string nfcName;
    unsigned char type = DT_UNKNOWN;
    bool twin = false;
};

// Two entries whose names differ only in normalisation are both marked: sync cannot
// tell which one a path means.
void markTwins(std::vector<Entry>& entries) {
    bool anyDecomposed = false;
    for (const auto& entry : entries)
        anyDecomposed = anyDecomposed || entry.nfcName != entry.name;
    if (!anyDecomposed) return;
    std::unordered_map<std::string, int> counts;
    for (const auto& entry : entries)
        ++counts[entry.nfcName];
    for (auto& entry : entries)
        entry.twin = counts[entry.nfcName] > 1;
}

// What the listing of one folder put into the scan, so that listing it again can take
// it out first.
struct FolderRecord {
    std::string disk;  // the folder below the root as on disk; the key is its NFC form
    dev_t device = 0;
    ino_t inode = 0;
    int watch = -1;
    // It holds an empty file or a cloud-only one, whose description depends on the notes
    // as well: such a folder is listed at every scan.
    bool readsNotes = false;
    std::vector<std::string> files;    // described, readable or not
    std::vector<std::string> marks;    // put into the unreadable folders
    std::vector<std::string> folders;  // the folders below it that were entered
};

using FolderIndex = std::map<std::string, FolderRecord>;

// Where a walk keeps its folders for the next scan.
struct Keeping {
    FolderIndex& index;
    std::unordered_map<int, std::string>& watched;
    FolderWatch& watch;
    std::size_t watchLimit;
    bool watchLost = false;
};

class Walk {
  public:
    Walk(const Library& library, const SyncHashes& hashes,
         const std::map<std::string, SyncedFile>& synced,
         const std::map<std::string, SyncCloudOnly>& cloudOnly, SyncScan& out, SyncHashes& stamps,
         Keeping* keeping = nullptr)
        : library_(library),
          hashes_(hashes),
          synced_(synced),
          cloudOnly_(cloudOnly),
          out_(out),
          stamps_(stamps),
          keeping_(keeping) {}

    std::size_t listed = 0;
    // Where the paths of the files described go, when anywhere.
    std::vector<std::string>* described = nullptr;
    // Called for a folder below a listed one that is kept already: true when it is the
    // same folder, watched, so that it need not be entered.
    std::function<bool(int parentFd, const std::string& name, const std::string& path)> known;

    // Takes the descriptor of the folder.
    void folder(int fd, const std::string& relative, const std::string& disk,
                const fs::path& place) {
        FolderRecord* record = nullptr;
        if (keeping_) record = &keep(fd, relative, disk);
        ++listed;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            mark(record, relative);
            return;
        }
        std::vector<Entry> entries;
        errno = 0;
        while (const dirent* found = ::readdir(dir)) {
            const std::string_view name = found->d_name;
            if (name != "." && name != "..")
                entries.push_back({std::string(name), text::nfc(name), found->d_type, false});
            errno = 0;
        }
        // What was listed before a failure is still described.
        if (errno != 0) mark(record, relative);
        markTwins(entries);
        for (const auto& entry : entries)
            visit(::dirfd(dir), entry, relative, disk, place, record);
        ::closedir(dir);
    }

  private:
    // The folder's record (empty: a new one, or one whose listing was taken out), watched
    // before the folder is listed, so that nothing written after the listing goes unseen.
    FolderRecord& keep(int fd, const std::string& relative, const std::string& disk) {
        FolderRecord& record = keeping_->index[relative];
        record.disk = disk;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            record.device = st.st_dev;
            record.inode = st.st_ino;
        }
        if (record.watch < 0 && keeping_->watched.size() >= keeping_->watchLimit)
            keeping_->watchLost = true;
        if (record.watch < 0 && !keeping_->watchLost) {
            const FolderWatch::Added added = keeping_->watch.addOpen(fd);
            if (added.outcome == FolderWatch::Outcome::watched) {
                record.watch = added.id;
                keeping_->watched[added.id] = relative;
            } else {
                keeping_->watchLost = true;
            }
        }
        return record;
    }

    void mark(FolderRecord* record, const std::string& path) {
        out_.unreadableFolders.insert(path);
        if (record) record->marks.push_back(path);
    }

    void visit(int folderFd, const Entry& entry, const std::string& parent,
               const std::string& parentDisk, const fs::path& place, FolderRecord* record) {
        const std::string path = parent.empty() ? entry.nfcName : parent + "/" + entry.nfcName;
        if (path == SyncPath::notesFolderName) return;

        struct stat st {};
        bool haveStatus = false;
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            if (::fstatat(folderFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
            haveStatus = true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (entry.twin) {
            if (type == DT_DIR) {
                mark(record, path);
            } else {
                out_.unreadable.insert_or_assign(path, std::string(twinNameReason));
                if (described) described->push_back(path);
                if (record) record->files.push_back(path);
            }
            return;
        }
        if (type == DT_DIR) {
            if (record && known && known(folderFd, entry.name, path)) {
                record->folders.push_back(path);
                return;
            }
            // Ignored folders are entered too: their files are judged one by one.
            const int inner = ::openat(folderFd, entry.name.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                if (record) record->folders.push_back(path);
                folder(inner, path, parentDisk.empty() ? entry.name : parentDisk + "/" + entry.name,
                       place / entry.name);
            } else if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT) {
                mark(record, path);
            }
            return;
        }
        if (type != DT_REG || SyncPath::isIgnored(path)) return;
        if (!haveStatus && ::fstatat(folderFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (!S_ISREG(st.st_mode)) return;
        if (described) described->push_back(path);
        if (record) {
            record->files.push_back(path);
            record->readsNotes = record->readsNotes || st.st_size == 0 || cloudOnly_.contains(path);
        }
        file(folderFd, entry.name, path, place, st);
    }

    void file(int folderFd, const std::string& name, const std::string& path,
              const fs::path& folderPlace, const struct stat& st) {
        const auto size = static_cast<std::int64_t>(st.st_size);
        const std::int64_t modifiedMs = syncMilliseconds(st.st_mtim);

        if (const auto cloud = cloudOnly_.find(path); cloud != cloudOnly_.end()) {
            if (size == 0) {
                addEntry(path, cloud->second.size, modifiedMs, cloud->second.hash, true);
            } else {
                out_.notPlaceholders.insert(path);
                if (!hashStep(path, folderFd, name, folderPlace, size, modifiedMs))
                    out_.unreadable.insert_or_assign(path, std::string(cantBeReadReason));
            }
            return;
        }
        // No cloud drive serves this computer's folders: every file the walk finds has its
        // content here. The cases of content kept elsewhere stay for libraries that some
        // day live on such a drive.
        constexpr bool downloaded = true;
        const auto record = synced_.find(path);
        if (size == 0 && downloaded && SyncPath::kind(path) == SyncPath::audioKind &&
            record != synced_.end() && record->second.hash != emptySyncHash()) {
            out_.restoredPlaceholders.insert_or_assign(path, record->second);
            addEntry(path, 0, modifiedMs, record->second.hash, true);
        } else if (downloaded && isReadable(folderFd, name)) {
            if (auto error = hashStep(path, folderFd, name, folderPlace, size, modifiedMs); !error)
                out_.unreadable.insert_or_assign(path, error.message);
        } else if (downloaded) {
            out_.unreadable.insert_or_assign(path, std::string(cantBeReadReason));
        } else if (record != synced_.end()) {
            addEntry(path, size, modifiedMs, record->second.hash, true);
        } else {
            out_.unreadable.insert_or_assign(path, std::string(notDownloadedReason));
        }
    }

    static bool isReadable(int folderFd, const std::string& name) {
        if (::faccessat(folderFd, name.c_str(), R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        // Only a refusal counts; a check the system cannot make leaves it to the read.
        return errno != EACCES && errno != EPERM;
    }

    struct HashOutcome {
        bool ok = true;
        std::string message;
        explicit operator bool() const { return ok; }
    };

    HashOutcome hashStep(const std::string& path, int folderFd, const std::string& name,
                         const fs::path& folderPlace, std::int64_t size, std::int64_t modifiedMs) {
        if (const auto stamp = hashes_.find(path); stamp != hashes_.end() &&
                                                   stamp->second.size == size &&
                                                   stamp->second.modifiedMs == modifiedMs) {
            if (&stamps_ != &hashes_) stamps_.insert_or_assign(path, stamp->second);
            addEntry(path, size, modifiedMs, stamp->second.hash, false);
            return {};
        }
        const fs::path place = folderPlace / name;
        std::int64_t length = 0;
        std::string hash;
        try {
            if (!hashUnlocked(folderFd, name, place, length, hash)) {
                const std::string bytes = library_.readData(place);
                length = static_cast<std::int64_t>(bytes.size());
                hash = syncHash(bytes);
            }
        } catch (const std::exception& error) {
            return {false, error.what()};
        }
        stamps_.insert_or_assign(path, SyncHashStamp{length, modifiedMs, hash});
        out_.hashesChanged = true;
        addEntry(path, length, modifiedMs, std::move(hash), false);
        return {};
    }

    // Most files are not being written while the scan passes: such a file is hashed
    // here, from the folder the walk holds, under the shared lock every reader of the
    // library takes. False when a writer holds the file (or the library serves offline
    // copies): the library's read, with its deadline, then takes over. Throws the file
    // system's error.
    bool hashUnlocked(int folderFd, const std::string& name, const fs::path& place,
                      std::int64_t& length, std::string& hash) const {
        if (library_.offline()) return false;
        auto fail = [&](int error) {
            throw fs::filesystem_error("cannot read file", place,
                                       std::error_code(error, std::system_category()));
        };
        const FileDescriptor opened(
            ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!opened) fail(errno);
        const int fd = opened.get();
        struct stat st {};
        if (::fstat(fd, &st) != 0) fail(errno);
        if (!S_ISREG(st.st_mode)) fail(EINVAL);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES))
            return false;
        SyncHasher hasher;
        char buffer[65536];
        length = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(errno);
            }
            hasher.add(std::string_view(buffer, static_cast<std::size_t>(n)));
            length += n;
        }
        hash = hasher.finish();
        return true;
    }

    void addEntry(const std::string& path, std::int64_t size, std::int64_t modifiedMs,
                  std::string hash, bool absent) {
        out_.entries.insert_or_assign(
            path, SyncLocalEntry{path, size, modifiedMs, std::move(hash), absent});
    }

    const Library& library_;
    const SyncHashes& hashes_;
    const std::map<std::string, SyncedFile>& synced_;
    const std::map<std::string, SyncCloudOnly>& cloudOnly_;
    SyncScan& out_;
    // The new hash cache; the old one itself when the scan brings it up to date.
    SyncHashes& stamps_;
    Keeping* keeping_;
};

}  // namespace

SyncScan SyncScan::scan(const Library& library, const SyncHashes& hashes,
                        const std::map<std::string, SyncedFile>& synced,
                        const std::map<std::string, SyncCloudOnly>& cloudOnly) {
    SyncScan result;
    result.entries.reserve(hashes.size());
    result.hashes.reserve(hashes.size());
    const int root = ::open(library.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        result.unreadableFolders.insert("");
        return result;
    }
    Walk(library, hashes, synced, cloudOnly, result, result.hashes)
        .folder(root, "", "", library.root());
    // Every stamp kept was reused as it was: only a file gone makes the cache differ.
    result.hashesChanged = result.hashesChanged || result.hashes.size() != hashes.size();
    return result;
}

std::vector<LocalFile> SyncScan::localFiles() const {
    std::vector<LocalFile> files;
    files.reserve(entries.size());
    for (const auto& [path, entry] : entries)
        files.push_back({entry.path, entry.hash, entry.size});
    return files;
}

bool SyncScan::isUnreadable(std::string_view path) const {
    return unreadable.contains(std::string(path)) || isInUnreadableFolder(path);
}

bool SyncScan::isInUnreadableFolder(std::string_view path) const {
    for (const auto& folder : unreadableFolders) {
        if (folder.empty() || path == folder || SyncPath::isInside(path, folder)) return true;
    }
    return false;
}

// ---- Kept between scans

struct SyncScanner::State {
    std::size_t watchLimit = 0;
    std::unique_ptr<FolderWatch> watch;
    FolderIndex index;
    std::unordered_map<int, std::string> watched;
    std::optional<SyncScan> kept;
    std::set<std::string> dirty;
    std::vector<std::string> touched;
    bool whole = true;
    std::size_t listed = 0;
    bool walkedAll = false;
    std::vector<std::string> changed;
    bool lostFiles = false;

    // Whether the library folder must be walked whole: it was replaced, or its watch lost
    // track; otherwise the folders the watch heard change are marked dirty.
    bool needsWholeWalk(int root, bool haveKept);
    SyncScan walkWhole(const Library& library, int root, SyncHashes& hashes,
                       const std::map<std::string, SyncedFile>& synced,
                       const std::map<std::string, SyncCloudOnly>& cloudOnly);
};

namespace {

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isBelow(const std::string& path, const std::string& folder) {
    return folder.empty() ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// True when it was among the files here.
bool takeOutFile(SyncScan& scan, const std::string& path) {
    const bool here = scan.entries.erase(path) > 0;
    scan.unreadable.erase(path);
    scan.notPlaceholders.erase(path);
    scan.restoredPlaceholders.erase(path);
    return here;
}

// Whether the library lies on a local file system, where inotify hears of every change;
// on a network share or a file system in user space it hears only of those made through
// this computer's kernel.
bool isLocal(const fs::path& root) {
    const int fd = LocalFiles::openFolder(root);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Opens the folder below the root without following a symbolic link on the way.
int openBelow(int root, const std::string& disk) {
    int fd = ::dup(root);
    std::size_t start = 0;
    while (fd >= 0 && start < disk.size()) {
        const std::size_t slash = std::min(disk.find('/', start), disk.size());
        const std::string name = disk.substr(start, slash - start);
        const int inner =
            ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = inner;
        start = slash + 1;
    }
    return fd;
}

}  // namespace

bool SyncScanner::State::needsWholeWalk(int root, bool haveKept) {
    bool wholeWalk = whole || !haveKept || !watch;
    if (!wholeWalk) {
        const auto rootRecord = index.find("");
        struct stat st {};
        // The library folder replaced (an ancestor renamed, say) tells its watch nothing.
        wholeWalk = rootRecord == index.end() || ::fstat(root, &st) != 0 ||
                    st.st_dev != rootRecord->second.device || st.st_ino != rootRecord->second.inode;
    }
    if (!wholeWalk) {
        // What the watch heard since the last scan.
        wholeWalk = !watch->read([&](const FolderWatch::Event& event) {
            const auto found = watched.find(event.id);
            if (found == watched.end()) return;
            const std::string& folder = found->second;
            if (folder.empty() && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                whole = true;
                return;
            }
            // The notes are written after every pass.
            if (folder.empty() && event.name == SyncPath::notesFolderName) return;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                dirty.insert(parentOf(folder));
            if (event.mask & IN_IGNORED) {
                // Its parent, listed wholeWalk, walks it anew if it is still there.
                if (const auto record = index.find(folder); record != index.end())
                    record->second.watch = -1;
                watched.erase(found);
                return;
            }
            dirty.insert(folder);
        });
        wholeWalk = wholeWalk || whole;
    }
    return wholeWalk;
}

SyncScan SyncScanner::State::walkWhole(const Library& library, int root, SyncHashes& hashes,
                                       const std::map<std::string, SyncedFile>& synced,
                                       const std::map<std::string, SyncCloudOnly>& cloudOnly) {
    whole = false;
    dirty.clear();
    index.clear();
    watched.clear();
    watch = std::make_unique<FolderWatch>();
    SyncScan result;
    SyncHashes stamps;
    stamps.reserve(hashes.size());
    result.entries.reserve(hashes.size());
    Keeping keeping{index, watched, *watch, watchLimit};
    Walk walk(library, hashes, synced, cloudOnly, result, stamps, &keeping);
    walk.folder(::dup(root), "", "", library.root());
    listed = walk.listed;
    walkedAll = true;
    whole = keeping.watchLost || !watch->usable() || !isLocal(library.root());
    result.hashesChanged = result.hashesChanged || stamps.size() != hashes.size();
    if (result.hashesChanged) hashes = std::move(stamps);
    return result;
}

SyncScanner::SyncScanner(std::size_t watchLimit) : state_(std::make_unique<State>()) {
    state_->watchLimit = watchLimit;
}

SyncScanner::~SyncScanner() = default;

void SyncScanner::forget() {
    state_->whole = true;
}

std::size_t SyncScanner::foldersListed() const {
    return state_->listed;
}

bool SyncScanner::walkedAll() const {
    return state_->walkedAll;
}

const std::vector<std::string>& SyncScanner::changedPaths() const {
    return state_->changed;
}

bool SyncScanner::lostFiles() const {
    return state_->lostFiles;
}

void SyncScanner::keep(SyncScan scan, const std::vector<std::string>& touched) {
    state_->kept = std::move(scan);
    state_->touched.insert(state_->touched.end(), touched.begin(), touched.end());
}

SyncScan SyncScanner::scan(const Library& library, SyncHashes& hashes,
                           const std::map<std::string, SyncedFile>& synced,
                           const std::map<std::string, SyncCloudOnly>& cloudOnly) {
    State& s = *state_;
    s.listed = 0;
    s.walkedAll = false;
    s.changed.clear();
    s.lostFiles = false;
    std::optional<SyncScan> kept = std::exchange(s.kept, std::nullopt);
    std::vector<std::string> touched = std::exchange(s.touched, {});

    const FileDescriptor opened(::open(library.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened) {
        s.whole = true;
        s.walkedAll = true;
        SyncScan result;
        result.unreadableFolders.insert("");
        result.hashesChanged = !hashes.empty();
        hashes.clear();
        return result;
    }
    const int root = opened.get();

    if (s.needsWholeWalk(root, kept.has_value()))
        return s.walkWhole(library, root, hashes, synced, cloudOnly);

    SyncScan result = std::move(*kept);
    result.hashes.clear();
    result.hashesChanged = false;
    // The files described again, and those that were here before it.
    std::vector<std::string> wereHere;
    const auto takeOut = [&](const std::string& path) {
        s.changed.push_back(path);
        if (takeOutFile(result, path)) wereHere.push_back(path);
    };
    // Where the pass changed the scan, and the folders whose files are described from the
    // notes as well as from the disk.
    const auto dirtyNearest = [&](std::string folder) {
        while (!folder.empty() && !s.index.contains(folder))
            folder = parentOf(folder);
        s.dirty.insert(folder);
    };
    for (const std::string& path : touched) {
        takeOut(path);
        dirtyNearest(parentOf(path));
    }
    for (const auto& [path, record] : cloudOnly)
        if (std::string folder = parentOf(path); s.index.contains(folder))
            s.dirty.insert(std::move(folder));
    for (const auto& [folder, record] : s.index)
        if (record.readsNotes) s.dirty.insert(folder);

    std::vector<int> dropped;
    const auto takeOutFolder = [&](const std::string& folder) {
        auto it = s.index.find(folder);
        while (it != s.index.end() && (it->first == folder || isBelow(it->first, folder))) {
            for (const std::string& path : it->second.files) {
                takeOut(path);
                result.hashesChanged = hashes.erase(path) > 0 || result.hashesChanged;
            }
            for (const std::string& path : it->second.marks)
                result.unreadableFolders.erase(path);
            // A folder moved within the library keeps its watch under its new name.
            if (const int watch = it->second.watch; watch >= 0) {
                const auto found = s.watched.find(watch);
                if (found != s.watched.end() && found->second == it->first) {
                    s.watched.erase(found);
                    dropped.push_back(watch);
                }
            }
            it = s.index.erase(it);
        }
    };

    Keeping keeping{s.index, s.watched, *s.watch, s.watchLimit};
    Walk walk(library, hashes, synced, cloudOnly, result, hashes, &keeping);
    walk.described = &s.changed;
    walk.known = [&](int parentFd, const std::string& name, const std::string& path) {
        const auto record = s.index.find(path);
        if (record == s.index.end()) return false;
        struct stat st {};
        if (record->second.watch >= 0 &&
            ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && st.st_dev == record->second.device &&
            st.st_ino == record->second.inode)
            return true;
        // Another folder under the same name: walked as a new one.
        takeOutFolder(path);
        return false;
    };
    // Parents before what lies below them: a folder gone with its parent is not listed.
    const std::set<std::string> dirty = std::exchange(s.dirty, {});
    bool lost = false;
    for (const std::string& folder : dirty) {
        const auto found = s.index.find(folder);
        if (found == s.index.end()) continue;
        FolderRecord& record = found->second;
        const int fd = openBelow(root, record.disk);
        if (fd < 0) {
            // Gone without its parent hearing yet, or closed to us: no guessing.
            lost = true;
            break;
        }
        const std::vector<std::string> files = std::exchange(record.files, {});
        const std::vector<std::string> folders = std::exchange(record.folders, {});
        for (const std::string& path : files)
            takeOut(path);
        for (const std::string& path : std::exchange(record.marks, {}))
            result.unreadableFolders.erase(path);
        record.readsNotes = false;
        walk.folder(fd, folder, record.disk, library.root() / record.disk);
        const FolderRecord& now = s.index.at(folder);
        for (const std::string& path : files) {
            const auto entry = result.entries.find(path);
            if (entry == result.entries.end() || entry->second.absent)
                result.hashesChanged = hashes.erase(path) > 0 || result.hashesChanged;
        }
        for (const std::string& below : folders)
            if (std::find(now.folders.begin(), now.folders.end(), below) == now.folders.end())
                takeOutFolder(below);
    }
    s.listed = walk.listed;
    for (const int watch : dropped)
        if (!s.watched.contains(watch)) s.watch->remove(watch);
    if (lost || keeping.watchLost) {
        s.whole = true;
        return scan(library, hashes, synced, cloudOnly);
    }
    s.lostFiles = std::any_of(wereHere.begin(), wereHere.end(), [&](const std::string& path) {
        return !result.entries.contains(path);
    });
    return result;
}

}  // namespace cadrillo
