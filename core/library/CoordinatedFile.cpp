#include "core/library/CoordinatedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/library/FileDescriptor.h"
#include "core/library/FileFacts.h"
#include "core/library/LocalFiles.h"
#include "core/model/UUID.h"

namespace cadrillo::CoordinatedFile {

namespace fs = std::filesystem;

namespace {

std::error_code errorCode(int error) {
    return {error, std::system_category()};
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, errorCode(error));
}

[[noreturn]] void fail(const char* what, const fs::path& a, const fs::path& b, int error) {
    throw fs::filesystem_error(what, a, b, errorCode(error));
}

int openRetrying(const fs::path& path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

bool sameFile(int fd, const fs::path& path) {
    struct stat byFd {
    }, byPath{};
    if (::fstat(fd, &byFd) != 0 || ::stat(path.c_str(), &byPath) != 0) return false;
    return byFd.st_dev == byPath.st_dev && byFd.st_ino == byPath.st_ino;
}

// Opens a regular file for reading without ever waiting in open.
FileDescriptor openRegular(const fs::path& file) {
    FileDescriptor fd(openRegularFile(file));
    if (!fd) fail("cannot read file", file, errno);
    return fd;
}

// ---- Update locks held by this thread ----

using Clock = std::chrono::steady_clock;

// Tries the lock at once, then again with short pauses until the deadline: a lock wait
// that blocks cannot be given a deadline. False when the deadline passed first; file
// systems without locks count as locked.
template <class TryLock>
bool lockBy(Clock::time_point deadline, TryLock&& tryLock) {
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        const int error = tryLock();
        if (error == 0 || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL ||
            error == EBADF)
            return true;
        if (error != EAGAIN && error != EACCES && error != EWOULDBLOCK && error != EINTR)
            throw fs::filesystem_error("cannot lock file", errorCode(error));
        const auto now = Clock::now();
        if (now >= deadline) return false;
        if (error != EINTR) {
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(8));
        }
    }
}

// Locks the whole file through the open file description, so threads of this process
// exclude each other as other processes do, and closing another descriptor of the same
// file does not drop the lock. Another program may hold its lock for ever: past the
// deadline TimedOut is thrown. File systems without locks count as locked.
void lockWhole(int fd, short type, Clock::time_point deadline) {
    const bool locked = lockBy(deadline, [&] {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
    });
    if (!locked) throw TimedOut();
}

int tryLockFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

