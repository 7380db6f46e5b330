#pragma once

// A library's lock held by another process, as another running Cadrillo holds it: a child
// takes the advisory lock (flock) of the lock file, writes into it where it answers a
// second start, and keeps the lock until released. The tests name the file
// (LibraryLayout::lockFile), so the holder knows nothing of the code under test.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/testing/HoldingChild.h"

namespace cadrillo::testsupport {

class OtherHolder {
  public:
    OtherHolder(const std::filesystem::path& lockFile, const std::string& handOver)
        : child_(
              [&] {
                  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                  return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::ftruncate(fd, 0) == 0 &&
                         ::pwrite(fd, handOver.data(), handOver.size(), 0) ==
                             static_cast<ssize_t>(handOver.size());
              },
              "the other process could not lock " + lockFile.string()) {}

    // The holder ends, and its lock with it.
    void release() { child_.release(); }

  private:
    HoldingChild child_;
};

}  // namespace cadrillo::testsupport
