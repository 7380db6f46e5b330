#include "core/sync/BeneathRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/library/LocalFiles.h"
#include "core/sync/FileTimes.h"
#include "core/text/Unicode.h"

namespace cadrillo::BeneathRoot {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

std::vector<std::string_view> split(std::string_view relative, const fs::path& root) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = relative.find('/', start);
        const std::string_view part = relative.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find('\0') != std::string_view::npos)
            fail("not a usable path below the library", root / std::string(relative), EINVAL);
        parts.push_back(part);
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// The entries of one folder by their NFC form, as a listing found them. A folder whose
// change time and modification time are still those of the listing still holds these
// entries: adding, removing or renaming an entry sets both.
struct Listing {
    struct Entry {
        std::string name;  // as on disk
        bool twin = false;
    };
    struct timespec changed {};
    struct timespec modified {};
    std::unordered_map<std::string, Entry> byNFC;
    // Changed so shortly before the listing was taken that a change after it may carry
    // the same time (the file system's clock moves in ticks): a name it lacks is looked
    // for again.
    bool recent = false;
};

Listing list(int folder, const fs::path& folderPath, const struct stat& before) {
    const struct timespec listedAt = FileTimes::now();
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) fail("cannot list folder", folderPath, errno);
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        const int error = errno;
        ::close(listing);
        fail("cannot list folder", folderPath, error);
    }
    Listing out{.changed = before.st_ctim,
                .modified = before.st_mtim,
                .byNFC = {},
                .recent = FileTimes::isRecent(before.st_ctim, listedAt)};
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        auto [at, fresh] = out.byNFC.try_emplace(text::nfc(name));
        if (!fresh) at->second.twin = true;
        at->second.name = std::string(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) fail("cannot list folder", folderPath, error);
    return out;
}

// Listings of the folders lately looked into, so that the many paths of one pass that
// go through the same folders list each of them once while it does not change. Kept
// for the whole process, bounded by the names they hold.
class Listings {
  public:
    static Listings& shared() {
        static Listings listings;
        return listings;
    }

    // The entry whose NFC form is `wanted`, from the folder's listing, made anew when the
    // folder changed since.
    std::optional<Listing::Entry> find(int folder, const struct stat& st,
                                       const fs::path& folderPath, const std::string& wanted) {
        const Key key{st.st_dev, st.st_ino};
        {
            const std::lock_guard lock(mutex_);
            const auto known = listings_.find(key);
            if (known != listings_.end() && FileTimes::same(known->second.changed, st.st_ctim) &&
                FileTimes::same(known->second.modified, st.st_mtim)) {
                auto found = entryIn(known->second, wanted);
                if (found || !known->second.recent) return found;
            }
        }
        Listing fresh = list(folder, folderPath, st);
        auto found = entryIn(fresh, wanted);
        const std::lock_guard lock(mutex_);
        if (const auto old = listings_.find(key); old != listings_.end()) {
            names_ -= old->second.byNFC.size();
            listings_.erase(old);
        }
        if (names_ + fresh.byNFC.size() > maxNames) {
            listings_.clear();
            names_ = 0;
        }
        names_ += fresh.byNFC.size();
        listings_.emplace(key, std::move(fresh));
        return found;
    }

    // The folder was listed as it stands and no longer is: its next look lists it again.
    void forget(int folder) {
        struct stat st {};
        if (::fstat(folder, &st) != 0) return;
        const std::lock_guard lock(mutex_);
        if (const auto old = listings_.find(Key{st.st_dev, st.st_ino}); old != listings_.end()) {
            names_ -= old->second.byNFC.size();
            listings_.erase(old);
        }
    }

