#include "core/library/LibraryLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "core/library/LibraryImport.h"
#include "core/library/LibraryLoad.h"
#include "core/library/PackageFolders.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/OtherHolder.h"
#include "core/testing/OtherUser.h"

using namespace cadrillo;
using Outcome = LibraryLock::Attempt::Outcome;
namespace fs = std::filesystem;

namespace {

// What another process meets at the library's lock file: whether it is held, and the
// hand-over written in it, as the exit status of a child (0 when both are as expected).
// The child knows only the file: this process's own holds are no business of it.
int attemptElsewhere(const fs::path& root, Outcome expected, const std::string& handOver = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(LibraryLayout::lockFile(root).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) ::_exit(3);
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        char text[256];
        const ssize_t n = ::pread(fd, text, sizeof text, 0);
        if (held != (expected == Outcome::heldElsewhere)) ::_exit(1);
        const std::string written(text, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        ::_exit(held && written != handOver ? 2 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The process's hand-over goes back to none after each test.
class LibraryLockTest : public ::testing::Test {
  protected:
    ~LibraryLockTest() override { LibraryLock::setHandOver(std::nullopt); }

    testsupport::TempLibrary lib;
    fs::path root = lib.library.root();
    fs::path file = LibraryLayout::lockFile(root);
};

// Every hold of a library in this process is one lock, whatever the folder was called;
// another process meets it with the hand-over written in it, and takes it once the last
// hold has gone.
TEST_F(LibraryLockTest, OneProcessHoldsOneLockWhichAnotherMeetsWithItsHandOver) {
    LibraryLock::setHandOver(fs::path("/run/user/1000/app.cadrillo.Cadrillo/sign-in"));
    LibraryLock::Attempt first = LibraryLock::hold(root);
    ASSERT_EQ(first.outcome, Outcome::held) << first.problem;
    fs::create_directory_symlink(root, lib.dir / "Link");
    LibraryLock::Attempt second = LibraryLock::hold(lib.dir / "Link" / ".");
    ASSERT_EQ(second.outcome, Outcome::held);
    EXPECT_EQ(testsupport::readFile(file), "/run/user/1000/app.cadrillo.Cadrillo/sign-in");
    struct stat facts {};
    ASSERT_EQ(::stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    EXPECT_EQ(attemptElsewhere(root, Outcome::heldElsewhere,
                               "/run/user/1000/app.cadrillo.Cadrillo/sign-in"),
              0);

    // Where the process answers changes in every lock it holds.
    LibraryLock::setHandOver(fs::path("/tmp/runtime-me/app.cadrillo.Cadrillo/sign-in"));
    EXPECT_EQ(attemptElsewhere(root, Outcome::heldElsewhere,
                               "/tmp/runtime-me/app.cadrillo.Cadrillo/sign-in"),
              0);
    LibraryLock::setHandOver(std::nullopt);
    EXPECT_EQ(attemptElsewhere(root, Outcome::heldElsewhere), 0);

    first.lock.reset();
    EXPECT_EQ(attemptElsewhere(root, Outcome::heldElsewhere), 0) << "the second hold keeps it";
    second.lock.reset();
    EXPECT_EQ(attemptElsewhere(root, Outcome::held), 0);
}

// A lock held by another Cadrillo is not taken, and its file is left as that one wrote
// it; it goes when that process ends.
TEST_F(LibraryLockTest, AnotherProcesssLockStaysItsOwnUntilItEnds) {
    LibraryLock::setHandOver(fs::path("/mine/sign-in"));
    testsupport::OtherHolder other(file, "/theirs/sign-in");
    const LibraryLock::Attempt met = LibraryLock::hold(root);
    EXPECT_EQ(met.outcome, Outcome::heldElsewhere);
    EXPECT_FALSE(met.lock);
    EXPECT_EQ(met.holderHandOver, fs::path("/theirs/sign-in"));
    EXPECT_EQ(testsupport::readFile(file), "/theirs/sign-in");
    other.release();
    const LibraryLock::Attempt mine = LibraryLock::hold(root);
    EXPECT_EQ(mine.outcome, Outcome::held);
    EXPECT_EQ(testsupport::readFile(file), "/mine/sign-in");
}

// Where no lock can be had, the attempt says why in plain words, and nothing is made or
// followed in the library's place.
TEST_F(LibraryLockTest, WhereNoLockCanBeHadItSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::path folder;
        std::string why;
    };
    const std::vector<Case> cases{
        {"a folder in its place", [&] { fs::create_directory(file); }, root, "Is a directory"},
        {"a link in its place", [&] { fs::create_symlink(lib.dir / "planted", file); }, root,
         "Too many levels of symbolic links"},
        {"no library folder", [] {}, lib.dir / "gone", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const LibraryLock::Attempt attempt = LibraryLock::hold(c.folder);
        EXPECT_EQ(attempt.outcome, Outcome::unavailable);
        EXPECT_FALSE(attempt.lock);
        EXPECT_EQ(attempt.problem,
                  "Cadrillo can't keep its lock file in the library folder (" + c.why + ").");
        std::error_code ec;
        fs::remove(file, ec);
    }
    EXPECT_FALSE(fs::exists(lib.dir / "planted"));

    // A library the user may only read, as a user the file modes bind.
    ASSERT_EQ(::geteuid(), 0u) << "needs root to act as another user";
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(testsupport::asNobody([&] {
                  const LibraryLock::Attempt attempt = LibraryLock::hold(root);
                  return attempt.outcome == Outcome::unavailable &&
                                 attempt.problem ==
                                     "Cadrillo can't keep its lock file in the library folder "
                                     "(Permission denied)."
                             ? 0
                             : 1;
              }),
              0);
}

// The lock file is no content: a load warns of nothing, and an import of the library as
// a backup brings no lock along.
TEST(LibraryLockFile, IsNoLibraryContent) {
    testsupport::TempLibrary lib;
    PackageFolders folders(lib.library);
    folders.createSong("Harbor", folders.createProject("Band"), std::nullopt);
    const LibraryLock::Attempt held = LibraryLock::hold(lib.library.root());
    ASSERT_EQ(held.outcome, Outcome::held);
    const LibrarySnapshot snapshot = LibraryLoad(lib.library).load();
    EXPECT_EQ(snapshot.warnings, std::vector<std::string>{});
    ASSERT_EQ(snapshot.projects.size(), 1u);

    testsupport::TempLibrary other;
    const LibraryImport::ImportResult imported =
        LibraryImport(other.library).importItems(lib.library.root());
    EXPECT_EQ(imported.skipped, std::vector<std::string>{});
    EXPECT_EQ(imported.created.size(), 1u);
    EXPECT_FALSE(fs::exists(LibraryLayout::lockFile(other.library.root())));
}

}  // namespace
