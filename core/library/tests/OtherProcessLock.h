#pragma once

// A lock on a file held by another process, as another program reading or writing the
// file would hold it: a child is forked, takes the lock and keeps it until released.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace cadrillo::testsupport {

class OtherProcessLock {
  public:
    OtherProcessLock(const std::filesystem::path& file, short type) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Only plain system calls in the child.
            ::close(ready[0]);
            ::close(release[1]);
            // Without the other descriptors of the parent: a copy of another holder's
            // release pipe kept here would keep that holder from ever being released.
            const unsigned low = static_cast<unsigned>(std::min(ready[1], release[0]));
            const unsigned high = static_cast<unsigned>(std::max(ready[1], release[0]));
            ::close_range(3, low - 1, 0);
            ::close_range(low + 1, high - 1, 0);
            ::close_range(high + 1, ~0u, 0);
            const int fd = ::open(file.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            char ok = (fd >= 0 && ::fcntl(fd, F_SETLKW, &lock) == 0) ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char byte;
            (void)!::read(release[0], &byte, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = '0';
        const bool got = ::read(ready[0], &ok, 1) == 1;
        ::close(ready[0]);
        if (!got || ok != '1') {
            releaseLock();
            throw std::runtime_error("the other process could not lock " + file.string());
        }
    }
    ~OtherProcessLock() { releaseLock(); }
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;

    void releaseLock() {
        if (release_ < 0) return;
        ::close(release_);
        release_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

}  // namespace cadrillo::testsupport