int tryLockFolder(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> identityOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::string holdKey(const fs::path& file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

}  // namespace

// One file held by this thread: the file's own lock once it exists, its folder's lock
// while it did not (or could not be opened for writing).
struct UpdateLock::Hold {
    std::string key;
    fs::path file;
    FileDescriptor locked;  // the file, exclusively locked
    FileDescriptor folder;  // the folder, exclusively locked, when the file was not there
    int users = 1;
};

namespace {

thread_local std::vector<std::unique_ptr<UpdateLock::Hold>> heldByThisThread;

// The hold of this thread for the file, by its name or, when named otherwise, by the
// file it names.
UpdateLock::Hold* heldHere(const fs::path& file) {
    if (heldByThisThread.empty()) return nullptr;
    const std::string key = holdKey(file);
    for (const auto& hold : heldByThisThread)
        if (hold->key == key) return hold.get();
    const auto identity = identityOf(file);
    if (!identity) return nullptr;
    for (const auto& hold : heldByThisThread)
        if (hold->locked && identityOf(hold->locked.get()) == identity) return hold.get();
    return nullptr;
}

// Opens the file and waits for a shared lock on it. A writer replaces the file by
// renaming, so once the lock is held the descriptor may name a file that is no longer
// at the path; then the path is opened again, so a reader sees the newest contents.
// A file this thread holds for updating is read under that hold.
FileDescriptor openForReading(const fs::path& file, bool heldByCaller, Clock::time_point deadline) {
    for (int attempt = 0;; ++attempt) {
        FileDescriptor fd = openRegular(file);
        if (heldByCaller) return fd;
        lockWhole(fd.get(), F_RDLCK, deadline);
        // The file that was locked is complete in any case; after a few replacements
        // in a row it is read as it is.
        if (attempt >= 8 || sameFile(fd.get(), file)) return fd;
    }
}

// The whole file, or TooLarge when it holds more than `maxSize` bytes.
std::string readLimited(int fd, const fs::path& file, std::optional<std::uint64_t> maxSize) {
    if (!maxSize) return readAll(fd, file);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > *maxSize)
        throw TooLarge();
    // A file that grows while it is read is stopped one byte past the limit.
    std::string bytes = readAll(fd, file, *maxSize + 1);
    if (bytes.size() > *maxSize) throw TooLarge();
    return bytes;
}

void writeAll(int fd, std::string_view bytes, const fs::path& file) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write file", file, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// An exclusive lock on the file at the path while it is replaced, when there is one
// that this process may open for writing. A new file, or one this process may not
// open, is replaced without it: the rename alone keeps readers from a partial file.
FileDescriptor lockForReplacing(const fs::path& file, Clock::time_point deadline) {
    for (int attempt = 0;; ++attempt) {
        FileDescriptor fd(openRetrying(file, O_WRONLY | O_NONBLOCK));
        if (!fd) return {};
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
        lockWhole(fd.get(), F_WRLCK, deadline);
        if (attempt >= 8 || sameFile(fd.get(), file)) return fd;
    }
}

void syncFolder(const fs::path& folder) {
    FileDescriptor fd(openRetrying(folder, O_RDONLY | O_DIRECTORY));
    if (!fd) fail("cannot sync folder", folder, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS)
        fail("cannot sync folder", folder, errno);
}

fs::path folderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// ---- Temporary files ----

constexpr std::string_view temporaryExtension = ".tmp";
constexpr std::size_t uuidTextLength = 36;

fs::path temporaryFileFor(const fs::path& file) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a chained "+".
    std::string name = ".";
    name += file.filename().string();
    name += ".";
    name += UUID::random().text();
    name += temporaryExtension;
    return folderOf(file) / name;
}

// Removes what writers killed part-way left in the folder: regular files of the
// temporary pattern that were last written long enough ago that no writer still works
// on them. Nothing else is touched, and a failure here never fails the write.
void removeStaleTemporaryFiles(const fs::path& folder) {
    FileDescriptor dir(openRetrying(folder, O_RDONLY | O_DIRECTORY));
    if (!dir) return;
    DIR* listing = ::fdopendir(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
    if (!listing) return;
    const auto now = std::chrono::system_clock::now();
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!isTemporaryFileName(name)) continue;
        struct stat st {};
        if (::fstatat(dir.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) +
                std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        if (now - modified > staleTemporaryAge) stale.emplace_back(name);
    }
    ::closedir(listing);
    for (const auto& name : stale)
        ::unlinkat(dir.get(), name.c_str(), 0);
}

// ---- Reads with a deadline ----

// One read handed to a worker. Its phase moves forward only: queued, waiting (for the
// file to open and the lock to be granted), granted (reading), done. The caller sets
// timedOut at its deadline only while the phase is before granted; the worker checks
// it under the same mutex before reading, so the two outcomes exclude each other.
struct ReadJob {
    enum class Phase { queued, waiting, granted, done };

    ReadJob(fs::path f, bool held, std::optional<std::uint64_t> limit)
        : file(std::move(f)), heldByCaller(held), maxSize(limit) {}

    const fs::path file;
    // The caller holds the file for updating: no lock is taken for it.
    const bool heldByCaller;
    const std::optional<std::uint64_t> maxSize;
    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::queued;
    bool timedOut = false;
    std::string bytes;
    std::exception_ptr error;
};

// A fixed number of worker threads that live as long as the process. A read that
// outlives its deadline keeps its worker until its open or lock returns; the number
// of such reads is bounded by the pool's size.
class ReadPool {
  public:
    static ReadPool& shared() {
        // Never destroyed: workers may still be blocked in a read when the process ends.
        static ReadPool* pool = new ReadPool();
        return *pool;
    }

