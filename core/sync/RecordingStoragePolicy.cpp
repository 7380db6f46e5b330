/*
 * Selects recordings by file extension, filters out those tried too recently and sets the bit rate
 * and free-space rule for offline copies, all from the arguments alone with no state kept.
 */
#include "core/sync/RecordingStoragePolicy.h"

#include <algorithm>

#include "core/model/TakeList.h"
#include "core/sync/SyncPath.h"
#include "core/text/Unicode.h"

namespace cadrillo::RecordingStoragePolicy {

namespace {

// The text after the last "." of the last component, lower-cased.
std::string pathExtension(std::string_view path) {
    const std::string_view name = SyncPath::lastComponent(path);
    // Searching only the last component keeps dots in folder names out: "v1.2/take" has no
    // extension, while "v1.2/a.b.WAV" gives "wav".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return text::lowercased(name.substr(dot + 1));
}

template <std::size_t N>
bool among(const std::array<std::string_view, N>& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

}  // namespace

std::vector<std::string> recordings(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths)
        if (among(audioFileExtensions, pathExtension(path))) out.push_back(path);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> due(const std::vector<std::string>& paths,
                             const std::map<std::string, Date>& lastAttempt, Date now) {
    std::vector<std::string> out;
    for (const auto& path : paths) {
        const auto it = lastAttempt.find(path);
        // With the interval of 300 seconds, an attempt 299 seconds ago holds the path back and one
        // 300 seconds ago lets it through.
        if (it == lastAttempt.end() || now - it->second >= retryInterval) out.push_back(path);
    }
    return out;
}

int copyBitRate(std::string_view path, std::int64_t size) {
    // At 256,000 bits per second a minute takes about 1.92 MB, twice that of the lower rate.
    return prefersCopy(path, size) ? 256'000 : 128'000;
}

bool hasRoomForCopy(std::int64_t availableBytes) {
    return availableBytes >= minimumFreeBytes;
}

}  // namespace cadrillo::RecordingStoragePolicy
