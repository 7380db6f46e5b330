#pragma once

// Five plain file operations that other processes may run against at the same time.
// Readers and writers of this program (in any process) take advisory locks on the
// file itself: a shared lock for reading, an exclusive one for replacing. A write
// never changes the file in place; it writes a temporary file beside it and renames
// that over the target, so a reader sees the old or the new contents, never a part.
//
// Errors of the file system are thrown as std::filesystem::filesystem_error; the
// operations have no messages of their own.

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo::CoordinatedFile {

using Timeout = std::chrono::nanoseconds;

// A read whose deadline passed before it was given access to the file.
class TimedOut : public std::exception {
  public:
    const char* what() const noexcept override {
        return "The operation couldn't be completed. (CoordinatedFile.TimedOut)";
    }
};

// The whole file. With a timeout, the read runs on a worker; when it has not been
// granted access by the deadline (the file is locked by a writer, or its open blocks)
// it is abandoned and TimedOut is thrown on time. A read already granted access by
// then completes. Without a timeout the read runs on the caller's thread and waits as
// long as access takes.
std::string read(const std::filesystem::path& file, std::optional<Timeout> timeout = std::nullopt);

// Replaces the file whole: a temporary "." + name + "." + UUID + ".tmp" in the same
// folder is written, synced and renamed over the target, then the folder is synced.
// On failure the temporary file is removed and the old file is left as it was. The
// folder must exist.
void write(std::string_view bytes, const std::filesystem::path& file);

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

}  // namespace cadrillo::CoordinatedFile