    void submit(std::shared_ptr<ReadJob> job) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        if (static_cast<int>(queue_.size()) > idle_ && workers_ < maxReadWorkers) {
            ++workers_;
            std::thread([this] { run(); }).detach();
        }
        ready_.notify_one();
    }

    // Takes a job out of the queue when no worker has picked it up yet.
    void withdraw(const std::shared_ptr<ReadJob>& job) {
        std::lock_guard lock(mutex_);
        auto it = std::find(queue_.begin(), queue_.end(), job);
        if (it != queue_.end()) queue_.erase(it);
    }

  private:
    void run() {
        pthread_setname_np(pthread_self(), "CoordFile.read");
        for (;;) {
            std::shared_ptr<ReadJob> job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                ready_.wait(lock, [this] { return !queue_.empty(); });
                --idle_;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            perform(*job);
        }
    }

    static void perform(ReadJob& job) {
        {
            std::lock_guard lock(job.mutex);
            if (job.timedOut) return;
            job.phase = ReadJob::Phase::waiting;
        }
        std::string bytes;
        std::exception_ptr error;
        try {
            FileDescriptor fd =
                openForReading(job.file, job.heldByCaller, Clock::now() + lockWaitLimit);
            {
                std::lock_guard lock(job.mutex);
                if (job.timedOut) return;  // abandoned: the caller has gone on
                job.phase = ReadJob::Phase::granted;
            }
            bytes = readLimited(fd.get(), job.file, job.maxSize);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(job.mutex);
        if (job.timedOut) return;
        job.bytes = std::move(bytes);
        job.error = error;
        job.phase = ReadJob::Phase::done;
        job.changed.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<ReadJob>> queue_;
    int workers_ = 0;
    int idle_ = 0;
};

// The whole open file, whose size was just read; TooLarge past the limit. `toSize`
// stops at that size, for a caller that keeps the size and time it read with the bytes
// and so sees a file that grew meanwhile by its newer time.
std::string readSized(int fd, const fs::path& file, std::uint64_t size,
                      std::optional<std::uint64_t> maxSize, bool toSize = false) {
    if (maxSize && size > *maxSize) throw TooLarge();
    const std::uint64_t limit = maxSize ? *maxSize + 1 : UINT64_MAX;
    std::string bytes;
    // One byte more than the file holds, so that the end shows in the first read.
    bytes.resize(static_cast<std::size_t>(std::min(size + (toSize ? 0 : 1), limit)));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            fail("cannot read file", file, errno);
        }
    }
    bytes.resize(filled);
    // A file that grew since its size was read: the rest, within the limit.
    if (!toSize && filled > size && filled < limit) bytes += readAll(fd, file, limit - filled);
    if (maxSize && bytes.size() > *maxSize) throw TooLarge();
    return bytes;
}

// The file just opened, read when that needs no waiting. None when its lock is held
// elsewhere; `replaced` when it was replaced (or removed) between the open and the lock,
// so that the path names a newer file.
struct OpenedRead {
    std::optional<std::string> bytes;
    bool replaced = false;
};

OpenedRead readOpened(int fd, const fs::path& file, bool heldByCaller, struct stat& st,
                      std::optional<std::uint64_t> maxSize, bool toSize = false) {
    if (!heldByCaller) {
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int error = errno;
            if (error == EAGAIN || error == EACCES || error == EINTR) return {};
            // File systems without locks count as locked.
            if (error != ENOLCK && error != EOPNOTSUPP && error != EINVAL)
                fail("cannot lock file", file, error);
        }
    }
    if (::fstat(fd, &st) != 0) fail("cannot read file", file, errno);
    if (!S_ISREG(st.st_mode))
        fail("cannot read file", file, S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP);
    if (!heldByCaller && st.st_nlink == 0) return {std::nullopt, true};
    return {readSized(fd, file, static_cast<std::uint64_t>(st.st_size), maxSize, toSize), false};
}

