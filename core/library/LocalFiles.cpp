#include "core/library/LocalFiles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace cadrillo::LocalFiles {

namespace fs = std::filesystem;

namespace {

// A field of a mountinfo line with its octal escapes ("\040" for a space) undone.
std::string unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digit = [&](std::size_t k) {
                return field[i + k] >= '0' && field[i + k] <= '7';
            };
            if (digit(1) && digit(2) && digit(3)) {
                out.push_back(static_cast<char>((field[i + 1] - '0') * 64 +
                                                (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The mounts of this process. No descriptor of a mount is kept: one held on its root
// would keep a stick or card from being unmounted while the program runs.
struct Table {
    struct Root {
        std::string point;
        bool local = false;
    };
    // Longest mount points first; of two mounts on one point only the later, which hides
    // the earlier.
    std::vector<Root> roots;

    const Root* rootOf(std::string_view path) const {
        for (const auto& root : roots) {
            const std::string_view point = root.point;
            if (!path.starts_with(point)) continue;
            if (point == "/" || path.size() == point.size() || path[point.size()] == '/')
                return &root;
        }
        return nullptr;
    }
};

std::string readWhole(int fd) {
    std::string text;
    if (::lseek(fd, 0, SEEK_SET) != 0) return text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return text;
        }
    }
}

std::shared_ptr<const Table> tableOf(std::string_view mountInfo) {
    auto table = std::make_shared<Table>();
    std::vector<Mount> mounts = parseMountInfo(mountInfo);
    // A later mount on the same point hides the earlier one.
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) {
        const bool seen = std::any_of(table->roots.begin(), table->roots.end(),
                                      [&](const Table::Root& r) { return r.point == it->point; });
        if (seen || !it->point.starts_with('/')) continue;
        table->roots.push_back({it->point, isLocalType(it->type)});
    }
    std::stable_sort(
        table->roots.begin(), table->roots.end(),
        [](const Table::Root& a, const Table::Root& b) { return a.point.size() > b.point.size(); });
    return table;
}

// The mount table, read again when the system says it changed; looked at no more often
// than every few milliseconds, so that a busy reader does not ask on every file.
class Mounts {
  public:
    using Clock = std::chrono::steady_clock;

    static Mounts& shared() {
        // Never destroyed: readers on other threads may still use it as the process ends.
        static Mounts* mounts = new Mounts();
        return *mounts;
    }

    std::shared_ptr<const Table> table() {
        const auto now = Clock::now().time_since_epoch().count();
        if (now >= nextCheck_.load(std::memory_order_relaxed)) {
            std::lock_guard lock(mutex_);
            if (now >= nextCheck_.load(std::memory_order_relaxed)) {
                refreshIfChanged();
                const auto interval =
                    std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(20))
                        .count();
                nextCheck_.store(now + interval, std::memory_order_relaxed);
            }
        }
        return table_.load(std::memory_order_acquire);
    }

    bool openat2Works() const { return openat2Works_.load(std::memory_order_relaxed); }
    void openat2Missing() { openat2Works_.store(false, std::memory_order_relaxed); }

  private:
    Mounts() : watch_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
        table_.store(watch_ >= 0 ? tableOf(readWhole(watch_)) : std::make_shared<Table>());
    }

    void refreshIfChanged() {
        if (watch_ < 0) return;
        struct pollfd p {
            watch_, POLLPRI, 0
        };
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)))
            table_.store(tableOf(readWhole(watch_)), std::memory_order_release);
    }

    int watch_;
    std::mutex mutex_;
    std::atomic<Clock::rep> nextCheck_{0};
    std::atomic<std::shared_ptr<const Table>> table_;
    std::atomic<bool> openat2Works_{true};
};

}  // namespace

bool isLocalType(std::string_view type) {
    static constexpr std::array<std::string_view, 26> local{
        "ext2",    "ext3",     "ext4",  "xfs",      "btrfs",   "tmpfs", "ramfs", "overlay", "f2fs",
        "jfs",     "reiserfs", "zfs",   "bcachefs", "vfat",    "msdos", "exfat", "ntfs3",   "hfs",
        "hfsplus", "nilfs2",   "erofs", "squashfs", "iso9660", "udf",   "minix", "ufs"};
    return std::find(local.begin(), local.end(), type) != local.end();
}

