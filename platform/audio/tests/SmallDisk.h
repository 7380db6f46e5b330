#pragma once

// A file system of a few hundred kilobytes (tmpfs) that fills as a real disk does; the
// tests run as root, which may mount it.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

class SmallDisk {
  public:
    explicit SmallDisk(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
            throw std::runtime_error(std::string("no small disk could be mounted: ") +
                                     std::strerror(errno));
    }
    ~SmallDisk() { ::umount2(dir_.path().c_str(), MNT_DETACH); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return dir_.path() / name;
    }

  private:
    TempDir dir_;
};

}  // namespace cadrillo::testsupport
