#pragma once

// Runs a piece of a test as the unprivileged user "nobody", in a child process. The test
// machines run as root, and root ignores file modes: a test of what a refusal by the
// file system does acts as a user who is refused. What the child must reach is handed
// to that user first.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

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

// The permission bits of a file or folder, of a link itself for a link.
inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0) return 0;
    return facts.st_mode & 07777;
}

// Whether nobody may open the file, or the folder, for reading. The folders above it must
// let nobody pass for the answer to be its own.
inline bool nobodyCanOpen(const std::filesystem::path& path) {
    return asNobody([&] {
               const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
               if (fd < 0) return 1;
               ::close(fd);
               return 0;
           }) == 0;
}

// Whether nothing was put in a folder (or there is no folder at all).
inline bool holdsNothing(const std::filesystem::path& folder) {
    std::error_code missing;
    return !std::filesystem::exists(folder, missing) || std::filesystem::is_empty(folder);
}

// What another local user may have left where a private folder of this user's belongs,
// and the words a refusal of it says ("The folder … belongs to another user").
struct Planting {
    const char* name;
    // Plants at `at`; a link points to `elsewhere`, a folder of that user's.
    std::function<void(const std::filesystem::path& at, const std::filesystem::path& elsewhere)>
        plant;
    const char* why;
};

inline std::vector<Planting> plantings() {
    const auto theirs = [](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
        ::lchown(folder.c_str(), nobodyUser, nobodyGroup);
    };
    return {
        {"another user's folder",
         [theirs](const std::filesystem::path& at, const std::filesystem::path&) { theirs(at); },
         "belongs to another user"},
        {"another user's link to their folder",
         [theirs](const std::filesystem::path& at, const std::filesystem::path& elsewhere) {
             theirs(elsewhere);
             std::filesystem::create_directories(at.parent_path());
             std::filesystem::create_directory_symlink(elsewhere, at);
             ::lchown(at.c_str(), nobodyUser, nobodyGroup);
         },
         "is a link"},
    };
}

// Plants each of `plantings()` at `at` in turn (what was there goes first) and runs
// `attempt` with the words a refusal of it says; the attempt may put nothing in the
// planted folder, nor in the one a link points to.
inline void afterEachPlanting(const std::filesystem::path& at,
                              const std::filesystem::path& elsewhere,
                              const std::function<void(const std::string& refusal)>& attempt) {
    for (const Planting& planting : plantings()) {
        SCOPED_TRACE(planting.name);
        std::filesystem::remove_all(at);
        std::filesystem::remove_all(elsewhere);
        planting.plant(at, elsewhere);
        attempt("The folder \u201C" + at.string() + "\u201D " + planting.why +
                ", so Cadrillo doesn't keep your work there.");
        EXPECT_TRUE(holdsNothing(at)) << at;
        EXPECT_TRUE(holdsNothing(elsewhere)) << elsewhere;
    }
}

// As nobody, in `shared`, a folder everyone may write to with the sticky bit (as the
// system's temporary folder): makes their folder "theirs" (0777) and their "Cadrillwork",
// a link to it or a folder (0777). Whether nobody could.
inline bool plantCadrillworkAsNobody(const std::filesystem::path& shared, bool asLink) {
    const std::filesystem::path theirs = shared / "theirs";
    const std::filesystem::path planted = shared / "Cadrillwork";
    return asNobody([&] {
               if (::mkdir(theirs.c_str(), 0777) != 0 || ::chmod(theirs.c_str(), 0777) != 0)
                   return 1;
               if (asLink) return ::symlink(theirs.c_str(), planted.c_str()) == 0 ? 0 : 2;
               return ::mkdir(planted.c_str(), 0777) == 0 && ::chmod(planted.c_str(), 0777) == 0
                          ? 0
                          : 3;
           }) == 0;
}

}  // namespace cadrillo::testsupport
