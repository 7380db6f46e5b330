#pragma once

// A D-Bus session bus of the test program's own, from dbus-run-session, made on first use
// and named in DBUS_SESSION_BUS_ADDRESS before anything connects. Its command reads a pipe
// only this process holds, so the bus ends when the process does.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern char** environ;

namespace cadrillo::testsupport {

class SessionBus {
  public:
    static void ensure() { static SessionBus bus; }

  private:
    SessionBus() {
        int hold[2], told[2];
        if (::pipe2(hold, O_CLOEXEC) != 0 || ::pipe2(told, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for the bus");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, hold[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, told[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* script = "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat > /dev/null";
        const char* argv[] = {"dbus-run-session", "--", "sh", "-c", script, nullptr};
        const int spawned =
            posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(hold[0]);
        ::close(told[1]);
        writeEnd_ = hold[1];
        if (spawned != 0) throw std::runtime_error("dbus-run-session could not be started");
        std::string address;
        char c = 0;
        while (::read(told[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(told[0]);
        if (address.empty()) throw std::runtime_error("the session bus did not start");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SessionBus() {
        ::close(writeEnd_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    pid_t pid_ = 0;
    int writeEnd_ = -1;
};

}  // namespace cadrillo::testsupport
