#pragma once

// A private D-Bus session with an unlocked keyring daemon, started by the test itself
// once per process in a throw-away home, so tests never touch the user's keyring.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/testing/TempDir.h"

extern char** environ;

namespace cadrillo::testsupport {

// Points HOME and the XDG folders at a fresh folder.
inline void useThrowAwayHome(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
}

class KeyringSession {
  public:
    static KeyringSession& shared() {
        static KeyringSession session;
        return session;
    }

    const std::filesystem::path& home() const { return home_.path(); }

    ~KeyringSession() {
        // Closing its input ends the session: the bus and the daemon go with it.
        ::close(input_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

  private:
    KeyringSession() {
        useThrowAwayHome(home_.path());
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* script =
            "printf throwaway | gnome-keyring-daemon --unlock --components=secrets "
            ">/dev/null 2>&1; echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null";
        const char* argv[] = {"dbus-run-session", "--", "sh", "-c", script, nullptr};
        const int spawned =
            posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        if (spawned != 0) throw std::runtime_error("cannot run dbus-run-session");
        std::string address;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(out[0]);
        if (address.empty()) throw std::runtime_error("the keyring session did not start");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    TempDir home_;
    pid_t pid_ = 0;
    int input_ = -1;
};

}  // namespace cadrillo::testsupport
