#pragma once

// Plain file operations that other processes may run against at the same time,
// and an exclusive hold for changing a file from its read to its replacement.
// Readers and writers of this program (in any process) take advisory locks on the
// file itself: a shared lock for reading, an exclusive one for replacing. A write
// never changes the file in place; it writes a temporary file beside it and renames
// that over the target, so a reader sees the old or the new contents, never a part.
// Only regular files are ever read: a pipe, a socket, a device or a folder under a
// file's name fails at once, so nothing waits on what stands in a file's place.
//
// Errors of the file system are thrown as std::filesystem::filesystem_error; the
// operations have no messages of their own.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo::CoordinatedFile {

using Timeout = std::chrono::nanoseconds;

// A read whose deadline passed before it was given access to the file, or an update
// lock that could not be had by its deadline.
class TimedOut : public std::exception {
  public:
    const char* what() const noexcept override {
        return "The operation couldn't be completed. (CoordinatedFile.TimedOut)";
    }
};

// A file larger than the read's size limit; none of it was kept.
class TooLarge : public std::exception {
  public:
    const char* what() const noexcept override {
        return "The operation couldn't be completed. (CoordinatedFile.TooLarge)";
    }
};

// How long a read without a timeout, a write and a copy wait for a lock that another
// program holds on the file before they give up with TimedOut: a program that hangs
// while it holds its lock must not hang this one.
inline constexpr std::chrono::seconds lockWaitLimit{30};

// The whole file. With a timeout, a file on a local file system whose lock is free is
// read at once on the caller's thread; any other read (the file is locked by a writer,
// or lies where its open or read may block) runs on a worker, and when it has not been
// granted access by the deadline it is abandoned and TimedOut is thrown on time. A read
// already granted access by then completes. Without a timeout the read runs on the caller's
// thread and waits for the file's lock up to `lockWaitLimit`. A file larger than `maxSize`
// throws TooLarge without being read. Anything but a regular file fails with
// std::errc::not_supported.
std::string read(const std::filesystem::path& file, std::optional<Timeout> timeout = std::nullopt,
                 std::optional<std::uint64_t> maxSize = std::nullopt);

// A file of a folder on a local file system (one LocalFiles::openFolder opened, or another
// on the same file system), read at once when `read` with a
// timeout would read it on the caller's thread: a regular file (not a link) whose lock
// is free, up to the size in its facts (a file that grows meanwhile shows a newer time).
// `file` is its path, for errors and for this thread's holds. `missing` when
// nothing has the name; `elsewhere` when it must be read the usual way, with `facts` set
// when it was opened. TooLarge as `read`.
struct FolderRead {
    enum class Outcome { read, missing, elsewhere };
    Outcome outcome = Outcome::elsewhere;
    std::string bytes;
    std::optional<struct stat> facts;  // of the open file
};
FolderRead readInFolder(int folder, const std::string& name, const std::filesystem::path& file,
                        std::optional<std::uint64_t> maxSize = std::nullopt);

// The whole file as it stands, taking no lock, at once or on a worker within the deadline
// as `read`. For a reader kept out by a lock held too long: writers of this program only
// ever replace files whole, so what stands there is complete.
std::string readAsItStands(const std::filesystem::path& file, Timeout timeout,
                           std::optional<std::uint64_t> maxSize = std::nullopt);

// Replaces the file whole: a temporary "." + name + "." + UUID + ".tmp" in the same
// folder is written, synced and renamed over the target, then the folder is synced.
// On failure the temporary file is removed and the old file is left as it was. The
// folder must exist. Temporary files of that pattern in the folder that are older than
// `staleTemporaryAge` (left by a writer that was killed) are removed afterwards. A lock
// on the file held elsewhere past `lockTimeout` throws TimedOut and changes nothing.
// `durable` false leaves out both syncs, for files that are only a cache checked when
// read: a crash may then leave the old file, or the new one empty or cut short.
void write(std::string_view bytes, const std::filesystem::path& file,
           Timeout lockTimeout = lockWaitLimit, bool durable = true);

// Moves a file or folder. Never replaces: an existing destination fails with
// std::errc::file_exists and leaves both items as they were. Across file systems the
// item is copied and then the source removed.
void move(const std::filesystem::path& source, const std::filesystem::path& destination);

// Copies a file or folder whole. Never replaces an existing destination; a copy that
// fails part-way removes what it made.
void copy(const std::filesystem::path& source, const std::filesystem::path& destination);

// Removes a file or a folder with its contents. A missing item fails with
// std::errc::no_such_file_or_directory.
void remove(const std::filesystem::path& item);

// The most reads that may be waiting or reading on workers at once; reads beyond it
// queue, and time out in the queue when their deadline passes first.
inline constexpr int maxReadWorkers = 4;

// How old a temporary file of the write pattern must be before a write in its folder
// takes it for the leftover of a killed writer.
inline constexpr std::chrono::seconds staleTemporaryAge{60};

// Whether the name is one of the temporary names `write` gives its files.
bool isTemporaryFileName(std::string_view name);

// An exclusive lock of one file for a read-modify-write, held from before the read
// until after the replacement is in place: another holder of the same file, in this
// or another process, waits and then reads this one's result. Plain writers of the
// file wait too; readers wait for their shared lock as they do for any writer. While
// a thread holds it, that thread's reads, writes and copies of the file use the hold
// instead of locking, and a nested lock of the same file by that thread shares it.
// A file that does not exist yet (or may not be opened for writing) is held through
// a lock of its folder until it is written. Release it on the thread that took it.
class UpdateLock {
  public:
    // Tries at once, then waits until the timeout; throws TimedOut when the lock is
    // still held elsewhere by then, or the file system's error (a file's name taken
    // by anything but a regular file fails with std::errc::not_supported).
    UpdateLock(const std::filesystem::path& file, Timeout timeout);
    UpdateLock(UpdateLock&& other) noexcept;
    UpdateLock& operator=(UpdateLock&&) = delete;
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    ~UpdateLock();

    struct Hold;

  private:
    Hold* hold_;
};

}  // namespace cadrillo::CoordinatedFile
