#pragma once

// The store helper program (tests/helper/StoreHelper.cpp) started as a process of its
// own, its standard output read through a pipe.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cadrillo::testsupport {

inline const char* storeHelperProgram() {
    return CADRILLO_LIBRARY_TEST_HELPER;
}

class HelperProcess {
  public:
    // Starts the helper with the arguments after its program name.
    explicit HelperProcess(const std::vector<std::string>& arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> all{storeHelperProgram()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
        if (error != 0) {
            ::close(output_);
            throw std::runtime_error("cannot start " + all.front());
        }
    }
    ~HelperProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (output_ >= 0) ::close(output_);
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Up to `count` bytes of output, fewer only when the output ends first.
    std::string read(std::size_t count) {
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < count) {
            const ssize_t n =
                ::read(output_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    // Everything until the output ends.
    std::string readAll() { return read(std::string::npos); }

    void kill() { ::kill(pid_, SIGKILL); }

    // The exit status as waitpid gives it.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace cadrillo::testsupport
