#pragma once

// Waiting until what was written reaches the disk, so a power cut or a crash of the system
// keeps it.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace cadrillo {

// Syncs a file, or a folder's entries; false when it can't be opened or synced.
inline bool syncToDisk(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool done = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return done;
}

}  // namespace cadrillo
