#pragma once

// Cold reads for a benchmark: a library's own files dropped from the page cache (each
// written back with fdatasync, then dropped with posix_fadvise; nothing else is dropped, and
// no root is needed), and files worked on several threads at once.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace cadrillo::benchsupport {

inline std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

inline unsigned cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls work(file) for every file, on `threads` threads.
inline void onThreads(const std::vector<std::filesystem::path>& files, unsigned threads,
                      const std::function<void(const std::filesystem::path&)>& work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> started;
    for (unsigned t = 0; t < threads; ++t)
        started.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < files.size();)
                work(files[i]);
        });
}

// Writes each file back and drops its pages; a few files at a time, as each write-back
// waits on the disk.
inline void evict(const std::vector<std::filesystem::path>& files) {
    onThreads(files, cores(), [](const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    });
}

}  // namespace cadrillo::benchsupport
