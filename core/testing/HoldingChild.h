#pragma once

// Another process that takes something (a lock on a file) and keeps it until released: a
// child is forked, runs the taking with none of the parent's descriptors open but its two
// pipes (a copy of the parent's own lock kept there would be held too), says whether it
// worked, and waits until the parent lets it go or goes.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace cadrillo::testsupport {

class HoldingChild {
  public:
    // `take` runs in the child, with plain system calls only, and answers whether it
    // holds; when it does not, this throws with `what`.
    template <class Take>
    HoldingChild(Take&& take, const std::string& what) {
        int ready[2], letGo[2];
        if (::pipe(ready) != 0 || ::pipe(letGo) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(letGo[1]);
            const unsigned low = static_cast<unsigned>(std::min(ready[1], letGo[0]));
            const unsigned high = static_cast<unsigned>(std::max(ready[1], letGo[0]));
            ::close_range(3, low - 1, 0);
            ::close_range(low + 1, high - 1, 0);
            ::close_range(high + 1, ~0u, 0);
            const char ok = take() ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char byte;
            (void)!::read(letGo[0], &byte, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(letGo[0]);
        release_ = letGo[1];
        char ok = '0';
        // A signal to this process (a child of another test ending) may cut the wait short.
        ssize_t n = 0;
        while ((n = ::read(ready[0], &ok, 1)) < 0 && errno == EINTR) {
        }
        const bool got = n == 1;
        ::close(ready[0]);
        if (!got || ok != '1') {
            release();
            throw std::runtime_error(what);
        }
    }
    ~HoldingChild() { release(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    // The child ends, and what it held with it.
    void release() {
        if (release_ < 0) return;
        ::close(release_);
        release_ = -1;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

}  // namespace cadrillo::testsupport