// The read that the caller makes itself, without a worker: only of a file on a local file
// system whose shared lock is had at once (or that this thread holds for updating), so it
// cannot wait. None when it would wait: on a lock, on a remote or user-space file system,
// or on an open that a lease holder keeps waiting; such a read goes to the workers with
// its deadline.
std::optional<std::string> readAtOnce(const fs::path& file, bool heldByCaller,
                                      std::optional<std::uint64_t> maxSize) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int opened = LocalFiles::openForReading(file);
        if (opened == LocalFiles::notLocal) return std::nullopt;
        if (opened < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
            fail("cannot read file", file, errno);
        }
        FileDescriptor fd(opened);
        struct stat st {};
        OpenedRead read = readOpened(fd.get(), file, heldByCaller, st, maxSize);
        if (!read.replaced) return std::move(read.bytes);
    }
    return std::nullopt;
}

std::string readWithDeadline(const fs::path& file, Timeout timeout, bool heldByCaller,
                             std::optional<std::uint64_t> maxSize) {
    if (auto bytes = readAtOnce(file, heldByCaller, maxSize)) return std::move(*bytes);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto job = std::make_shared<ReadJob>(file, heldByCaller, maxSize);
    ReadPool::shared().submit(job);
    std::unique_lock lock(job->mutex);
    const bool done =
        job->changed.wait_until(lock, deadline, [&] { return job->phase == ReadJob::Phase::done; });
    if (!done) {
        if (job->phase == ReadJob::Phase::granted) {
            // Access came in time; only the reading itself is left.
            job->changed.wait(lock, [&] { return job->phase == ReadJob::Phase::done; });
        } else {
            job->timedOut = true;
            lock.unlock();
            ReadPool::shared().withdraw(job);
            throw TimedOut();
        }
    }
    if (job->error) std::rethrow_exception(job->error);
    return std::move(job->bytes);
}

// ---- Copies ----

void copyFileContents(int from, int to, const fs::path& source, const fs::path& destination) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot copy", source, destination, errno);
        }
        writeAll(to, std::string_view(buffer, static_cast<std::size_t>(n)), destination);
    }
}

// Copies one item, creating the destination exclusively; `created` is set as soon as
// the destination exists, so a failure can take away what was made.
void copyItem(const fs::path& source, const fs::path& destination, bool sync, bool& created) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) fail("cannot copy", source, destination, errno);
    if (S_ISREG(st.st_mode)) {
        FileDescriptor from =
            openForReading(source, heldHere(source) != nullptr, Clock::now() + lockWaitLimit);
        FileDescriptor to(
            openRetrying(destination, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777));
        if (!to) fail("cannot copy", source, destination, errno);
        created = true;
        copyFileContents(from.get(), to.get(), source, destination);
        if (sync && ::fsync(to.get()) != 0) fail("cannot copy", source, destination, errno);
        if (const int error = to.close()) fail("cannot copy", source, destination, error);
    } else if (S_ISDIR(st.st_mode)) {
        if (::mkdir(destination.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
            fail("cannot copy", source, destination, errno);
        created = true;
        std::error_code ec;
        std::vector<fs::path> names;
        for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename());
        if (ec) fail("cannot copy", source, destination, ec.value());
        for (const auto& name : names) {
            bool inner = false;
            copyItem(source / name, destination / name, sync, inner);
        }
        ::chmod(destination.c_str(), st.st_mode & 07777);
    } else if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(source, ec);
        if (ec) fail("cannot copy", source, destination, ec.value());
        if (::symlink(target.c_str(), destination.c_str()) != 0)
            fail("cannot copy", source, destination, errno);
        created = true;
    } else {
        fail("cannot copy", source, destination, ENOTSUP);
    }
}

void copyWhole(const fs::path& source, const fs::path& destination, bool sync) {
    bool created = false;
    try {
        copyItem(source, destination, sync, created);
    } catch (...) {
        if (created) {
            std::error_code ec;
            fs::remove_all(destination, ec);
        }
        throw;
    }
}

}  // namespace

