#include "core/library/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <fstream>
#include <system_error>

#include "core/library/FileDescriptor.h"
#include "core/model/FileNaming.h"
#include "core/model/UUID.h"

namespace cadrillo::PrivateFolder {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// The umask as the kernel reports it; reading it with umask() would change it for every
// thread meanwhile.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// The components of an absolute path, "." left out.
std::deque<std::string> componentsOf(const fs::path& path) {
    std::deque<std::string> components;
    for (const auto& part : path.relative_path())
        if (!part.empty() && part != ".") components.push_back(part.string());
    return components;
}

constexpr int linkLimit = 40;

FileDescriptor openRoot() {
    FileDescriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root) fail("cannot open the folder", "/", errno);
    return root;
}

struct stat factsOf(const FileDescriptor& fd, const fs::path& path) {
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0) fail("cannot look at the folder", path, errno);
    return facts;
}

bool isOwnOrSystems(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

}  // namespace

Refused::Refused(const fs::path& folder, const std::string& why)
    : UserError("The folder \u201C" + folder.string() + "\u201D " + why +
                ", so Cadrillo doesn't keep your work there."),
      why_(why) {}

namespace {

// The folder reached from the root one folder at a time, each from its parent's
// descriptor, made where missing when `make`; throws Refused where the way or the folder
// isn't this user's alone.
FileDescriptor openChecked(const fs::path& folder, bool make) {
    std::deque<std::string> left = componentsOf(fs::absolute(folder).lexically_normal());
    fs::path at = "/";
    FileDescriptor current = openRoot();
    struct stat here = factsOf(current, at);
    int links = 0;
    bool made = false;
    while (!left.empty()) {
        const std::string name = left.front();
        left.pop_front();
        // Walked again from the root, so a folder above, or where a link leads, is checked
        // as any other.
        const auto walkFromRoot = [&](const fs::path& path) {
            std::deque<std::string> again = componentsOf(path.lexically_normal());
            left.insert(left.begin(), again.begin(), again.end());
            at = "/";
            current = openRoot();
            here = factsOf(current, at);
        };
        if (name == "..") {
            walkFromRoot(at.parent_path());
            continue;
        }
        const fs::path next = at / name;
        // Nothing below a folder that another user, or everyone, may change is safe: an
        // entry there can be swapped for a link after it was looked at. A shared folder
        // whose entries only their owners may move (the sticky bit) holds ours safely.
        if (!isOwnOrSystems(here.st_uid)) throw Refused(at, "belongs to another user");
        const bool shared = (here.st_mode & 022) != 0;
        if (shared && (here.st_mode & S_ISVTX) == 0)
            throw Refused(at, "can be changed by other users");
        struct stat facts {};
        if (::fstatat(current.get(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !make) throw Refused(next, "can't be looked at");
            if (::mkdirat(current.get(), name.c_str(), 0700) == 0)
                made = left.empty();
            else if (errno != EEXIST)
                fail("cannot make the folder", next, errno);
            left.push_front(name);
            continue;
        }
        if (shared && !isOwnOrSystems(facts.st_uid) && !left.empty())
            throw Refused(next, "belongs to another user");
        if (S_ISLNK(facts.st_mode)) {
            // Only a link this user or the system made, on the way to the folder, is taken,
            // and where it leads is walked as the rest.
            if (left.empty() || !isOwnOrSystems(facts.st_uid) || ++links > linkLimit)
                throw Refused(next, "is a link");
            std::string target(PATH_MAX, '\0');
            const ssize_t length =
                ::readlinkat(current.get(), name.c_str(), target.data(), target.size());
            if (length < 0) throw Refused(next, "can't be looked at");
            target.resize(static_cast<std::size_t>(length));
            walkFromRoot(fs::path(target).is_absolute() ? fs::path(target) : at / target);
            continue;
        }
        if (!S_ISDIR(facts.st_mode)) throw Refused(next, "is not a folder");
        FileDescriptor opened(
            ::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!opened) throw Refused(next, "can't be looked at");
        const struct stat reached = factsOf(opened, next);
        if (reached.st_dev != facts.st_dev || reached.st_ino != facts.st_ino)
            throw Refused(next, "changed while it was looked at");
        current = std::move(opened);
        here = reached;
        at = next;
    }
    if (here.st_uid != ::geteuid()) throw Refused(at, "belongs to another user");
    if (made && (here.st_mode & 0777) != 0700) {
        // The umask may have taken more away; the owner needs all three.
        FileDescriptor own(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!own || ::fchmod(own.get(), 0700) != 0) fail("cannot make the folder", at, errno);
        here = factsOf(current, at);
    }
    if ((here.st_mode & 077) != 0) throw Refused(at, "can be opened by other users");
    return current;
}

}  // namespace

std::optional<std::string> problem(const fs::path& folder) {
    try {
        openChecked(folder, false);
        return std::nullopt;
    } catch (const Refused& refused) {
        return refused.why();
    } catch (const fs::filesystem_error&) {
        return "can't be looked at";
    }
}

void ensure(const fs::path& folder) {
    openChecked(folder, true);
}

FileDescriptor ensureOpen(const fs::path& folder) {
    return openChecked(folder, true);
}

void makeNew(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (error) fail("cannot make the folder", folder.parent_path(), error.value());
    if (::mkdir(folder.c_str(), 0700) != 0) fail("cannot make the folder", folder, errno);
    // The umask may have taken more away; the owner needs all three.
    if (::chmod(folder.c_str(), 0700) != 0) fail("cannot make the folder", folder, errno);
}

fs::path makeFresh(const fs::path& parent, std::string_view prefix) {
    const fs::path folder = parent / (std::string(prefix) + UUID::random().text());
    makeNew(folder);
    return folder;
}

void createFile(const fs::path& file, mode_t mode) {
    FileDescriptor made(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!made) fail("cannot make the file", file, errno);
    if (const int error = made.close()) fail("cannot make the file", file, error);
}

void writeFile(std::string_view bytes, const fs::path& file) {
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + "." +
                                                     UUID::random().text() + ".tmp");
    const auto failWith = [&](int error) {
        ::unlink(temporary.c_str());
        fail("cannot write the file", file, error);
    };
    FileDescriptor out(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) fail("cannot write the file", file, errno);
    while (!bytes.empty()) {
        const ssize_t written = ::write(out.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) failWith(written < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (const int error = out.close()) failWith(error);
    if (::rename(temporary.c_str(), file.c_str()) != 0) failWith(errno);
}

void giveUsualMode(const fs::path& file) {
    if (::chmod(file.c_str(), 0666 & ~currentUmask()) != 0)
        fail("cannot change the file's mode", file, errno);
}

void giveUsualModeWhereFiled(const fs::path& folder, const std::string& name) {
    const auto file = FileNaming::joinStoredName(folder, name);
    if (!file) return;
    const FileDescriptor filed(::open(file->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A file system that keeps no modes refuses; the take stays filed as it is.
    if (filed && ::fchmod(filed.get(), 0666 & ~currentUmask()) != 0) return;
}

}  // namespace cadrillo::PrivateFolder
