/*
 * Answers small questions about files with direct system calls and std::filesystem, mostly turning
 * a failure into an empty or false result. The reading functions build on one another:
 * openRegularFile hands out a raw descriptor, readAll drains it, and readStart or readFileDirectly
 * closes it. They differ in what a failure becomes: readStart gives an empty string, while
 * readFileDirectly throws. The lstat checks see a link itself, but fileSizeAndDate goes through
 * stat and follows it, so the answers for one path can differ.
 */
#include "core/library/FileFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <system_error>

#include "core/library/FileDescriptor.h"

namespace cadrillo {

namespace fs = std::filesystem;

std::optional<FileStamp> fileSizeAndDate(const fs::path& file) {
    return FileStamp::of(file);
}

bool isDirectory(const fs::path& item) {
    struct stat st {};
    return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const fs::path& item) {
    struct stat st {};
    return ::lstat(item.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string fileExtension(const fs::path& item) {
    std::string extension = item.filename().extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return extension;
}

bool itemExists(const fs::path& item) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(item, ec));
}

std::vector<std::string> visibleNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with('.')) names.push_back(std::move(name));
    }
    // An error halfway through the listing drops the names gathered so far, so a caller does not
    // take part of a folder for the whole.
    if (ec) return {};
    return names;
}

std::vector<std::string> visibleNamesIn(int folder, const std::string& path) {
    // The path has to be relative: openat ignores `folder` when given an absolute one.
    const int opened = ::openat(folder, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return {};
    const FileDescriptor fd(opened);
    // Listed straight into a buffer on the stack: a listing of its own per song folder
    // costs no allocation beyond the names.
    std::vector<std::string> names;
    alignas(struct dirent64) char buffer[8192];
    for (;;) {
        const ssize_t got = ::getdents64(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {};
        if (got == 0) return names;
        // One call fills the buffer with several records of differing length, and each record's
        // own length leads to the next. The length is copied out with memcpy rather than read
        // through a typed pointer into the char buffer.
        for (ssize_t at = 0; at < got;) {
            unsigned short length = 0;
            std::memcpy(&length, buffer + at + offsetof(struct dirent64, d_reclen), sizeof length);
            const char* name = buffer + at + offsetof(struct dirent64, d_name);
            at += length;
            // The test for a leading dot also drops the entries "." and "..".
            if (name[0] != '.') names.emplace_back(name);
        }
    }
}

std::int64_t millisecondsSince1970(Date date) {
    using namespace std::chrono;
    // Integer division cuts towards zero and the remainder keeps the sign, so both signs need
    // their own correction: 1,500,000 ns gives 1 and rest 500,000, hence 2; -1,500,000 ns gives -1
    // and rest -500,000, hence -2.
    const std::int64_t ns = duration_cast<nanoseconds>(date.time_since_epoch()).count();
    std::int64_t ms = ns / 1'000'000;
    const std::int64_t rest = ns % 1'000'000;
    if (rest >= 500'000) ++ms;
    if (rest <= -500'000) --ms;
    return ms;
}

std::string readAll(int fd, const fs::path& file, std::uint64_t limit) {
    std::string bytes;
    struct stat st {};
    // The size only saves reallocations. The loop reads until the end or the limit, whatever the
    // status said, so a file that grows or reports size 0 is still read.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limit)));
    char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        const ssize_t n = ::read(fd, buffer, want);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // An interrupted read matches none of the branches and simply goes round again.
            break;
        } else if (const int error = errno; error != EINTR) {
            throw fs::filesystem_error("cannot read file", file,
                                       std::error_code(error, std::system_category()));
        }
    }
    return bytes;
}

int openRegularFile(const fs::path& file) {
    int fd = -1;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // The check is made on the open descriptor, not the path, so it holds for the very file that
    // will be read even if the path is replaced meanwhile.
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
    // The error is kept in a variable because close may overwrite errno, which the caller reads.
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file.
    return fd;
}

std::string readStart(const fs::path& file, std::size_t count) {
    const int fd = openRegularFile(file);
    if (fd < 0) return {};
    std::string bytes;
    try {
        bytes = readAll(fd, file, count);
    } catch (const fs::filesystem_error&) {
        bytes.clear();
    }
    ::close(fd);
    return bytes;
}

std::string readFileDirectly(const fs::path& file) {
    const int fd = openRegularFile(file);
    if (fd < 0) {
        const int error = errno;
        throw fs::filesystem_error("cannot read file", file,
                                   std::error_code(error, std::system_category()));
    }
    // Catches everything, since growing the string can throw too, and the raw descriptor has no
    // owner to close it.
    try {
        std::string bytes = readAll(fd, file);
        ::close(fd);
        return bytes;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace cadrillo