std::string read(const fs::path& file, std::optional<Timeout> timeout,
                 std::optional<std::uint64_t> maxSize) {
    const bool held = heldHere(file) != nullptr;
    if (timeout) return readWithDeadline(file, *timeout, held, maxSize);
    FileDescriptor fd = openForReading(file, held, Clock::now() + lockWaitLimit);
    return readLimited(fd.get(), file, maxSize);
}

FolderRead readInFolder(int folder, const std::string& name, const fs::path& file,
                        std::optional<std::uint64_t> maxSize) {
    FolderRead out;
    const bool held = heldHere(file) != nullptr;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int opened = LocalFiles::openInFolder(folder, name.c_str());
        if (opened < 0) {
            if (errno == ENOENT) out.outcome = FolderRead::Outcome::missing;
            return out;
        }
        FileDescriptor fd(opened);
        struct stat st {};
        try {
            OpenedRead read = readOpened(fd.get(), file, held, st, maxSize, true);
            if (read.replaced) continue;
            // Kept out by a lock: the facts as they stand.
            if (!read.bytes) {
                if (::fstat(fd.get(), &st) == 0) out.facts = st;
                return out;
            }
            out.facts = st;
            out.bytes = std::move(*read.bytes);
            out.outcome = FolderRead::Outcome::read;
            return out;
        } catch (const std::system_error&) {
            // Not a regular file, or a failing read: the usual read says why.
            return out;
        }
    }
    return out;
}

std::string readAsItStands(const fs::path& file, Timeout timeout,
                           std::optional<std::uint64_t> maxSize) {
    return readWithDeadline(file, timeout, true, maxSize);
}

