#pragma once

// The numbers and rules the recordings downloader and the offline copies of
// recordings share.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/OfflinePlayback.h"
#include "core/model/Date.h"

namespace cadrillo::RecordingStoragePolicy {

// Above this size an uncompressed recording counts as large.
using OfflinePlayback::largeRecordingBytes;
// The least time between two fetch attempts of one recording.
inline constexpr std::chrono::seconds retryInterval{300};
// What must stay free on the volume to make an offline copy.
inline constexpr std::int64_t minimumFreeBytes = 1'000'000'000;
using OfflinePlayback::uncompressedExtensions;

// The paths of recordings among them, in ascending text order: the order of fetching.
std::vector<std::string> recordings(const std::vector<std::string>& paths);

// In the given order, the paths never tried or last tried at least retryInterval ago.
std::vector<std::string> due(const std::vector<std::string>& paths,
                             const std::map<std::string, Date>& lastAttempt, Date now);

// Play a large uncompressed recording from its offline copy.
using OfflinePlayback::prefersCopy;

// Bits per second of an offline copy.
int copyBitRate(std::string_view path, std::int64_t size);

bool hasRoomForCopy(std::int64_t availableBytes);

}  // namespace cadrillo::RecordingStoragePolicy
