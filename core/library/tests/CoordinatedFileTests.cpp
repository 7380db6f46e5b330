/*
 * Runs CoordinatedFile's reads, writes, moves, copies, removals and update locks against real
 * files in a temporary folder, checking results, error codes, timing and what is left in the
 * folder. Locks that have to conflict are held by another process through OtherProcessLock, or by
 * another thread of this one through elsewhere and lockableElsewhere. A thrown filesystem_error is
 * reduced to its code by errorOf, while expectTimedOutOnTime measures how long a blocked read
 * takes to give up. Locks end with their scope or by releaseLock, and the reads expected to
 * succeed afterwards depend on that order.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/LocalFiles.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

// Runs the call and gives the error code of the filesystem_error it throws.
template <class F>
std::error_code errorOf(F&& call) {
    // Exceptions of other types pass through and fail the calling test, so a wrong kind of failure
    // is not mistaken for an error code.
    try {
        call();
    } catch (const fs::filesystem_error& e) {
        return e.code();
    }
    // An empty code means the call threw nothing. Callers that need just some failure therefore
    // compare with std::error_code() for inequality.
    return {};
}

// The deadline must be kept: the call returns after its timeout, and well before the
// blocked read could ever finish (it never does while the lock is held).
template <class F>
void expectTimedOutOnTime(F&& read, std::chrono::milliseconds timeout) {
    // The steady clock does not jump when the system time is set, so the measured span can be
    // trusted against the timeout.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(read(), CoordinatedFile::TimedOut);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Guards against giving up early. With a timeout of 100ms the span has to lie from 100ms up
    // to, but not including, 5.1s.
    EXPECT_GE(elapsed, timeout);
    // The slack of 5s absorbs a busy machine's scheduling delays; a tighter bound would fail at
    // random there.
    EXPECT_LT(elapsed, timeout + 5s);
}

}  // namespace

TEST(CoordinatedFile, ReadsWithAndWithoutDeadline) {
    TempDir dir;
    writeFile(dir / "a.md", "hello");
    EXPECT_EQ(CoordinatedFile::read(dir / "a.md"), "hello");
    EXPECT_EQ(CoordinatedFile::read(dir / "a.md", 10s), "hello");
    // An empty file is a valid result, distinct from a missing one: the read gives an empty string
    // and throws nothing.
    writeFile(dir / "empty", "");
    EXPECT_EQ(CoordinatedFile::read(dir / "empty", 10s), "");
    // A failure before the deadline is the file system's own error.
    EXPECT_EQ(errorOf([&] { CoordinatedFile::read(dir / "missing", 10s); }),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(errorOf([&] { CoordinatedFile::read(dir / "missing"); }),
              std::errc::no_such_file_or_directory);
}

TEST(CoordinatedFile, AWriteGivesUpOnALockHeldElsewhereAndChangesNothing) {
    TempDir dir;
    writeFile(dir / "song.json", "old");
    // A shared lock elsewhere has to stop the write just as an exclusive one does. The lock object
    // ends with each round, so the second type is taken on a file that is free again.
    for (const short type : {F_RDLCK, F_WRLCK}) {
        testsupport::OtherProcessLock lock(dir / "song.json", type);
        EXPECT_THROW(CoordinatedFile::write("new", dir / "song.json", 50ms),
                     CoordinatedFile::TimedOut);
        EXPECT_EQ(readFile(dir / "song.json"), "old");
        // The listing also shows hidden temporary files, so a write that gave up without cleaning
        // after itself would add a second name here.
        EXPECT_EQ(folderEntryNames(dir.path()), (std::vector<std::string>{"song.json"}));
    }
    // The same 50ms that ran out twice is enough now, which ties the earlier timeouts to the lock
    // and not to a slow write.
    CoordinatedFile::write("new", dir / "song.json", 50ms);
    EXPECT_EQ(readFile(dir / "song.json"), "new");
}

TEST(CoordinatedFile, ReadTimesOutWhileAnotherProcessHoldsTheWriteLock) {
    TempDir dir;
    writeFile(dir / "song.json", "{}");
    testsupport::OtherProcessLock lock(dir / "song.json", F_WRLCK);
    expectTimedOutOnTime([&] { CoordinatedFile::read(dir / "song.json", 100ms); }, 100ms);
    // A reader's shared lock held elsewhere does not keep another reader out.
    lock.releaseLock();
    testsupport::OtherProcessLock shared(dir / "song.json", F_RDLCK);
    EXPECT_EQ(CoordinatedFile::read(dir / "song.json", 10s), "{}");
}

TEST(CoordinatedFile, OnlyRegularFilesAreReadAndAnythingElseFailsAtOnce) {
    TempDir dir;
    const fs::path fifo = dir / "pipe";
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A read that opened it like a plain file would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    // This device yields bytes without end, so a read that went by end of file would not finish.
    fs::create_symlink("/dev/zero", dir / "device");
    // The link itself is harmless to open by name; what counts is the type of the item it leads
    // to.
    fs::create_symlink(fifo, dir / "link to pipe");
    const struct {
        fs::path item;
        std::errc error;
    } cases[] = {
        {fifo, std::errc::not_supported},
        {dir / "device", std::errc::not_supported},
        {dir / "link to pipe", std::errc::not_supported},
        {dir / "folder", std::errc::is_a_directory},
    };
    // The three reading calls have to agree on the code, whether or not they take a deadline and
    // whether or not they respect locks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.filename().string());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { CoordinatedFile::read(c.item); }), c.error);
        EXPECT_EQ(errorOf([&] { CoordinatedFile::read(c.item, 10s); }), c.error);
        EXPECT_EQ(errorOf([&] { CoordinatedFile::readAsItStands(c.item, 10s); }), c.error);
        // An update lock has to be refused as well, but its error code is left open here.
        EXPECT_NE(errorOf([&] { CoordinatedFile::UpdateLock(c.item, 10s); }), std::error_code());
        // The bound covers the four calls together. Three of them have a deadline of 10s, so a
        // single one that waited for its deadline instead of failing at once would exceed it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
}

// Reading in a folder opened once reads only what the usual read would read at once on
// the caller's thread, and leaves anything else to it, never waiting.
TEST(CoordinatedFile, AFolderOpenedOnceReadsItsFreeRegularFilesAndLeavesTheRestToTheUsualRead) {
    TempDir dir;
    writeFile(dir / "a.md", "hello");
    writeFile(dir / "empty.md", "");
    writeFile(dir / "locked.md", "locked text");
    fs::create_symlink("a.md", dir / "link.md");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    testsupport::OtherProcessLock lock(dir / "locked.md", F_WRLCK);
    // The descriptor stays open for the whole test and is closed by hand at the end. The reads
    // below look names up relative to it.
    const int folder = LocalFiles::openFolder(dir.path());
    ASSERT_GE(folder, 0);
    using Outcome = CoordinatedFile::FolderRead::Outcome;
    // The last field says whether the file's stat data has to come along. It does for the locked
    // file although its bytes do not, while a missing file, a link, a pipe and a folder give none.
    const struct {
        const char* name;
        Outcome outcome;
        std::string bytes;
        bool facts;
    } cases[] = {
        {"a.md", Outcome::read, "hello", true},
        {"empty.md", Outcome::read, "", true},
        {"missing.md", Outcome::missing, "", false},
        // Kept out by the writer's lock: the usual read waits for it with its deadline.
        {"locked.md", Outcome::elsewhere, "", true},
        // A link's own size and time are not those of the file it leads to.
        {"link.md", Outcome::elsewhere, "", false},
        {"pipe", Outcome::elsewhere, "", false},
        {"folder", Outcome::elsewhere, "", false},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = CoordinatedFile::readInFolder(folder, c.name, dir / c.name);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.bytes, c.bytes);
        // This one is an ASSERT because the facts are dereferenced below; going on without them
        // would be undefined behaviour.
        ASSERT_EQ(read.facts.has_value(), c.facts);
        if (c.facts) {
            // The facts are compared with a fresh lstat of the entry. The nanosecond part of the
            // time is compared as well, so a value rounded to whole seconds would be noticed.
            struct stat own {};
            ASSERT_EQ(::lstat((dir / c.name).c_str(), &own), 0);
            EXPECT_EQ(read.facts->st_size, own.st_size);
            EXPECT_EQ(read.facts->st_mtim.tv_nsec, own.st_mtim.tv_nsec);
        }
    }
    // Covers the whole table, including the pipe and the locked file, either of which would hold
    // up a read that waited.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // A file this thread holds for updating is read under its hold.
    {
        // Unlike the lock on locked.md, this one belongs to the reading thread itself, so the
        // outcome is the text and not a referral to the usual read.
        CoordinatedFile::UpdateLock hold(dir / "a.md", 1s);
        EXPECT_EQ(CoordinatedFile::readInFolder(folder, "a.md", dir / "a.md").bytes, "hello");
    }
    // A name never leads out of the folder.
    const int inner = LocalFiles::openFolder(dir / "folder");
    ASSERT_GE(inner, 0);
    // The path in the last argument names a file that exists and can be read, so the refusal comes
    // from the name "../a.md" alone.
    EXPECT_EQ(CoordinatedFile::readInFolder(inner, "../a.md", dir / "a.md").outcome,
              Outcome::elsewhere);
    ::close(inner);
    ::close(folder);
}

TEST(CoordinatedFile, ReadsLargerThanTheirLimitReadNothing) {
    TempDir dir;
    writeFile(dir / "song.json", std::string(1000, 'x'));
    // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999.
    EXPECT_EQ(CoordinatedFile::read(dir / "song.json", 10s, 1000).size(), 1000u);
    EXPECT_THROW(CoordinatedFile::read(dir / "song.json", 10s, 999), CoordinatedFile::TooLarge);
    // The limit also holds when there is no deadline, where the read takes no timeout at all.
    EXPECT_THROW(CoordinatedFile::read(dir / "song.json", std::nullopt, 10),
                 CoordinatedFile::TooLarge);
}

TEST(CoordinatedFile, TimedOutReadsAreBoundedAndStillOnTimeWhenThePoolIsFull) {
    TempDir dir;
    writeFile(dir / "locked", "x");
    writeFile(dir / "free", "free");
    testsupport::OtherProcessLock lock(dir / "locked", F_WRLCK);
    // More abandoned reads than there are workers: the later ones wait in the queue and
    // still time out at their deadline.
    for (int i = 0; i < CoordinatedFile::maxReadWorkers + 3; ++i)
        expectTimedOutOnTime([&] { CoordinatedFile::read(dir / "locked", 30ms); }, 30ms);
    // With every worker held, a free file is still read at once by the caller itself...
    EXPECT_EQ(CoordinatedFile::read(dir / "free", 30ms), "free");
    // ...while another locked one times out waiting in the queue...
    writeFile(dir / "locked too", "y");
    // A second locked file is needed because the first is already what the workers are stuck on;
    // this shows the deadline holds for a fresh path too.
    testsupport::OtherProcessLock other(dir / "locked too", F_WRLCK);
    expectTimedOutOnTime([&] { CoordinatedFile::read(dir / "locked too", 30ms); }, 30ms);
    // ...and once the locks go, the workers come back.
    lock.releaseLock();
    // Both locks have to go before the next reads. The one on "locked" would otherwise run into
    // its deadline of 30s instead of returning "x".
    other.releaseLock();
    EXPECT_EQ(CoordinatedFile::read(dir / "free", 30s), "free");
    EXPECT_EQ(CoordinatedFile::read(dir / "locked", 30s), "x");
    // A read that meets a lock is handed to a worker again, and gets the file once the
    // lock goes.
    auto relock = std::make_unique<testsupport::OtherProcessLock>(dir / "locked", F_WRLCK);
    // The reader may reach the file before or after the lock is dropped below. Either order has to
    // end in "x", so the test needs no sleep to line the two up.
    auto waiting =
        std::async(std::launch::async, [&] { return CoordinatedFile::read(dir / "locked", 30s); });
    relock.reset();
    EXPECT_EQ(waiting.get(), "x");
}

TEST(CoordinatedFile, WriteReplacesWholeAndLeavesNoTemporaryFile) {
    TempDir dir;
    CoordinatedFile::write("first", dir / "notes.md");
    EXPECT_EQ(readFile(dir / "notes.md"), "first");
    ::chmod((dir / "notes.md").c_str(), 0640);
    // The file is replaced and not rewritten in place, so its mode 0640 has to be carried over to
    // the new file. The check below spells that mode out as owner read and write plus group read.
    CoordinatedFile::write("second, longer", dir / "notes.md");
    EXPECT_EQ(readFile(dir / "notes.md"), "second, longer");
    EXPECT_EQ(fs::status(dir / "notes.md").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folderEntryNames(dir.path()), std::vector<std::string>{"notes.md"});
}

TEST(CoordinatedFile, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    // Into a folder that does not exist.
    EXPECT_EQ(errorOf([&] { CoordinatedFile::write("x", dir / "nowhere" / "a.md"); }),
              std::errc::no_such_file_or_directory);
    // A write does not make the folder it was asked to write into.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    // The rename cannot put a file over a folder that holds something.
    writeFile(dir / "takes" / "Take 1.m4a", "audio");
    // Some failure is required, without fixing which code the rename gives.
    EXPECT_NE(errorOf([&] { CoordinatedFile::write("x", dir / "takes"); }), std::error_code());
    EXPECT_EQ(readFile(dir / "takes" / "Take 1.m4a"), "audio");
    // Here the target's folder does exist, so this failure comes late, at the rename, and the new
    // text's temporary file has to be cleared away by then.
    EXPECT_EQ(folderEntryNames(dir.path()), std::vector<std::string>{"takes"});
}

TEST(CoordinatedFile, WriteThatRunsOutOfSpaceHalfWayLeavesTheOldFileByteForByte) {
    TempDir dir;
    const fs::path file = dir / "song.json";
    const std::string old = "{\"title\": \"Old\"}\n";
    writeFile(file, old);
    // The size limit below applies to a whole process and its hard value cannot be raised again
    // without privileges, so it is set in a child and the test's own process keeps its limits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither returns into the test framework nor runs the
    // destructor of the parent's temporary folder.
    if (child == 0) {
        // A file size limit stands in for a full disk: the write stops part-way.
        ::signal(SIGXFSZ, SIG_IGN);
        // Crossing the limit raises SIGXFSZ, which would kill the child. With the signal ignored,
        // the write call fails with EFBIG instead, which is the code expected below.
        struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code tells the parent what happened: 0 for the expected error, 1 if the write
        // succeeded, 2 for another file system error, 3 for another exception.
        int code = 1;
        try {
            // These are 1,048,576 bytes against a limit of 4096, so the write gets under way and
            // is then cut off.
            CoordinatedFile::write(std::string(1 << 20, 'n'), file);
        } catch (const fs::filesystem_error& e) {
            code = e.code() == std::errc::file_too_large ? 0 : 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(folderEntryNames(dir.path()), std::vector<std::string>{"song.json"});
}

TEST(CoordinatedFile, ReadersNeverSeeAHalfWrittenFile) {
    TempDir dir;
    const fs::path file = dir / "lyrics.md";
    // The two texts differ in letter and in length, so a mix of both, a cut-off text or an empty
    // one equals neither.
    const std::string a(70000, 'a'), b(30000, 'b');
    CoordinatedFile::write(a, file);
    std::atomic<bool> writing{true};
    std::atomic<int> bad{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        // The reader's number is captured by value, since the loop variable changes and ends while
        // the thread runs. The rest is shared by reference and outlives the threads, which are
        // joined below.
        readers.emplace_back([&, r] {
            while (writing) {
                // Odd readers use a deadline and even ones do not, so both ways of reading run
                // against the writers.
                const std::string got =
                    r % 2 ? CoordinatedFile::read(file, 30s) : CoordinatedFile::read(file);
                if (got != a && got != b) ++bad;
                ++reads;
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            // At the same step the two writers choose opposite texts: at i = 0 writer 0 writes a
            // and writer 1 writes b. The content keeps changing over the 120 writes.
            for (int i = 0; i < 60; ++i)
                CoordinatedFile::write((i + w) % 2 ? b : a, file);
        });
    for (auto& t : writers)
        t.join();
    // Lowered after the writers are joined, so the readers keep reading through the last write.
    // Doing it earlier would leave late writes unobserved, and leaving it out would keep the
    // readers looping for good.
    writing = false;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
    // Without a single read, the zero count of bad ones would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(folderEntryNames(dir.path()), std::vector<std::string>{"lyrics.md"});
}

TEST(CoordinatedFile, MoveAndCopyNeverReplace) {
    TempDir dir;
    writeFile(dir / "a.md", "source");
    writeFile(dir / "b.md", "destination");
    writeFile(dir / "A.cwpr" / "project.json", "{}");
    writeFile(dir / "B.cwpr" / "project.json", "{\"b\":1}");
    struct Case {
        fs::path source, destination;
    };
    // These are the four pairings of file and folder, each with a destination that is already
    // there.
    const Case cases[] = {
        {dir / "a.md", dir / "b.md"},
        {dir / "A.cwpr", dir / "B.cwpr"},
        {dir / "a.md", dir / "B.cwpr"},
        {dir / "A.cwpr", dir / "b.md"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { CoordinatedFile::move(c.source, c.destination); }),
                  std::errc::file_exists)
            << c.source << " -> " << c.destination;
        EXPECT_EQ(errorOf([&] { CoordinatedFile::copy(c.source, c.destination); }),
                  std::errc::file_exists)
            << c.source << " -> " << c.destination;
    }
    // Checked after both operations have been tried on each pair, so neither a refused move nor a
    // refused copy may have touched a source or a destination.
    EXPECT_EQ(readFile(dir / "a.md"), "source");
    EXPECT_EQ(readFile(dir / "b.md"), "destination");
    EXPECT_EQ(readFile(dir / "A.cwpr" / "project.json"), "{}");
    EXPECT_EQ(readFile(dir / "B.cwpr" / "project.json"), "{\"b\":1}");
    // One entry shows that the source was not placed inside the existing folder, as a shell's move
    // would do.
    EXPECT_EQ(folderEntryNames(dir / "B.cwpr"), std::vector<std::string>{"project.json"});
}

TEST(CoordinatedFile, MovesAndCopiesFilesAndFolders) {
    TempDir dir;
    writeFile(dir / "S.cwso" / "song.json", "{}");
    writeFile(dir / "S.cwso" / "takes" / "Take 1.m4a", "audio");
    CoordinatedFile::copy(dir / "S.cwso", dir / "Copy.cwso");
    EXPECT_EQ(readFile(dir / "Copy.cwso" / "takes" / "Take 1.m4a"), "audio");
    // The copy leaves its source in place, which the move below then takes away.
    EXPECT_EQ(readFile(dir / "S.cwso" / "song.json"), "{}");

    CoordinatedFile::move(dir / "S.cwso", dir / "Moved.cwso");
    EXPECT_FALSE(fs::exists(dir / "S.cwso"));
    EXPECT_EQ(readFile(dir / "Moved.cwso" / "song.json"), "{}");

    CoordinatedFile::move(dir / "Moved.cwso" / "song.json", dir / "song.json");
    EXPECT_EQ(readFile(dir / "song.json"), "{}");
    // Neither operation makes folders.
    EXPECT_EQ(errorOf([&] { CoordinatedFile::copy(dir / "song.json", dir / "none" / "x"); }),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(errorOf([&] { CoordinatedFile::move(dir / "song.json", dir / "none" / "x"); }),
              std::errc::no_such_file_or_directory);
    // The move that failed for want of a folder has to leave its source where it was.
    EXPECT_TRUE(fs::exists(dir / "song.json"));
}

TEST(CoordinatedFile, MovesAcrossFileSystemsByCopyingThenRemoving) {
    TempDir dir;
    struct stat here {
    }, there{};
    // Linux gives every machine a memory file system there, beside the disk's.
    ASSERT_EQ(::stat("/dev/shm", &there), 0);
    ASSERT_EQ(::access("/dev/shm", W_OK), 0);
    ASSERT_EQ(::stat(dir.path().c_str(), &here), 0);
    // A rename works only within one file system. With equal device numbers the move below would
    // take the plain rename and the copying path would go untested.
    ASSERT_NE(here.st_dev, there.st_dev) << "/dev/shm is no second file system here";
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters in place.
    char pattern[] = "/dev/shm/cadrillo-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path other = pattern;
    writeFile(dir / "S.cwso" / "song.json", "{}");
    writeFile(dir / "S.cwso" / "takes" / "Take 1.m4a", "audio");
    writeFile(other / "Taken.cwso" / "song.json", "keep");

    // The rule against replacing has to hold here too, where a rename cannot be what enforces it.
    EXPECT_EQ(errorOf([&] { CoordinatedFile::move(dir / "S.cwso", other / "Taken.cwso"); }),
              std::errc::file_exists);
    EXPECT_EQ(readFile(other / "Taken.cwso" / "song.json"), "keep");
    CoordinatedFile::move(dir / "S.cwso", other / "S.cwso");
    EXPECT_FALSE(fs::exists(dir / "S.cwso"));
    EXPECT_EQ(readFile(other / "S.cwso" / "takes" / "Take 1.m4a"), "audio");
    // This folder lies outside the temporary one, so it has to be removed by hand.
    fs::remove_all(other);
}

TEST(CoordinatedFile, RemoveTakesFoldersWholeAndFailsForAMissingItem) {
    TempDir dir;
    writeFile(dir / "A.cwpr" / "B.cwso" / "song.json", "{}");
    CoordinatedFile::remove(dir / "A.cwpr");
    EXPECT_FALSE(fs::exists(dir / "A.cwpr"));
    // Removing an item twice is an error the second time, not a silent success.
    EXPECT_EQ(errorOf([&] { CoordinatedFile::remove(dir / "A.cwpr"); }),
              std::errc::no_such_file_or_directory);
    writeFile(dir / "x.md", "x");
    CoordinatedFile::remove(dir / "x.md");
    EXPECT_FALSE(fs::exists(dir / "x.md"));
}

namespace {

// Runs the call on another thread, which holds nothing of this one's.
template <class F>
auto elsewhere(F&& call) {
    // The launch policy forces a new thread; a deferred call would run on this one and share its
    // holds. Waiting in get keeps the order of steps fixed and passes on an exception from the
    // call.
    return std::async(std::launch::async, std::forward<F>(call)).get();
}

// Tries to take the update lock from another thread and reads a timeout within 30ms as "held".
// Other errors pass through instead of counting as an answer. A successful try holds nothing
// afterwards, since its lock ends before the result comes back.
bool lockableElsewhere(const fs::path& file) {
    return elsewhere([&] {
        try {
            CoordinatedFile::UpdateLock lock(file, 30ms);
            return true;
        } catch (const CoordinatedFile::TimedOut&) {
            return false;
        }
    });
}

}  // namespace

TEST(CoordinatedFileUpdateLock, KeepsOtherHoldersOutAcrossTheReplacementItHoldsFor) {
    TempDir dir;
    const fs::path file = dir / "song.json";
    writeFile(file, "old");
    {
        CoordinatedFile::UpdateLock lock(file, 1s);
        EXPECT_FALSE(lockableElsewhere(file));
        // Under its hold the thread reads and writes without waiting on itself...
        EXPECT_EQ(CoordinatedFile::read(file, 1s), "old");
        // The write puts a different file in place under the same name. A lock on the old file
        // alone would leave the new one open to others, which the next check would show.
        CoordinatedFile::write("new", file);
        // ...and the hold goes on over the file that replaced the old one.
        EXPECT_FALSE(lockableElsewhere(file));
        // Readers elsewhere wait as for any writer, and can read what stands there.
        elsewhere([&] {
            EXPECT_THROW(CoordinatedFile::read(file, 30ms), CoordinatedFile::TimedOut);
            // Reading as it stands passes the lock, and it finds the text written during the hold.
            EXPECT_EQ(CoordinatedFile::readAsItStands(file, 1s), "new");
        });
    }
    EXPECT_TRUE(lockableElsewhere(file));
    EXPECT_EQ(CoordinatedFile::read(file, 1s), "new");
}

TEST(CoordinatedFileUpdateLock, NestedHoldsShareOneLockAndCopiesDoNotWait) {
    TempDir dir;
    const fs::path file = dir / "song.json";
    writeFile(file, "record");
    {
        // Both holds belong to this thread. The inner one below has just 50ms, so it would time
        // out if it waited for the outer.
        CoordinatedFile::UpdateLock outer(file, 1s);
        {
            // The same file named another way is the same hold.
            CoordinatedFile::UpdateLock inner(dir / "." / "song.json", 50ms);
            CoordinatedFile::copy(file, dir / "song.json.damaged");
        }
        // The end of the inner hold must not let the lock go; that happens when the outer one
        // ends.
        EXPECT_FALSE(lockableElsewhere(file));
    }
    EXPECT_TRUE(lockableElsewhere(file));
    EXPECT_EQ(readFile(dir / "song.json.damaged"), "record");
}

TEST(CoordinatedFileUpdateLock, AFileNotThereYetIsHeldThroughItsFolder) {
    TempDir dir;
    const fs::path file = dir / "lyrics.md";
    {
        CoordinatedFile::UpdateLock lock(file, 1s);
        EXPECT_FALSE(lockableElsewhere(file));
        // Its folder is held, so another new file there waits too, but not this
        // thread's own.
        EXPECT_FALSE(lockableElsewhere(dir / "notes.md"));
        // The probe from another thread was refused for this same name, so the hold is taken here
        // because the thread already has the folder.
        CoordinatedFile::UpdateLock other(dir / "notes.md", 50ms);
        CoordinatedFile::write("first text", file);
        // The file now exists, having been made during the hold, and has to be covered from that
        // moment on.
        EXPECT_FALSE(lockableElsewhere(file));
    }
    EXPECT_TRUE(lockableElsewhere(file));
    EXPECT_TRUE(lockableElsewhere(dir / "notes.md"));
    elsewhere([&] {
        CoordinatedFile::UpdateLock lock(file, 1s);
        EXPECT_EQ(CoordinatedFile::read(file, 1s), "first text");
    });
}

TEST(CoordinatedFile, AWriteRemovesOnlyItsOwnPatternsLeftoversOlderThanAMinute) {
    TempDir dir;
    const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // Sets an item's modification time back by the given number of seconds and keeps its access
    // time. It works on a link itself, both when reading and when setting the times: the link
    // below leads to song.json, which does not exist until the write, so following it would fail.
    auto age = [&](const std::string& name, std::chrono::seconds back) {
        const fs::path item = dir / name;
        struct stat st {};
        ASSERT_EQ(::lstat(item.c_str(), &st), 0);
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec -= back.count();
        ASSERT_EQ(::utimensat(AT_FDCWD, item.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    const std::string stale = ".song.json." + id + ".tmp";
    const std::string staleOther = ".lyrics.md." + id + ".tmp";
    const std::string fresh = ".notes.md." + id + ".tmp";
    // The names come close to the pattern but miss it, so they have to stay however old they are.
    const std::vector<std::string> others = {
        "song.json." + id + ".tmp",                             // not hidden
        ".song.json.0f8fad5b-d9cb-469f-a165-70867728950e.tmp",  // not our letter case
        ".song.json." + id + ".tmp.bak",                        // another extension
        "." + id + ".tmp",                                      // no name before the id
        ".song.json." + id.substr(1) + ".tmp",                  // no id
        "Take 1.tmp",
    };
    for (const auto& name : others)
        writeFile(dir / name, "not ours");
    writeFile(dir / stale, "left by a killed save");
    writeFile(dir / staleOther, "left by a killed save");
    writeFile(dir / fresh, "a save at work");
    // This folder and the link below bear matching names and are made old enough, yet have to
    // survive because they are not regular files.
    fs::create_directory(dir / (".album.json." + id + ".tmp"));
    fs::create_symlink("song.json", dir / (".link." + id + ".tmp"));
    fs::create_directory(dir / "takes");
    writeFile(dir / "takes" / stale, "another folder");
    // Done after the items are made, since making them sets their times. At 61s they are just past
    // the minute.
    for (const auto& name : folderEntryNames(dir.path()))
        if (name != fresh) age(name, 61s);
    // At 59s the file is just short of the minute, so the write has to come within a second of its
    // creation for it to count as fresh.
    age(fresh, 59s);
    // Far older than needed, so it is the folder it lies in, not its age, that keeps it.
    age("takes/" + stale, 3600s);

    EXPECT_TRUE(CoordinatedFile::isTemporaryFileName(stale));
    for (const auto& name : others)
        EXPECT_FALSE(CoordinatedFile::isTemporaryFileName(name)) << name;

    // The cleaning is a side effect of an ordinary write and covers its whole folder: the leftover
    // of lyrics.md goes although the write is for song.json.
    CoordinatedFile::write("{}", dir / "song.json");
    std::vector<std::string> expected = others;
    // The two stale names are missing from this list on purpose; they are what the write has to
    // remove.
    expected.insert(expected.end(), {fresh, ".album.json." + id + ".tmp", ".link." + id + ".tmp",
                                     "song.json", "takes"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntryNames(dir.path()), expected);
    EXPECT_TRUE(fs::exists(dir / "takes" / stale));
}

TEST(CoordinatedFile, AReadThatMeetsALockHeldInThisProcessStillTimesOutAtItsDeadline) {
    TempDir dir;
    const fs::path file = dir / "song.json";
    writeFile(file, "held");
    // The first promise tells this thread that the lock is taken, the second tells the holder to
    // let go. Without the first, the read could come before the lock and succeed.
    std::promise<void> locked, done;
    auto holder = std::async(std::launch::async, [&] {
        CoordinatedFile::UpdateLock lock(file, 1s);
        locked.set_value();
        done.get_future().wait();
    });
    locked.get_future().wait();
    // The file is local and there, yet the read does not pass the lock.
    expectTimedOutOnTime([&] { CoordinatedFile::read(file, 50ms); }, 50ms);
    EXPECT_EQ(CoordinatedFile::readAsItStands(file, 1s), "held");
    // Has to come before the get below, which waits for the holder to finish and would otherwise
    // never return. Once it returns, the lock is gone and 50ms are enough for the last read.
    done.set_value();
    holder.get();
    EXPECT_EQ(CoordinatedFile::read(file, 50ms), "held");
}
