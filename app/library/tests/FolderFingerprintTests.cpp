// The library folder's fingerprint taken again and again, with another process changing
// real folders in between: each value equals a full walk's, and only the folders the
// system reported changed are listed.

#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/library/FolderFingerprint.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

// Gives each test a fresh library in a temporary folder: two songs, each with a text and a take,
// and a hidden folder beside them. Changes go through a shell in a process of its own, so the
// fingerprint can learn of them only from the file system.
class FolderFingerprintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* song : {"Band/Song A", "Band/Song B"}) {
            writeFile(root / song / "lyrics.md", "words\n");
            writeFile(root / song / "takes" / "Take 1.m4a", "audio");
        }
        writeFile(root / ".sync" / "state.json", "{}");
    }

    // Another program changes the folder, as a cloud drive or a file manager would.
    void outside(const std::string& script) {
        // Scripts run in the temporary folder, so `Lib/...` is inside the library and `Outside` is
        // beyond it. With -e the first failing command ends the script and shows in the exit code.
        QProcess writer;
        writer.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        writer.start("/bin/sh", {"-ec", QString::fromStdString(script)});
        // An ASSERT in a helper leaves only the helper: the test is marked failed but goes on.
        ASSERT_TRUE(writer.waitForFinished(60000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }

    // Declared before `root`, which is built from it.
    testsupport::TempDir dir;
    const fs::path root = dir / "Lib";
};

}  // namespace

// The steps build on one another, each script working on the tree the earlier ones left, so they
// can't be reordered: Song C is made in the fourth step and moved out in the ninth.
TEST_F(FolderFingerprintTest, ListsOnlyTheFoldersChangedAndGivesAFullWalksValue) {
    struct Change {
        const char* what;
        std::string script;
        // Whether the value differs from the one of the step before.
        bool changes;
        // Folders listed again to take the new value.
        std::size_t listed;
    };
    // A changed folder is listed itself, and a new or renamed one with everything below it. Making
    // Song C with its takes lists Band, Song C and takes, so 3; removing Song B lists Band alone,
    // so 1. Hidden files can cause a listing but leave the value as it was.
    const std::vector<Change> changes{
        {"nothing", ":", false, 0},
        {"a file written", "printf new > 'Lib/Band/Song A/lyrics.md'", true, 1},
        {"a file's time set", "touch -d 2001-02-03 'Lib/Band/Song B/lyrics.md'", true, 1},
        {"folders made with a file",
         "mkdir -p 'Lib/Band/Song C/takes' && : > 'Lib/Band/Song C/takes/t'", true, 3},
        {"a folder renamed", "mv 'Lib/Band/Song A' 'Lib/Band/Song Z'", true, 3},
        {"a file written in the renamed folder", "printf x >> 'Lib/Band/Song Z/takes/Take 1.m4a'",
         true, 1},
        {"a folder removed", "rm -r 'Lib/Band/Song B'", true, 1},
        {"hidden files written", "printf '{ }' > Lib/.sync/state.json && : > Lib/Band/.partial",
         false, 1},
        {"a folder moved out of the library", "mv 'Lib/Band/Song C' Outside", true, 1},
        {"a file written in the folder moved out", "printf y > 'Outside/takes/t'", false, 0},
        {"the folder moved back", "mv Outside 'Lib/Band/Song C'", true, 3},
        {"a file written in the folder moved back", "printf y > 'Lib/Band/Song C/takes/t'", true,
         1},
        {"a folder made in the root", "mkdir 'Lib/Other'", true, 2},
    };
    FolderFingerprint fingerprint(root);
    std::int64_t before = fingerprint.take();
    EXPECT_EQ(before, FolderFingerprint::walk(root));
    EXPECT_TRUE(fingerprint.watching());
    // The first value lists every folder not hidden: the root, Band, two songs, two takes.
    EXPECT_EQ(fingerprint.foldersListed(), 6u);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        outside(change.script);
        const std::int64_t now = fingerprint.take();
        // The full walk keeps no state between calls, so it serves as the reference for the value
        // taken step by step.
        EXPECT_EQ(now, FolderFingerprint::walk(root));
        EXPECT_EQ(now != before, change.changes);
        EXPECT_EQ(fingerprint.foldersListed(), change.listed);
        EXPECT_TRUE(fingerprint.watching());
        before = now;
    }
}

TEST_F(FolderFingerprintTest, WhenWatchesRunOutEveryValueIsAFullWalk) {
    // Three watches are too few for the tree's six folders, so watching has already ended after
    // the first value.
    FolderFingerprint fingerprint(root, 3);
    EXPECT_EQ(fingerprint.take(), FolderFingerprint::walk(root));
    EXPECT_FALSE(fingerprint.watching());
    for (const char* script : {"printf new > 'Lib/Band/Song A/takes/Take 1.m4a'",
                               "mkdir -p 'Lib/Band/Song C/takes'", "rm -r 'Lib/Band/Song B'"}) {
        SCOPED_TRACE(script);
        const std::int64_t before = FolderFingerprint::walk(root);
        outside(script);
        const std::int64_t now = fingerprint.take();
        // Shows that the script really changed the value; without it, a value that never moved
        // could go unnoticed.
        EXPECT_NE(now, before);
        EXPECT_EQ(now, FolderFingerprint::walk(root));
    }
}

TEST_F(FolderFingerprintTest, MoreChangesThanTheSystemQueuesAreSeenByListingAgain) {
    FolderFingerprint fingerprint(root);
    fingerprint.take();
    // Stays in use if the system's limit can't be opened for reading. With 16384, the script
    // touches 16384 / 2 + 100 = 8292 files, at least 16584 events, which is 200 more than the
    // queue holds.
    std::size_t queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    // Each new file is at least two events: made, then closed.
    outside("cd 'Lib/Band/Song A' && seq 1 " + std::to_string(queued / 2 + 100) +
            " | sed 's/^/f/' | xargs touch");
    EXPECT_EQ(fingerprint.take(), FolderFingerprint::walk(root));
    // All six folders are listed again, since lost events can't tell which of them changed.
    EXPECT_EQ(fingerprint.foldersListed(), 6u);
    EXPECT_TRUE(fingerprint.watching());
    outside("printf x > 'Lib/Band/Song B/lyrics.md'");
    EXPECT_EQ(fingerprint.take(), FolderFingerprint::walk(root));
    // A single listing shows that changes are followed folder by folder again after the overflow.
    EXPECT_EQ(fingerprint.foldersListed(), 1u);
}

TEST_F(FolderFingerprintTest, ARootRemovedAndMadeAgainIsWatchedAgain) {
    FolderFingerprint fingerprint(root);
    const std::int64_t first = fingerprint.take();
    outside("rm -r Lib");
    // A missing root still gives a value, equal to a walk's and different from the one before.
    const std::int64_t gone = fingerprint.take();
    EXPECT_EQ(gone, FolderFingerprint::walk(root));
    EXPECT_NE(gone, first);
    outside("mkdir -p 'Lib/Band/Song A' && printf w > 'Lib/Band/Song A/lyrics.md'");
    const std::int64_t back = fingerprint.take();
    EXPECT_EQ(back, FolderFingerprint::walk(root));
    EXPECT_NE(back, gone);
    outside("printf again > 'Lib/Band/Song A/lyrics.md'");
    EXPECT_EQ(fingerprint.take(), FolderFingerprint::walk(root));
    // The new tree has three folders, Lib, Band and Song A; listing just one shows that the remade
    // folders are watched and not walked in full.
    EXPECT_EQ(fingerprint.foldersListed(), 1u);
}
