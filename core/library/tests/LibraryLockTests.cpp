#include "core/library/LibraryLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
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
        // Its first line, where the holder answers.
        ::_exit(held && written.substr(0, written.find('\n')) != handOver ? 2 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// What this process writes into a lock it holds: where it answers, then who and how far it
// is.
std::string ownText(const std::string& handOver, const char* stage = "open") {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return handOver + "\npid=" + std::to_string(::getpid()) + "\nhost=" + host +
           "\nuser=" + ::getpwuid(::geteuid())->pw_name + "\nstage=" + stage + "\n";
}

// The process's hand-over goes back to none after each test.
class LibraryLockTest : public ::testing::Test {
  protected:
    ~LibraryLockTest() override {
        LibraryLock::setHandOver(std::nullopt);
        LibraryLock::setStage(LibraryLock::Stage::open);
    }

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
    EXPECT_EQ(testsupport::readFile(file), ownText("/run/user/1000/app.cadrillo.Cadrillo/sign-in"));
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
    EXPECT_EQ(testsupport::readFile(file), ownText("/mine/sign-in"));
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

// The holder says in the file how far it is, and another start reads who holds it; a file
// as written before the holder said more reads as its hand-over alone, and lines it does
// not know are passed over.
TEST_F(LibraryLockTest, TheFileSaysWhoHoldsItAndHowFarItIs) {
    LibraryLock::setHandOver(fs::path("/mine/sign-in"));
    LibraryLock::setStage(LibraryLock::Stage::starting);
    LibraryLock::Attempt mine = LibraryLock::hold(root);
    ASSERT_EQ(mine.outcome, Outcome::held) << mine.problem;
    EXPECT_EQ(testsupport::readFile(file), ownText("/mine/sign-in", "starting"));
    LibraryLock::setStage(LibraryLock::Stage::finishing);
    LibraryLock::setHandOver(std::nullopt);
    EXPECT_EQ(testsupport::readFile(file), ownText("", "finishing"));
    mine.lock.reset();
    EXPECT_EQ(testsupport::readFile(file), "") << "what it said no longer holds";

    using Stage = LibraryLock::Stage;
    struct Case {
        std::string text;
        std::optional<fs::path> handOver;
        std::optional<long> pid;
        std::string host, user;
        Stage stage;
    };
    const std::vector<Case> cases{
        {"", std::nullopt, std::nullopt, "", "", Stage::open},
        {"/theirs/sign-in", fs::path("/theirs/sign-in"), std::nullopt, "", "", Stage::open},
        {"/theirs/sign-in\npid=4242\nhost=studio\nuser=ann\nstage=finishing\n",
         fs::path("/theirs/sign-in"), 4242, "studio", "ann", Stage::finishing},
        {"\npid=17\nstage=starting\ncolour=blue\nnonsense\n", std::nullopt, 17, "", "",
         Stage::starting},
        {"\npid=-3\nstage=asleep\n", std::nullopt, std::nullopt, "", "", Stage::open},
        {"\npid=12x\n", std::nullopt, std::nullopt, "", "", Stage::open},
        {"\nhost=" + std::string(300, 'h') + "\nuser=ann\n", std::nullopt, std::nullopt, "", "ann",
         Stage::open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LibraryLock::Holder holder = LibraryLock::readHolder(c.text);
        EXPECT_EQ(holder.handOver, c.handOver);
        EXPECT_EQ(holder.pid, c.pid);
        EXPECT_EQ(holder.host, c.host);
        EXPECT_EQ(holder.user, c.user);
        EXPECT_EQ(holder.stage, c.stage);
    }

    // Another process's words reach the start that meets its lock.
    testsupport::OtherHolder other(file, cases[2].text);
    const LibraryLock::Attempt met = LibraryLock::hold(root);
    ASSERT_EQ(met.outcome, Outcome::heldElsewhere);
    EXPECT_EQ(met.holder.pid, 4242);
    EXPECT_EQ(met.holder.stage, Stage::finishing);
    EXPECT_EQ(met.holderHandOver, fs::path("/theirs/sign-in"));
}

// A second name of another file planted as the lock file is never written through: not
// when it is met, and not when the name is made while the lock is held.
TEST_F(LibraryLockTest, ALinkedLockFileIsNeverWrittenThrough) {
    const fs::path precious = lib.dir / "notes.txt";
    testsupport::writeFile(precious, "my notes");
    ASSERT_EQ(::link(precious.c_str(), file.c_str()), 0);
    LibraryLock::setHandOver(fs::path("/mine/sign-in"));
    const LibraryLock::Attempt planted = LibraryLock::hold(root);
    EXPECT_EQ(planted.outcome, Outcome::unavailable);
    EXPECT_FALSE(planted.lock);
    EXPECT_EQ(planted.problem,
              "Cadrillo can't keep its lock file in the library folder (it is "
              "linked to another file).");
    EXPECT_EQ(testsupport::readFile(precious), "my notes");
    fs::remove(file);

    LibraryLock::Attempt held = LibraryLock::hold(root);
    ASSERT_EQ(held.outcome, Outcome::held);
    ASSERT_EQ(::link(file.c_str(), (lib.dir / "second-name").c_str()), 0);
    LibraryLock::setHandOver(fs::path("/elsewhere/sign-in"));
    LibraryLock::setStage(LibraryLock::Stage::finishing);
    held.lock.reset();
    EXPECT_EQ(testsupport::readFile(lib.dir / "second-name"), ownText("/mine/sign-in"));
}

// Another user's lock file is never written or kept: held, their Cadrillo may have the
// library open, and the start says whose it is (the file's owner, whatever its text
// claims); not held, it is no lock of ours; closed to us, it counts as held.
TEST_F(LibraryLockTest, AnotherUsersLockFileIsTheirs) {
    const std::string theirs = "/their/sign-in\npid=4242\nhost=box\nuser=root\nstage=open\n";
    {
        testsupport::OtherHolder other(file, theirs);
        ASSERT_EQ(::lchown(file.c_str(), testsupport::nobodyUser, testsupport::nobodyGroup), 0);
        const LibraryLock::Attempt met = LibraryLock::hold(root);
        EXPECT_EQ(met.outcome, Outcome::heldByOtherUser);
        EXPECT_FALSE(met.lock);
        EXPECT_EQ(met.holder.user, "nobody");
        EXPECT_EQ(met.holder.pid, 4242);
        EXPECT_EQ(met.holder.host, "box");
        EXPECT_FALSE(met.holder.handOver) << "no hand-over to another user's socket";
        EXPECT_FALSE(met.holderHandOver);
    }
    LibraryLock::setHandOver(fs::path("/mine/sign-in"));
    const LibraryLock::Attempt stale = LibraryLock::hold(root);
    EXPECT_EQ(stale.outcome, Outcome::unavailable);
    EXPECT_EQ(stale.problem,
              "Cadrillo can't keep its lock file in the library folder (it "
              "belongs to another user).");
    EXPECT_EQ(testsupport::readFile(file), theirs);
    EXPECT_EQ(attemptElsewhere(root, Outcome::held), 0) << "nothing of it is kept";
}

// Root's own lock file, closed to everyone, as nobody meets it: held, it is root's; left
// behind by a Cadrillo that has ended, it keeps no start waiting: replaced where the folder
// lets nobody, said where it does not.
TEST_F(LibraryLockTest, AnotherUsersClosedLockFileIsTheirsOnlyWhileHeld) {
    const auto meet = [&](Outcome expected, const std::string& user = {}) {
        return testsupport::asNobody([&] {
            const LibraryLock::Attempt met = LibraryLock::hold(root);
            if (met.outcome != expected) return 1;
            if (expected == Outcome::heldByOtherUser && met.holder.user != user) return 2;
            if (expected == Outcome::held && !met.lock) return 3;
            return 0;
        });
    };
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    {
        testsupport::OtherHolder root_(file, "/root/sign-in\n");
        ::chmod(file.c_str(), 0600);
        EXPECT_EQ(meet(Outcome::heldByOtherUser, "root"), 0);
    }
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(meet(Outcome::unavailable), 0) << "a folder closed to nobody keeps root's file";
    EXPECT_TRUE(fs::exists(file));

    fs::permissions(root, fs::perms::all);
    EXPECT_EQ(meet(Outcome::held), 0);
    struct stat facts {};
    ASSERT_EQ(::lstat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_uid, testsupport::nobodyUser) << "nobody's own lock file took its place";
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
