/*
 * Chooses between a library file and its offline copy for playing. An absent file is replaced by
 * whatever copy is recorded, and the path is marked stale; a present one gives way only to a copy
 * with the same size and date, and only if it is large and uncompressed. In the remaining cases
 * the caller gets its own url back, even when nothing exists there.
 */
#include "core/library/OfflinePlayback.h"

#include <algorithm>
#include <string>

#include "core/library/CloudItem.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/OfflineCopies.h"
#include "core/text/Unicode.h"

namespace cadrillo::OfflinePlayback {

namespace fs = std::filesystem;

namespace {

// The text after the last "." of the last component, lower-cased.
std::string pathExtension(std::string_view path) {
    // The folder part is cut off first, so "a.b/c" has no extension.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return text::lowercased(name.substr(dot + 1));
}

}  // namespace

bool prefersCopy(std::string_view path, std::int64_t size) {
    const std::string extension = pathExtension(path);
    return size > largeRecordingBytes &&
           std::find(uncompressedExtensions.begin(), uncompressedExtensions.end(), extension) !=
               uncompressedExtensions.end();
}

fs::path playableURL(const fs::path& url, const std::optional<Library>& library) {
    if (!library || !library->offline()) return url;
    const auto relative = library->relativePath(url);
    if (!relative) return url;
    OfflineCopies& copies = *library->offline();
    const auto values = cloudResourceValues(url);
    // exists also returns false on an error, so a file that cannot be examined counts as absent.
    std::error_code missing;
    // A placeholder of a file kept in the cloud is no file to play.
    const bool absent = !fs::exists(url, missing) ||
                        (values && values->isCloudItem &&
                         values->downloadingStatus == DownloadingStatus::notDownloaded);
    if (absent) {
        const auto copy = copies.copyURL(*relative);
        if (!copy) return url;
        // The download is requested only when a copy can stand in meanwhile.
        startDownloading(url);
        copies.markStale(*relative);
        return *copy;
    }
    const auto stamp = fileSizeAndDate(url);
    if (!stamp) {
        copies.clearStale(*relative);
        return url;
    }
    if (prefersCopy(*relative, stamp->size))
        if (const auto copy = copies.currentCopyURL(*relative, stamp->size, stamp->modified))
            return *copy;
    copies.clearStale(*relative);
    return url;
}

}  // namespace cadrillo::OfflinePlayback
