#pragma once

// A library in a temporary folder, one with a song in a project, and a way to make a file
// that not even root may move (set immutable), for failures part-way.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "core/library/Library.h"
#include "core/model/SongMeta.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

// A library rooted in a fresh temporary folder, nothing in it yet.
struct TempLibrary {
    TempDir dir;
    Library library{dir.path(), nullptr, std::chrono::seconds(2)};
};

struct SongLibrary : TempLibrary {
    std::filesystem::path song = library.root() / "Band.cwpr" / "Demo.cwso";

    SongLibrary() {
        std::filesystem::create_directories(song);
        library.writeSongMeta(SongMeta(UUID::random(), "Demo"), song);
    }

    SongMeta meta() const { return library.readSongMeta(song).meta; }
    void setMeta(const SongMeta& meta) { library.writeSongMeta(meta, song); }
    std::filesystem::path parts() const { return song / "parts"; }
    std::filesystem::path recentlyDeleted() const { return library.root() / "Recently Deleted"; }
};

// Sets or clears the immutable flag; false when the file system or the rights do not
// allow it.
inline bool setImmutable(const std::filesystem::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Clears the flag again however the test ends.
class ImmutableFile {
  public:
    explicit ImmutableFile(std::filesystem::path file)
        : file_(std::move(file)), set_(setImmutable(file_, true)) {}
    ~ImmutableFile() {
        if (set_) setImmutable(file_, false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool isSet() const { return set_; }

  private:
    std::filesystem::path file_;
    bool set_;
};

inline std::size_t entryCount(const std::filesystem::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace cadrillo::testsupport
