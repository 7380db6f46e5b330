#pragma once

// Runs a piece of a test as the unprivileged user "nobody", in a child process. The test
// machines run as root, and root ignores file modes: a test of what a refusal by the
// file system does acts as a user who is refused. What the child must reach is handed
// to that user first.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace cadrillo::testsupport {

inline constexpr uid_t nobodyUser = 65534;
inline constexpr gid_t nobodyGroup = 65534;

// Gives the folder and everything in it to nobody; links themselves, not their targets.
inline void handOverToNobody(const std::filesystem::path& folder) {
    std::error_code ec;
    ::lchown(folder.c_str(), nobodyUser, nobodyGroup);
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        ::lchown(it->path().c_str(), nobodyUser, nobodyGroup);
}

// The work's result (0 to 125) as nobody; 126 when it threw, 127 when the child could not
// become nobody, -1 when it did not exit normally. Only root can run it.
template <class Work>
int asNobody(Work&& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 ||
            ::setresgid(nobodyGroup, nobodyGroup, nobodyGroup) != 0 ||
            ::setresuid(nobodyUser, nobodyUser, nobodyUser) != 0)
            ::_exit(127);
        int code = 126;
        try {
            code = work();
        } catch (...) {
        }
        // No exit handlers: they belong to the test process.
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace cadrillo::testsupport
