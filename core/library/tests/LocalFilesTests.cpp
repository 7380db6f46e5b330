#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/LocalFiles.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

TEST(LocalFiles, ReadsTheMountTable) {
    const std::string text =
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "40 28 0:51 / /mnt/My\\040Music rw shared:7 - nfs4 server:/music rw,vers=4.2\n"
        "41 28 0:52 /sub /home/a\\134b rw master:1 shared:2 - fuse.rclone remote: rw\n"
        "garbage line\n"
        "42 28 x:y / /broken rw - ext4 /dev/vdb rw\n"
        "43 28 8:3 / /data rw - xfs /dev/sda3 rw";
    const auto mounts = LocalFiles::parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0], (LocalFiles::Mount{"/", "ext4", makedev(254, 0)}));
    EXPECT_EQ(mounts[1], (LocalFiles::Mount{"/mnt/My Music", "nfs4", makedev(0, 51)}));
    EXPECT_EQ(mounts[2], (LocalFiles::Mount{"/home/a\\b", "fuse.rclone", makedev(0, 52)}));
    EXPECT_EQ(mounts[3], (LocalFiles::Mount{"/data", "xfs", makedev(8, 3)}));
}

TEST(LocalFiles, OnlyDiskAndMemoryFileSystemsAreLocal) {
    for (const char* type : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "vfat", "zfs"})
        EXPECT_TRUE(LocalFiles::isLocalType(type)) << type;
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse", "fuse.rclone", "fuseblk", "9p",
                             "ceph", "proc", ""})
        EXPECT_FALSE(LocalFiles::isLocalType(type)) << type;
}

TEST(LocalFiles, OpensLocalFilesAndLeavesTheRestToTheWorkers) {
    TempDir dir;
    writeFile(dir / "a.md", "local");
    const int fd = LocalFiles::openForReading(dir / "a.md");
    ASSERT_NE(fd, LocalFiles::notLocal) << "the temporary folder is not on a local disk";
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 1);
    EXPECT_EQ(byte, 'l');
    ::close(fd);
    // A missing file fails as an open does.
    EXPECT_EQ(LocalFiles::openForReading(dir / "missing"), -1);
    EXPECT_EQ(errno, ENOENT);
    // A relative path is not known to be local.
    EXPECT_EQ(LocalFiles::openForReading("a.md"), LocalFiles::notLocal);

    // A link that leads onto another file system is not followed there, and the read
    // through it still succeeds on a worker.
    struct stat here {
    }, there{};
    if (::stat("/dev/shm", &there) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(dir.path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
        return;
    char pattern[] = "/dev/shm/cadrillo-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path other = pattern;
    writeFile(other / "b.md", "elsewhere");
    fs::create_symlink(other / "b.md", dir / "b.md");
    EXPECT_EQ(LocalFiles::openForReading(dir / "b.md"), LocalFiles::notLocal);
    EXPECT_EQ(CoordinatedFile::read(dir / "b.md", 10s), "elsewhere");
    fs::remove_all(other);
}
