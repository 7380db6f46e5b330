/*
 * Writes a file's modification time and size as one text, the stamp by which the cache tells a
 * changed session file from an unchanged one.
 */
#include "core/multitrack/DAWSessionCache.h"

#include <charconv>

namespace cadrillo {

DAWSessionCache& DAWSessionCache::shared() {
    static DAWSessionCache cache;
    return cache;
}

std::string DAWSessionCache::stampText(const FileStamp& stamp) {
    const double seconds = std::chrono::duration<double>(stamp.modified.time_since_epoch()).count();
    char buffer[64];
    // to_chars writes no terminating null, so result.ptr alone marks where the digits end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return std::string(buffer, result.ptr) + "|" + std::to_string(stamp.size);
}

std::optional<std::string> DAWSessionCache::stamp(const std::filesystem::path& file) {
    const auto facts = fileSizeAndDate(file);
    if (!facts) return std::nullopt;
    return stampText(*facts);
}

}  // namespace cadrillo
