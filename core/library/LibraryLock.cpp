#include "core/library/LibraryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/library/FileDescriptor.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

namespace fs = std::filesystem;

struct LibraryLock::Held {
    fs::path file;
    FileDescriptor fd;
    bool writable = false;
    std::pair<std::uint64_t, std::uint64_t> key;
    int holders = 0;
};

namespace {

// A hand-over longer than this is no path we wrote.
constexpr std::size_t longestHandOver = 4096;

struct Registry {
    std::mutex mutex;
    // By the lock file's device and inode: the same file however the library was named.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<LibraryLock::Held>> held;
    std::optional<fs::path> handOver;
};

// Never destroyed: a lock may be let go by an object that outlives the statics.
Registry& registry() {
    static auto* made = new Registry;
    return *made;
}

LibraryLock::Attempt unavailable(int error) {
    LibraryLock::Attempt attempt;
    attempt.problem = "Cadrillo can't keep its lock file in the library folder (" +
                      std::system_category().message(error) + ").";
    return attempt;
}

std::optional<fs::path> readHandOver(int fd) {
    std::string text(longestHandOver + 1, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    if (n <= 0 || static_cast<std::size_t>(n) > longestHandOver) return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    if (text.find('\0') != std::string::npos) return std::nullopt;
    return fs::path(text);
}

void writeHandOver(const LibraryLock::Held& held, const std::optional<fs::path>& socket) {
    if (!held.writable) return;
    const std::string text = socket ? socket->string() : std::string();
    // A reader that meets the file between the two sees no hand-over, and asks again.
    if (::ftruncate(held.fd.get(), 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(held.fd.get(), text.data(), text.size(), 0);
}

}  // namespace

LibraryLock::Attempt LibraryLock::hold(const fs::path& root) {
    const fs::path file = LibraryLayout::lockFile(root);
    // Never through a link, and a FIFO planted there does not hold the start.
    constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    bool writable = true;
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | flags, 0600));
    const int error = errno;
    if (!fd && (error == EROFS || error == EACCES || error == EPERM)) {
        // A read-only library may hold the file from an earlier open: a lock needs no
        // writing.
        fd = FileDescriptor(::open(file.c_str(), O_RDONLY | flags));
        writable = false;
    }
    if (!fd) return unavailable(error);
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0) return unavailable(errno);
    if (!S_ISREG(facts.st_mode)) return unavailable(EISDIR);

    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    const std::pair<std::uint64_t, std::uint64_t> key{facts.st_dev, facts.st_ino};
    Attempt attempt;
    if (const auto found = all.held.find(key); found != all.held.end()) {
        ++found->second->holders;
        attempt.outcome = Attempt::Outcome::held;
        attempt.lock.reset(new LibraryLock(found->second));
        return attempt;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return unavailable(errno);
        attempt.outcome = Attempt::Outcome::heldElsewhere;
        attempt.holderHandOver = readHandOver(fd.get());
        return attempt;
    }
    auto held = std::make_shared<Held>();
    held->file = file;
    held->fd = std::move(fd);
    held->writable = writable;
    held->key = key;
    held->holders = 1;
    writeHandOver(*held, all.handOver);
    all.held.emplace(key, held);
    attempt.outcome = Attempt::Outcome::held;
    attempt.lock.reset(new LibraryLock(std::move(held)));
    return attempt;
}

void LibraryLock::setHandOver(std::optional<fs::path> socket) {
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    all.handOver = std::move(socket);
    for (const auto& [key, held] : all.held)
        writeHandOver(*held, all.handOver);
}

std::optional<fs::path> LibraryLock::handOver() {
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    return all.handOver;
}

LibraryLock::LibraryLock(std::shared_ptr<Held> held) : held_(std::move(held)) {}

LibraryLock::~LibraryLock() {
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    if (--held_->holders > 0) return;
    all.held.erase(held_->key);
    // What it said no longer holds; the lock goes with the descriptor.
    writeHandOver(*held_, std::nullopt);
    held_->fd.reset();
}

const fs::path& LibraryLock::file() const {
    return held_->file;
}

}  // namespace cadrillo
