#pragma once

// Which file a player opens for a library audio file: the file itself, or its offline
// copy (see OfflineCopies). The copy stands in for a file that is not on this computer,
// and for a large uncompressed recording while the copy is current.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace cadrillo {

class Library;

namespace OfflinePlayback {

// Above this size an uncompressed recording counts as large.
inline constexpr std::int64_t largeRecordingBytes = 10'000'000;
inline constexpr std::array<std::string_view, 5> uncompressedExtensions{"wav", "aif", "aiff", "caf",
                                                                        "flac"};

// Play a large uncompressed recording (by the extension of the path's last component,
// in any letter case) from its offline copy.
bool prefersCopy(std::string_view path, std::int64_t size);

// The file a player opens for a library audio file: the file itself; its offline copy
// when the file is missing or a cloud placeholder (asking for the download and marking
// the copy stale); or the current copy of a large recording. A library without offline
// copies, or a file outside it, plays itself.
std::filesystem::path playableURL(const std::filesystem::path& url,
                                  const std::optional<Library>& library);

}  // namespace OfflinePlayback

}  // namespace cadrillo
