#include "core/sync/SyncScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "core/library/Library.h"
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

class Walk {
  public:
    Walk(const Library& library, const SyncHashes& hashes,
         const std::map<std::string, SyncedFile>& synced,
         const std::map<std::string, SyncCloudOnly>& cloudOnly, SyncScan& out)
        : library_(library), hashes_(hashes), synced_(synced), cloudOnly_(cloudOnly), out_(out) {}

    // Takes the descriptor of the folder.
    void folder(int fd, const std::string& relative, const fs::path& place) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            out_.unreadableFolders.insert(relative);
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
        if (errno != 0) out_.unreadableFolders.insert(relative);
        markTwins(entries);
        for (const auto& entry : entries)
            visit(::dirfd(dir), entry, relative, place);
        ::closedir(dir);
    }

  private:
    void visit(int folderFd, const Entry& entry, const std::string& parent, const fs::path& place) {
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
            if (type == DT_DIR)
                out_.unreadableFolders.insert(path);
            else
                out_.unreadable.insert_or_assign(path, std::string(twinNameReason));
            return;
        }
        if (type == DT_DIR) {
            // Ignored folders are entered too: their files are judged one by one.
            const int inner = ::openat(folderFd, entry.name.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0)
                folder(inner, path, place / entry.name);
            else if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT)
                out_.unreadableFolders.insert(path);
            return;
        }
        if (type != DT_REG || SyncPath::isIgnored(path)) return;
        if (!haveStatus && ::fstatat(folderFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (!S_ISREG(st.st_mode)) return;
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
            out_.hashes.insert_or_assign(path, stamp->second);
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
        out_.hashes.insert_or_assign(path, SyncHashStamp{length, modifiedMs, hash});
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
        const int fd =
            ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) fail(errno);
        struct FileCloser {
            int fd;
            ~FileCloser() { ::close(fd); }
        } closer{fd};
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
    Walk(library, hashes, synced, cloudOnly, result).folder(root, "", library.root());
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

}  // namespace cadrillo