std::vector<Mount> parseMountInfo(std::string_view text) {
    std::vector<Mount> mounts;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::vector<std::string_view> f = fields(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        // id, parent, major:minor, root, mount point, options, optional fields, "-",
        // type, source, super options.
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        if (f.size() < 7 || dash - f.begin() < 6 || f.end() - dash < 2) continue;
        const std::string_view numbers = f[2];
        const std::size_t colon = numbers.find(':');
        if (colon == std::string_view::npos) continue;
        unsigned major = 0, minor = 0;
        try {
            major = static_cast<unsigned>(std::stoul(std::string(numbers.substr(0, colon))));
            minor = static_cast<unsigned>(std::stoul(std::string(numbers.substr(colon + 1))));
        } catch (const std::exception&) {
            continue;
        }
        mounts.push_back(Mount{unescaped(f[4]), std::string(*(dash + 1)), makedev(major, minor)});
    }
    return mounts;
}

namespace {

long openat2Call(int folder, const char* relative, std::uint64_t flags, std::uint64_t resolve) {
    struct open_how how {};
    how.flags = flags;
    how.resolve = resolve;
    return ::syscall(SYS_openat2, folder, relative, &how, sizeof how);
}

// Opens the path with the flags when it leads there without leaving local file systems.
int openLocal(Mounts& mounts, const Table& table, const std::string& path, std::uint64_t flags);

// The root of a local mount, opened for the moment by way of the local mounts that hold its
// mount point, so that the walk there never waits on another kind of file system.
int openRoot(Mounts& mounts, const Table& table, const Table::Root& root) {
    constexpr std::uint64_t folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (root.point == "/") {
        const int fd = ::open("/", static_cast<int>(folderFlags));
        return fd >= 0 ? fd : notLocal;
    }
    const fs::path point(root.point);
    const int parent = openLocal(mounts, table, point.parent_path().native(), folderFlags);
    if (parent < 0) return notLocal;
    int fd;
    do {
        fd = ::openat(parent, point.filename().c_str(), static_cast<int>(folderFlags | O_NOFOLLOW));
    } while (fd < 0 && errno == EINTR);
    ::close(parent);
    return fd >= 0 ? fd : notLocal;
}

int openLocal(Mounts& mounts, const Table& table, const std::string& path, std::uint64_t flags) {
    const Table::Root* root = table.rootOf(path);
    if (!root || !root->local) return notLocal;
    const int rootFD = openRoot(mounts, table, *root);
    if (rootFD < 0) return notLocal;
    std::string_view rest = std::string_view(path).substr(root->point.size());
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    const std::string relative = rest.empty() ? std::string(".") : std::string(rest);
    for (;;) {
        // Crossing into another mount (a link to a network share, a mount made since the
        // table was read) is refused, so the open never leaves the local file system.
        const long fd =
            openat2Call(rootFD, relative.c_str(), flags, RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS);
        const int error = errno;
        if (fd >= 0 || error != EINTR) ::close(rootFD);
        if (fd >= 0) return static_cast<int>(fd);
        if (error == EINTR) continue;
        if (error == EXDEV) return notLocal;
        if (error == ENOSYS || error == E2BIG || error == EPERM) {
            // A system without openat2 (or a filter that refuses it): no fast opens.
            if (error != EPERM) mounts.openat2Missing();
            return notLocal;
        }
        errno = error;
        return -1;
    }
}

int openLocal(const fs::path& file, std::uint64_t flags) {
    const std::string& path = file.native();
    if (!path.starts_with('/')) return notLocal;
    Mounts& mounts = Mounts::shared();
    if (!mounts.openat2Works()) return notLocal;
    const std::shared_ptr<const Table> table = mounts.table();
    return openLocal(mounts, *table, path, flags);
}

}  // namespace

int openForReading(const fs::path& file) {
    return openLocal(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int openFolder(const fs::path& folder) {
    return openLocal(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int openInFolder(int folder, const char* name) {
    for (;;) {
        // The name stays one entry of the folder, on the folder's own file system.
        const long fd =
            openat2Call(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC,
                        RESOLVE_BENEATH | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != EINTR) return -1;
    }
}

}  // namespace cadrillo::LocalFiles
