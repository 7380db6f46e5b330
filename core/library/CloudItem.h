#pragma once

// What the file system tells about an item kept in a cloud drive. This computer's file
// systems keep no such values: nothing is a cloud item, and every file that exists is
// current. A library copied from a cloud drive still holds its placeholder files
// ("." + name + ".icloud"), which count as their files in every existence test
// (fileOrPlaceholderExists) and in the scan of a library folder.

#include <filesystem>
#include <optional>

namespace cadrillo {

enum class DownloadingStatus { notDownloaded, downloaded, current };

struct CloudResourceValues {
    bool isCloudItem = false;
    std::optional<DownloadingStatus> downloadingStatus;
};

// None when the values cannot be read (the item is missing).
std::optional<CloudResourceValues> cloudResourceValues(const std::filesystem::path& item);

// True when the file is on this computer in its current version.
bool isDownloaded(const std::filesystem::path& file);

// Asks for a cloud item's contents. No cloud provider serves this computer's folders,
// so there is nothing to ask; the call exists so callers keep their one path.
void startDownloading(const std::filesystem::path& file);

}  // namespace cadrillo