void write(std::string_view bytes, const fs::path& file, Timeout lockTimeout, bool durable) {
    const fs::path folder = folderOf(file);
    UpdateLock::Hold* const hold = heldHere(file);
    const FileDescriptor lock =
        hold ? FileDescriptor() : lockForReplacing(file, Clock::now() + lockTimeout);
    const fs::path temp = temporaryFileFor(file);

    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    FileDescriptor fd(openRetrying(temp, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (!fd) fail("cannot write file", file, errno);
    try {
        // The replacement keeps the permissions of the file it replaces.
        if (replacing && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
            fail("cannot write file", file, errno);
        writeAll(fd.get(), bytes, file);
        if (durable && ::fsync(fd.get()) != 0) fail("cannot write file", file, errno);
        if (hold) {
            // Locked before it takes the file's place, so the hold goes on over the new
            // file and nobody gets in between. Nobody else knows the file yet.
            tryLockFile(fd.get());
        } else if (const int error = fd.close()) {
            fail("cannot write file", file, error);
        }
        if (::rename(temp.c_str(), file.c_str()) != 0) fail("cannot write file", file, errno);
    } catch (...) {
        fd.reset();
        ::unlink(temp.c_str());
        throw;
    }
    if (hold) hold->locked = std::move(fd);
    if (durable) syncFolder(folder);
    removeStaleTemporaryFiles(folder);
}

bool isTemporaryFileName(std::string_view name) {
    // "." + a name + "." + UUID + ".tmp", the UUID in the form write gives it.
    constexpr std::size_t tail = 1 + uuidTextLength + temporaryExtension.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(temporaryExtension))
        return false;
    if (name[name.size() - tail] != '.') return false;
    const std::string_view id = name.substr(name.size() - tail + 1, uuidTextLength);
    const auto uuid = UUID::parse(id);
    return uuid && uuid->text() == id;
}

UpdateLock::UpdateLock(const fs::path& file, Timeout timeout) : hold_(heldHere(file)) {
    if (hold_) {
        ++hold_->users;
        return;
    }
    const auto deadline = Clock::now() + timeout;
    auto hold = std::make_unique<Hold>();
    hold->key = holdKey(file);
    hold->file = file;
    const fs::path folder = folderOf(file);
    for (bool first = true;; first = false) {
        if (!first && Clock::now() >= deadline) throw TimedOut();
        // Opening for writing lets the lock be exclusive; without blocking, so that a
        // pipe under the name cannot keep it waiting.
        FileDescriptor fd(openRetrying(file, O_RDWR | O_NONBLOCK | O_NOCTTY));
        if (fd) {
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0) fail("cannot lock file", file, errno);
            if (!S_ISREG(st.st_mode)) fail("cannot lock file", file, ENOTSUP);
            if (!lockBy(deadline, [&] { return tryLockFile(fd.get()); })) throw TimedOut();
            // Replaced while this waited: the newest file is the one to hold.
            if (!sameFile(fd.get(), file)) continue;
            hold->locked = std::move(fd);
            break;
        }
        const int error = errno;
        if (error != ENOENT && error != EACCES && error != EPERM && error != EROFS)
            fail("cannot lock file", file, error);

        // No file to lock (or none this process may open for writing): its folder is
        // locked instead, shared with this thread's other holds in the same folder.
        FileDescriptor folderLock;
        const std::string folderKey = holdKey(folder);
        for (const auto& other : heldByThisThread)
            if (other->folder && holdKey(folderOf(other->file)) == folderKey)
                folderLock = FileDescriptor(::fcntl(other->folder.get(), F_DUPFD_CLOEXEC, 0));
        if (!folderLock) {
            folderLock = FileDescriptor(openRetrying(folder, O_RDONLY | O_DIRECTORY));
            if (!folderLock) fail("cannot lock file", file, errno);
            if (!lockBy(deadline, [&] { return tryLockFolder(folderLock.get()); }))
                throw TimedOut();
        }
        // Made meanwhile by another holder, who held the folder: hold the file itself.
        FileDescriptor again(openRetrying(file, O_RDWR | O_NONBLOCK | O_NOCTTY));
        if (again || errno != error) continue;
        hold->folder = std::move(folderLock);
        break;
    }
    heldByThisThread.push_back(std::move(hold));
    hold_ = heldByThisThread.back().get();
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept : hold_(std::exchange(other.hold_, nullptr)) {}

UpdateLock::~UpdateLock() {
    if (!hold_ || --hold_->users > 0) return;
    // Closing the descriptors lets the locks go.
    std::erase_if(heldByThisThread, [&](const auto& hold) { return hold.get() == hold_; });
}

void move(const fs::path& source, const fs::path& destination) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return;
    const int error = errno;
    if (error == EEXIST) fail("destination already exists", source, destination, EEXIST);
    if (error == EINVAL || error == ENOSYS) {
        // A file system that cannot refuse a replacing rename by itself: look first.
        struct stat st {};
        if (::lstat(destination.c_str(), &st) == 0)
            fail("destination already exists", source, destination, EEXIST);
        if (::rename(source.c_str(), destination.c_str()) == 0) return;
        fail("cannot move", source, destination, errno);
    }
    if (error != EXDEV) fail("cannot move", source, destination, error);
    // Another file system: copy, make it durable, and only then remove the source.
    struct stat st {};
    if (::lstat(destination.c_str(), &st) == 0)
        fail("destination already exists", source, destination, EEXIST);
    copyWhole(source, destination, true);
    syncFolder(folderOf(destination));
    std::error_code ec;
    fs::remove_all(source, ec);
    if (ec) fail("moved, but cannot remove the original", source, destination, ec.value());
}

void copy(const fs::path& source, const fs::path& destination) {
    struct stat st {};
    if (::lstat(destination.c_str(), &st) == 0)
        fail("destination already exists", source, destination, EEXIST);
    copyWhole(source, destination, false);
}

void remove(const fs::path& item) {
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0) fail("cannot remove", item, errno);
    std::error_code ec;
    fs::remove_all(item, ec);
    if (ec) fail("cannot remove", item, ec.value());
}

}  // namespace cadrillo::CoordinatedFile
