#pragma once

// A library in a temporary folder with a folder outside it, for the sync area's tests.

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/library/Library.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

struct SyncLibrary {
    TempDir dir;
    TempDir outside;
    Library library{dir.path(), nullptr, std::chrono::seconds(2)};

    std::filesystem::path at(const std::string& path) const { return library.root() / path; }
    void put(const std::string& path, std::string_view bytes) const { writeFile(at(path), bytes); }
};

// Sets the file's modification time without following a link.
inline void setModified(const std::filesystem::path& file, std::int64_t seconds, long nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanoseconds;
    ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

inline struct stat statOf(const std::filesystem::path& file) {
    struct stat st {};
    ::lstat(file.c_str(), &st);
    return st;
}

}  // namespace cadrillo::testsupport
