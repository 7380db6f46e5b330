#pragma once

// A file's size and content modification time, read together: the mark by which a copy,
// a cache or a sync pass tells that the file changed. Each holder that stores a stamp
// keeps the time in its own stored unit, taken from here.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>

#include "core/model/Date.h"

namespace cadrillo {

struct FileStamp {
    std::int64_t size = 0;
    Date modified{};

    // None when the item is missing or its size or date cannot be read.
    static std::optional<FileStamp> of(const std::filesystem::path& file);
    // From a status already read: its size and its st_mtim.
    static FileStamp of(std::int64_t size, const std::timespec& modified);

    // Whole milliseconds since 1970, halves rounded away from zero.
    std::int64_t modifiedMilliseconds() const;
    // Seconds since 1970 with the fraction: whole seconds + nanoseconds / 1e9.
    double modifiedSeconds() const;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

}  // namespace cadrillo
