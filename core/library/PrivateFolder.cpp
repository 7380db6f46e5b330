#include "core/library/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "core/library/FileDescriptor.h"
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

}  // namespace

Refused::Refused(const fs::path& folder, const std::string& why)
    : UserError("The folder \u201C" + folder.string() + "\u201D " + why +
                ", so Cadrillo doesn't keep your work there.") {}

std::optional<std::string> problem(const fs::path& folder) {
    struct stat facts {};
    if (::lstat(folder.c_str(), &facts) != 0) return "can't be looked at";
    if (S_ISLNK(facts.st_mode)) return "is a link";
    if (!S_ISDIR(facts.st_mode)) return "is not a folder";
    if (facts.st_uid != ::geteuid()) return "belongs to another user";
    if ((facts.st_mode & 077) != 0) return "can be opened by other users";
    return std::nullopt;
}

void ensure(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    if (error) fail("cannot make the folder", folder.parent_path(), error.value());
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken more away; the owner needs all three.
        if (::chmod(folder.c_str(), 0700) != 0) fail("cannot make the folder", folder, errno);
    } else if (errno != EEXIST) {
        fail("cannot make the folder", folder, errno);
    }
    if (const auto why = problem(folder)) throw Refused(folder, *why);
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

}  // namespace cadrillo::PrivateFolder