    // A folder this process made in a folder it had listed unchanged just before: the
    // listing takes the new entry and the folder's new times instead of being made anew.
    void added(int folder, const std::string& name, const struct stat& before) {
        struct stat after {};
        if (::fstat(folder, &after) != 0) return;
        const std::lock_guard lock(mutex_);
        const auto known = listings_.find(Key{before.st_dev, before.st_ino});
        if (known == listings_.end()) return;
        Listing& listing = known->second;
        if (!FileTimes::same(listing.changed, before.st_ctim) ||
            !FileTimes::same(listing.modified, before.st_mtim) || listing.byNFC.contains(name)) {
            names_ -= listing.byNFC.size();
            listings_.erase(known);
            return;
        }
        listing.byNFC.emplace(name, Listing::Entry{name, false});
        ++names_;
        listing.changed = after.st_ctim;
        listing.modified = after.st_mtim;
        listing.recent = true;
    }

  private:
    struct Key {
        dev_t device;
        ino_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<ino_t>()(k.inode) * 31 + std::hash<dev_t>()(k.device);
        }
    };

    static std::optional<Listing::Entry> entryIn(const Listing& listing,
                                                 const std::string& wanted) {
        const auto at = listing.byNFC.find(wanted);
        if (at == listing.byNFC.end()) return std::nullopt;
        return at->second;
    }

    static constexpr std::size_t maxNames = std::size_t(1) << 18;
    std::mutex mutex_;
    std::unordered_map<Key, Listing, KeyHash> listings_;
    std::size_t names_ = 0;
};

// The name on disk of the one entry whose NFC form is `wanted`, or none. `st` is the
// folder's status as it stands.
std::optional<std::string> findEntry(int folder, const struct stat& st, const std::string& wanted,
                                     const fs::path& folderPath) {
    const auto entry = Listings::shared().find(folder, st, folderPath, wanted);
    if (entry && entry->twin)
        fail("two entries have this name in different Unicode forms", folderPath / wanted, EINVAL);
    if (entry) return entry->name;
    return std::nullopt;
}

struct stat statusOf(int folder, const fs::path& folderPath) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) fail("cannot list folder", folderPath, errno);
    return st;
}

}  // namespace

Walk::Walk(fs::path root) : root_(std::move(root)) {}

Walk::~Walk() {
    keepOnly(0);
    if (rootFd_ >= 0) ::close(rootFd_);
}

void Walk::keepOnly(std::size_t count) {
    while (kept_.size() > count) {
        ::close(kept_.back().fd);
        kept_.pop_back();
    }
}

int Walk::openRoot() {
    if (rootFd_ < 0) {
        rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd_ < 0) fail("cannot open the library folder", root_, errno);
        rootDevice_ = statusOf(rootFd_, root_).st_dev;
        const int local = LocalFiles::openFolder(root_);
        rootLocal_ = local >= 0;
        if (local >= 0) ::close(local);
    }
    return rootFd_;
}

