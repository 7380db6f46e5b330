#include "core/library/LibraryLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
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

// A lock file longer than this is none we wrote.
constexpr std::size_t longestText = 8192;
// Nor is a host or user name longer than this.
constexpr std::size_t longestName = 255;

struct Registry {
    std::mutex mutex;
    // By the lock file's device and inode: the same file however the library was named.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<LibraryLock::Held>> held;
    std::optional<fs::path> handOver;
    LibraryLock::Stage stage = LibraryLock::Stage::open;
};

// Never destroyed: a lock may be let go by an object that outlives the statics.
Registry& registry() {
    static auto* made = new Registry;
    return *made;
}

LibraryLock::Attempt unavailable(const std::string& why) {
    LibraryLock::Attempt attempt;
    attempt.problem = "Cadrillo can't keep its lock file in the library folder (" + why + ").";
    return attempt;
}

LibraryLock::Attempt unavailable(int error) {
    return unavailable(std::system_category().message(error));
}

std::string userName(uid_t uid) {
    if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
    return "user " + std::to_string(uid);
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string readText(int fd) {
    std::string text(longestText + 1, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    if (n <= 0 || static_cast<std::size_t>(n) > longestText) return {};
    text.resize(static_cast<std::size_t>(n));
    return text;
}

constexpr std::pair<LibraryLock::Stage, std::string_view> stageNames[] = {
    {LibraryLock::Stage::starting, "starting"},
    {LibraryLock::Stage::open, "open"},
    {LibraryLock::Stage::finishing, "finishing"}};

// The first line is where the holder answers, as the file held nothing else before.
std::string holderText(const Registry& all) {
    std::string text = all.handOver ? all.handOver->string() : std::string();
    text += "\npid=" + std::to_string(::getpid()) + "\nhost=" + hostName() +
            "\nuser=" + userName(::geteuid()) + "\nstage=";
    for (const auto& [stage, name] : stageNames)
        if (stage == all.stage) text += name;
    return text + "\n";
}

// Only into a regular file of this user that has no other name, checked on the open
// descriptor itself: a link made in its place after the open is not written through.
void writeText(const LibraryLock::Held& held, const std::string& text) {
    if (!held.writable) return;
    struct stat facts {};
    if (::fstat(held.fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_nlink != 1 ||
        facts.st_uid != ::geteuid())
        return;
    // A reader that meets the file between the two sees no hand-over, and asks again.
    if (::ftruncate(held.fd.get(), 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(held.fd.get(), text.data(), text.size(), 0);
}

// Another user's lock file: never ours to write or keep. Held, their Cadrillo may have the
// library open; closed to us, nobody can tell, and it counts as held.
LibraryLock::Attempt heldByOtherUser(const struct stat& facts, int fd) {
    LibraryLock::Attempt attempt;
    attempt.outcome = LibraryLock::Attempt::Outcome::heldByOtherUser;
    if (fd >= 0) attempt.holder = LibraryLock::readHolder(readText(fd));
    attempt.holder.user = userName(facts.st_uid);
    attempt.holder.handOver.reset();
    return attempt;
}

// Whether any process holds a lock on the file of these facts, as the kernel's table of
// locks says; a file we can't open can still be looked up there. Unknown counts as held.
bool lockedByAnyone(const struct stat& facts) {
    std::ifstream table("/proc/locks");
    if (!table) return true;
    std::ostringstream wanted;
    wanted << std::hex << std::setfill('0') << std::setw(2) << major(facts.st_dev) << ':'
           << std::setw(2) << minor(facts.st_dev) << ':' << std::dec << facts.st_ino;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string field;
        // "1: FLOCK ADVISORY WRITE 1234 fe:00:10952849 0 EOF", "->" before a waiter.
        for (int index = 0; fields >> field; ++index) {
            if (field == "->") --index;
            if (index == 5) {
                if (field == wanted.str()) return true;
                break;
            }
        }
    }
    return false;
}

}  // namespace

LibraryLock::Holder LibraryLock::readHolder(const std::string& text) {
    Holder holder;
    if (text.find('\0') != std::string::npos) return holder;
    const std::size_t firstEnd = text.find('\n');
    const std::string first = text.substr(0, firstEnd);
    if (!first.empty() && first.size() <= 4096) holder.handOver = fs::path(first);
    for (std::size_t at = firstEnd; at != std::string::npos && at + 1 < text.size();) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        at = end;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "pid") {
            char* stop = nullptr;
            const long pid = std::strtol(value.c_str(), &stop, 10);
            if (!value.empty() && *stop == '\0' && pid > 0) holder.pid = pid;
        } else if (key == "host" && value.size() <= longestName) {
            holder.host = value;
        } else if (key == "user" && value.size() <= longestName) {
            holder.user = value;
        } else if (key == "stage") {
            for (const auto& [stage, name] : stageNames)
                if (value == name) holder.stage = stage;
        }
    }
    return holder;
}

// Another user's lock file that nobody holds, closed to us: removed (where the folder lets
// us) for one of ours. Should their Cadrillo have locked the old file meanwhile, ours is let
// go again and theirs is said.
LibraryLock::Attempt LibraryLock::replaceLeftBehind(const fs::path& root,
                                                    const struct stat& facts) {
    const fs::path file = LibraryLayout::lockFile(root);
    if (::unlink(file.c_str()) != 0)
        return unavailable("it belongs to another user, whose Cadrillo has ended");
    Attempt attempt = hold(root);
    // Once nobody has the old file open its number can be given to ours, whose own lock the
    // table then shows under it: a number taken again means nobody could hold the old one.
    struct stat now {};
    const bool numberTakenAgain = ::lstat(file.c_str(), &now) == 0 && now.st_dev == facts.st_dev &&
                                  now.st_ino == facts.st_ino;
    if (!numberTakenAgain && lockedByAnyone(facts)) attempt = heldByOtherUser(facts, -1);
    return attempt;
}

LibraryLock::Attempt LibraryLock::hold(const fs::path& root) {
    const fs::path file = LibraryLayout::lockFile(root);
    // Never through a link, and a FIFO planted there does not hold the start. Never
    // truncated on open: whatever the name leads to stays as it is until checked.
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
    struct stat facts {};
    if (!fd) {
        if (error == EACCES && ::lstat(file.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
            facts.st_uid != ::geteuid()) {
            if (lockedByAnyone(facts)) return heldByOtherUser(facts, -1);
            // Left behind by another user's Cadrillo that has ended: nobody has the library
            // open, and the file would keep every start of ours waiting for good.
            return replaceLeftBehind(root, facts);
        }
        return unavailable(error);
    }
    if (::fstat(fd.get(), &facts) != 0) return unavailable(errno);
    if (!S_ISREG(facts.st_mode)) return unavailable(EISDIR);
    if (facts.st_uid != ::geteuid()) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            return unavailable("it belongs to another user");
        if (errno != EWOULDBLOCK) return unavailable(errno);
        return heldByOtherUser(facts, fd.get());
    }
    if (facts.st_nlink != 1) return unavailable("it is linked to another file");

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
        attempt.holder = readHolder(readText(fd.get()));
        attempt.holderHandOver = attempt.holder.handOver;
        return attempt;
    }
    auto held = std::make_shared<Held>();
    held->file = file;
    held->fd = std::move(fd);
    held->writable = writable;
    held->key = key;
    held->holders = 1;
    writeText(*held, holderText(all));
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
        writeText(*held, holderText(all));
}

std::optional<fs::path> LibraryLock::handOver() {
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    return all.handOver;
}

void LibraryLock::setStage(Stage stage) {
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    all.stage = stage;
    for (const auto& [key, held] : all.held)
        writeText(*held, holderText(all));
}

LibraryLock::LibraryLock(std::shared_ptr<Held> held) : held_(std::move(held)) {}

LibraryLock::~LibraryLock() {
    Registry& all = registry();
    const std::lock_guard guard(all.mutex);
    if (--held_->holders > 0) return;
    all.held.erase(held_->key);
    // What it said no longer holds; the lock goes with the descriptor.
    writeText(*held_, {});
    held_->fd.reset();
}

const fs::path& LibraryLock::file() const {
    return held_->file;
}

}  // namespace cadrillo
