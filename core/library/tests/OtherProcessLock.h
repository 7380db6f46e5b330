#pragma once

// A lock on a file held by another process, as another program reading or writing the
// file would hold it: a child takes the lock and keeps it until released.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "core/testing/HoldingChild.h"

namespace cadrillo::testsupport {

class OtherProcessLock {
  public:
    OtherProcessLock(const std::filesystem::path& file, short type)
        : child_(
              [&] {
                  const int fd = ::open(file.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
                  struct flock lock {};
                  lock.l_type = type;
                  lock.l_whence = SEEK_SET;
                  return fd >= 0 && ::fcntl(fd, F_SETLKW, &lock) == 0;
              },
              "the other process could not lock " + file.string()) {}

    void releaseLock() { child_.release(); }

  private:
    HoldingChild child_;
};

}  // namespace cadrillo::testsupport