// The folder of the path's last component, open and kept, with the place as far as it goes
// (the entry itself not yet looked for); -1 when a folder is missing and not to be created.
// `relisted`: the listings were found out of date once already on this look.
int Walk::folderOf(const std::vector<std::string_view>& parts, bool createFolders, bool& relisted,
                   Place& place, struct stat& status) {
    int folder = openRoot();
    place = Place{};
    lastFolder_ = -1;
    lastFolderLocal_ = false;
    kept_.reserve(parts.size());
    const fs::path* folderPath = &root_;
    // The status of the folder at hand as it stands: every step below leaves it for the next.
    struct stat here = statusOf(folder, *folderPath);
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        const std::string wanted =
            k < kept_.size() && kept_[k].asked == parts[k] ? kept_[k].wanted : text::nfc(parts[k]);
        auto name = findEntry(folder, here, wanted, *folderPath);
        if (!name) {
            keepOnly(k);
            if (!createFolders) {
                place.folder = *folderPath;
                place.folderMissing = true;
                place.name = text::nfc(parts.back());
                return -1;
            }
            name = wanted;
            if (::mkdirat(folder, name->c_str(), 0777) == 0)
                Listings::shared().added(folder, *name, here);
            else if (errno == EEXIST)
                Listings::shared().forget(folder);
            else
                fail("cannot create folder", *folderPath / *name, errno);
        }
        if (k < kept_.size()) {
            // Still the entry of that name here, and still a folder rather than a link to one.
            const Kept& known = kept_[k];
            struct stat now {};
            if (known.wanted == wanted && known.name == *name &&
                ::fstatat(folder, name->c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(now.st_mode) && now.st_dev == known.device && now.st_ino == known.inode) {
                folder = known.fd;
                folderPath = &known.path;
                here = now;
                continue;
            }
            keepOnly(k);
        }
        const int inner =
            ::openat(folder, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0 && errno == ENOENT && !relisted) {
            // Gone since the folder was listed, within the listing's time: look again.
            Listings::shared().forget(folder);
            relisted = true;
            return folderOf(parts, createFolders, relisted, place, status);
        }
        if (inner < 0) {
            int error = errno;
            struct stat st {};
            if (error == ENOTDIR &&
                ::fstatat(folder, name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                error = ELOOP;
            fail("cannot open folder", *folderPath / *name, error);
        }
        if (::fstat(inner, &here) != 0) {
            const int error = errno;
            ::close(inner);
            fail("cannot open folder", *folderPath / *name, error);
        }
        kept_.push_back(Kept{std::string(parts[k]), wanted, *name, inner, here.st_dev, here.st_ino,
                             *folderPath / *name});
        folder = inner;
        folderPath = &kept_.back().path;
    }
    status = here;
    place.folder = *folderPath;
    lastFolder_ = folder;
    lastFolderLocal_ = rootLocal_ && status.st_dev == rootDevice_;
    return folder;
}

Place Walk::locate(const std::vector<std::string_view>& parts, bool createFolders, bool relisted) {
    Place place;
    struct stat status {};
    const int folder = folderOf(parts, createFolders, relisted, place, status);
    if (folder < 0) return place;
    const std::string wanted = text::nfc(parts.back());
    if (auto name = findEntry(folder, status, wanted, place.folder)) {
        place.name = std::move(*name);
        struct stat st {};
        if (::fstatat(folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            place.status = st;
        else if (errno == ENOENT && !relisted) {
            Listings::shared().forget(folder);
            return locate(parts, createFolders, true);
        }
    } else {
        place.name = wanted;
    }
    return place;
}

Place Walk::locate(std::string_view relative, bool createFolders) {
    return locate(split(relative, root_), createFolders, false);
}

bool Walk::createFile(std::string_view relative, std::string_view bytes) {
    const auto parts = split(relative, root_);
    Place place;
    bool relisted = false;
    struct stat before {};
    const int folder = folderOf(parts, true, relisted, place, before);
    const std::string name = text::nfc(parts.back());
    const fs::path file = place.folder / name;
    const int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) return false;
    if (fd < 0) fail("cannot write file", file, errno);
    // The folder's listing takes the new name, so that the next file made here does not
    // list it again.
    Listings::shared().added(folder, name, before);
    int error = 0;
    for (std::size_t at = 0; at < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) at += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlinkat(folder, name.c_str(), 0);
        Listings::shared().forget(folder);
        fail("cannot write file", file, error);
    }
    return true;
}

Place locate(const fs::path& root, std::string_view relative, bool createFolders) {
    return Walk(root).locate(relative, createFolders);
}

bool createFile(const fs::path& root, std::string_view relative, std::string_view bytes) {
    return Walk(root).createFile(relative, bytes);
}

void requireFileOrNothing(const Place& place) {
    if (!place.exists() || place.isRegularFile()) return;
    if (S_ISLNK(place.status->st_mode)) fail("a symbolic link is in the way", place.path(), ELOOP);
    if (S_ISDIR(place.status->st_mode)) fail("a folder is in the way", place.path(), EISDIR);
    fail("not a regular file", place.path(), EINVAL);
}

}  // namespace cadrillo::BeneathRoot
