#pragma once

// A file system of a few hundred kilobytes (tmpfs) that fills as a real disk does; the
// tests run as root, which may mount it.

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

class SmallDisk {
  public:
    // Mounted on `where` (made when missing), or on a temporary folder of its own.
    explicit SmallDisk(std::size_t bytes, std::filesystem::path where = {})
        : path_(where.empty() ? dir_.path() : std::move(where)) {
        std::filesystem::create_directories(path_);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            throw std::runtime_error(std::string("no small disk could be mounted: ") +
                                     std::strerror(errno));
    }
    ~SmallDisk() { ::umount2(path_.c_str(), MNT_DETACH); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Leaves no room: a file takes all there is.
    void fill() const {
        std::FILE* filler = std::fopen((path_ / ".filler").c_str(), "wb");
        if (!filler) throw std::runtime_error("the small disk has no room for its filler");
        const std::string block(4096, '\0');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    TempDir dir_;
    const std::filesystem::path path_;
};

}  // namespace cadrillo::testsupport
