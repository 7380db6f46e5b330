/*
 * Checks how files on local disks are told from those elsewhere, first on mount table text and
 * type names, then on real files. Opening for reading has three outcomes: a descriptor, -1 with
 * errno set, or notLocal, after which CoordinatedFile can still read the file. The last test runs
 * a Library on a mount point and looks for descriptors left behind when it is gone. What the
 * machine allows, such as mounting or writing to /dev/shm, decides which checks run.
 */
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/LocalFiles.h"
#include "core/model/SongMeta.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

TEST(LocalFiles, ReadsTheMountTable) {
    // The optional fields before the lone dash vary from none to two, so the type has to be looked
    // up after the dash and not at a fixed column. Octal escapes are undone: My\040Music becomes
    // "My Music". Of the six lines, the one without fields and the one with a device that isn't
    // numeric are skipped. The last one counts although no newline ends it.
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
    // An empty type counts as not local too, so a mount whose type isn't known goes the slower
    // way.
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
    // Has to come right after the open, since a later call may replace errno.
    EXPECT_EQ(errno, ENOENT);
    // A relative path is not known to be local.
    EXPECT_EQ(LocalFiles::openForReading("a.md"), LocalFiles::notLocal);

    // A link that leads onto another file system is not followed there, and the read
    // through it still succeeds on a worker.
    struct stat here {
    }, there{};
    // The rest needs a second, writable file system. Where /dev/shm is missing or on the same
    // device, the test ends here without failing.
    if (::stat("/dev/shm", &there) != 0 || ::access("/dev/shm", W_OK) != 0 ||
        ::stat(dir.path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
        return;
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/dev/shm/cadrillo-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path other = pattern;
    writeFile(other / "b.md", "elsewhere");
    fs::create_symlink(other / "b.md", dir / "b.md");
    // The link itself lies in a local folder; leaving that file system through it is enough for
    // notLocal.
    EXPECT_EQ(LocalFiles::openForReading(dir / "b.md"), LocalFiles::notLocal);
    EXPECT_EQ(CoordinatedFile::read(dir / "b.md", 10s), "elsewhere");
    // This folder lies outside dir, so it is removed by hand.
    fs::remove_all(other);
}

namespace {

// The mount point of the mount that holds the path, as the mount table says.
std::string mountPointOf(const fs::path& path) {
    std::string best;
    for (const auto& mount : LocalFiles::parseMountInfo(readFile("/proc/self/mountinfo"))) {
        const std::string& point = mount.point;
        // The longest matching mount point wins, and of two equally long ones the later line in
        // the table.
        if (!path.native().starts_with(point) || point.size() < best.size()) continue;
        // A match must end at a component boundary, or /mnt/a would claim /mnt/ab. The root is let
        // through separately because its slash is already part of the match.
        if (point == "/" || path.native().size() == point.size() ||
            path.native()[point.size()] == '/')
            best = point;
    }
    return best;
}

std::vector<std::string> openDescriptorTargets() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor can be closed between being listed and being read; such an entry is skipped
        // instead of throwing.
        std::error_code ec;
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec) out.push_back(target.string());
    }
    return out;
}

}  // namespace

TEST(LocalFiles, AMountALibraryUsedCanBeUnmountedOnceTheLibraryIsClosed) {
    TempDir dir;
    const fs::path point = dir / "card";
    fs::create_directories(point);
    // Mounting needs privileges that CI has; without them the descriptors tell instead.
    const bool mounted = ::mount("cadrillo-test", point.c_str(), "tmpfs", 0, "size=1m") == 0;
    const fs::path song = point / "Demo.cwso";
    {
        // Lives in an inner block, so that the library is destroyed, and whatever it holds is let
        // go, before the unmount is tried.
        Library library(point, nullptr, std::chrono::seconds(2));
        fs::create_directories(song);
        library.writeSongMeta(SongMeta(UUID::random(), "Demo"), song);
        // The mount table is looked at again only every few milliseconds: read until it
        // knows the new mount and the files on it open as local ones.
        int fd = LocalFiles::notLocal;
        // The steady clock keeps changes of the system time from stretching or cutting the ten
        // seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fd == LocalFiles::notLocal && std::chrono::steady_clock::now() < until)
            fd = LocalFiles::openForReading(song / "song.json");
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(library.readSongMeta(song).meta.title, "Demo");
        // The file is opened relative to this descriptor. Both must be closed below, since either
        // one left open would itself keep the mount busy.
        const int folder = LocalFiles::openFolder(song);
        ASSERT_GE(folder, 0);
        const int file = LocalFiles::openInFolder(folder, "song.json");
        EXPECT_GE(file, 0);
        ::close(file);
        ::close(folder);
    }
    if (mounted) {
        // A plain unmount fails while something on the mount is still open, and that refusal is
        // what the test looks for.
        const int unmounted = ::umount2(point.c_str(), 0);
        EXPECT_EQ(unmounted, 0) << std::strerror(errno);
        // Detaches the mount after a failure, so that it doesn't stay behind in the temporary
        // folder.
        if (unmounted != 0) ::umount2(point.c_str(), MNT_DETACH);
    } else {
        // Nothing was mounted, so the folder belongs to the file system around it; no open
        // descriptor may lead to that one's mount point.
        const std::string mountPoint = mountPointOf(point);
        for (const auto& target : openDescriptorTargets())
            EXPECT_NE(target, mountPoint);
    }
}
