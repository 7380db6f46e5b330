#pragma once

// The offline copy pass of a library that keeps offline copies: byte copies of records
// and texts, small AAC copies of audio files, downloads of files not on this computer,
// and the removal of copies whose files went. And the choice of the file a player opens
// for a library audio file: the file itself, or its copy.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/library/OfflineFileState.h"

namespace cadrillo {

class Library;
class OfflineCopies;

namespace OfflineSync {

// The least free space on the library's volume for an encode to start.
inline constexpr std::int64_t minimumFreeBytes = 1'000'000'000;
inline constexpr std::size_t bufferFrames = 32768;

// Bytes available to this user on the folder's volume (statvfs f_bavail); none when
// it can't be read. Tests put their own query in place.
using FreeSpaceQuery = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;
std::optional<std::int64_t> availableSpace(const std::filesystem::path& folder);
void setFreeSpaceQuery(FreeSpaceQuery query);

// One pass; the copies made plus the copies removed. Never throws.
std::int64_t perform(const Library& library);

// Makes the small copy of the audio file at `path`; true when a new copy was put in
// place. A file that changed while it was encoded gets none. Never throws.
bool encodeCopy(const std::string& path, const OfflineFileState& state, const Library& library,
                OfflineCopies& copies);

// Writes the AAC copy of the source (resampled to 48 kHz above it, mixed down to
// stereo above two channels). Throws the audio file error.
void encodeAudio(const std::filesystem::path& source, const std::filesystem::path& destination,
                 int bitRate);

}  // namespace OfflineSync

}  // namespace cadrillo
