#include "core/library/OfflineFileState.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/library/CloudItem.h"
#include "core/library/OfflineCopies.h"
#include "core/model/CloudPlaceholder.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

struct Properties {
    bool isRegularFile = false;
    bool isDirectory = false;
    std::int64_t size = 0;
    Date modified = distantPast;
};

// Symbolic links are looked at, not followed: a link is neither a file nor a folder
// here, so the walk never leaves the scanned folder through one.
std::optional<Properties> propertiesOf(const fs::path& item) {
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0) return std::nullopt;
    using namespace std::chrono;
    Properties p;
    p.isRegularFile = S_ISREG(st.st_mode);
    p.isDirectory = S_ISDIR(st.st_mode);
    p.size = static_cast<std::int64_t>(st.st_size);
    p.modified = Date(duration_cast<Date::duration>(seconds(st.st_mtim.tv_sec) +
                                                    nanoseconds(st.st_mtim.tv_nsec)));
    return p;
}

bool notOnThisComputer(const fs::path& item) {
    const auto values = cloudResourceValues(item);
    return values && values->isCloudItem &&
           values->downloadingStatus == DownloadingStatus::notDownloaded;
}

void scan(const fs::path& folder, const std::string& prefix, std::vector<OfflineFileState>& out) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec && names.empty()) return;
    // Directory order differs between file systems; a sorted walk gives the same plan
    // for the same folder everywhere.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const fs::path item = folder / name;
        const auto properties = propertiesOf(item);
        if (name.front() == '.') {
            const auto target = placeholderTarget(name);
            if (target && properties && properties->isRegularFile)
                out.push_back({prefix + *target, -1, properties->modified, false});
            // Hidden folders (".history", ".sync") and other hidden files add nothing.
            continue;
        }
        if (!properties) continue;
        if (properties->isRegularFile) {
            out.push_back(
                {prefix + name, properties->size, properties->modified, !notOnThisComputer(item)});
        } else if (properties->isDirectory) {
            scan(item, prefix + name + "/", out);
        }
    }
}

}  // namespace

std::vector<OfflineFileState> OfflineCopies::fileStates(const fs::path& root) {
    std::vector<OfflineFileState> states;
    try {
        scan(root, "", states);
    } catch (...) {
        return {};
    }
    return states;
}

}  // namespace cadrillo
