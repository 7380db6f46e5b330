#pragma once

// A program that runs beside the test until it is stopped (SIGTERM) or killed, and that
// ends with the process that started it however that ends: a test or benchmark killed by
// its pid leaves nothing of its own running. The kernel ends the program when the thread
// that made it ends, so it is made on a thread that lives as long (the main thread).

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace cadrillo::testsupport {

class Background {
  public:
    explicit Background(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // All made before the fork: the child of a process with threads makes only plain
        // system calls until its exec.
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        int failed[2];
        if (quiet < 0 || ::pipe2(failed, O_CLOEXEC) != 0) {
            if (quiet >= 0) ::close(quiet);
            return;
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have gone before the line above took hold.
            if (::getppid() != parent) ::_exit(127);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            const int error = errno;
            (void)!::write(failed[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(quiet);
        ::close(failed[1]);
        // The pipe closes at the exec; a program that could not be run says why first.
        int error = 0;
        ssize_t said = 0;
        while (pid_ > 0 && (said = ::read(failed[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        ::close(failed[0]);
        if (pid_ > 0 && said > 0) ::waitpid(pid_, nullptr, 0);
        if (pid_ < 0 || said > 0) pid_ = 0;
    }
    ~Background() { stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True once the program has ended by itself.
    bool hasExited() {
        if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = 0;
        return true;
    }
    // Sends the signal, leaving the program running (SIGSTOP holds it, SIGCONT lets it go on).
    void send(int signal) {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    void stop(int signal = SIGTERM) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
};

}  // namespace cadrillo::testsupport
