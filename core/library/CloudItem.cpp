/*
 * Answers cloud queries from plain existence checks on the local disk, with isDownloaded building
 * on cloudResourceValues.
 */
#include "core/library/CloudItem.h"

#include <system_error>

namespace cadrillo {

namespace fs = std::filesystem;

// Looks at a symlink itself, not its target; a failed status lookup also gives none.
std::optional<CloudResourceValues> cloudResourceValues(const fs::path& item) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(item, ec))) return std::nullopt;
    return CloudResourceValues{false, DownloadingStatus::current};
}

// The last check follows links, so a dangling symlink has values yet is not downloaded.
bool isDownloaded(const fs::path& file) {
    const auto values = cloudResourceValues(file);
    if (!values) return false;
    if (values->isCloudItem) return values->downloadingStatus == DownloadingStatus::current;
    std::error_code ec;
    return fs::exists(file, ec);
}

void startDownloading(const fs::path&) {}

}  // namespace cadrillo
