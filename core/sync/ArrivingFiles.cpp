/*
 * Holds a flat hash set of paths and answers questions about folders from the path strings alone,
 * without touching the disk. A folder has arrivals when a stored path begins with its name and a
 * slash, so asking about one scans the set, while asking about a single file is one lookup. The
 * overloads for filesystem paths have the library make the folder relative, then hand over to the
 * string versions.
 */
#include "core/sync/ArrivingFiles.h"

#include "core/library/Library.h"
#include "core/sync/SyncPath.h"

namespace cadrillo {

ArrivingFiles::ArrivingFiles(const std::vector<SyncAction>& actions) {
    for (const auto& action : actions) {
        if (!action.is<SyncAction::Download>() && !action.is<SyncAction::Merge>()) continue;
        if (SyncPath::kind(action.path()) == SyncPath::audioKind) continue;
        insert(action.path());
    }
}

const ArrivingFiles& ArrivingFiles::empty() {
    static const ArrivingFiles none;
    return none;
}

ArrivingFiles ArrivingFiles::adding(const ArrivingFiles& other) const {
    ArrivingFiles both = *this;
    both.paths_.insert(other.paths_.begin(), other.paths_.end());
    return both;
}

void ArrivingFiles::insert(std::string_view path) {
    paths_.insert(SyncPath::nfc(path));
}

void ArrivingFiles::remove(std::string_view path) {
    paths_.erase(SyncPath::nfc(path));
}

std::size_t ArrivingFiles::count(std::string_view folder, std::size_t limit) const {
    const std::string normalized = SyncPath::nfc(folder);
    if (normalized.empty()) return std::min(limit, paths_.size());
    // The slash keeps a folder from matching its neighbours: "Rock/" matches "Rock/a.json" but not
    // "Rockabilly/a.json".
    const std::string prefix = normalized + "/";
    std::size_t found = 0;
    for (const auto& path : paths_) {
        // Checked before each path, so hasAny, which passes 1, ends the scan at the first match.
        if (found >= limit) break;
        if (path.starts_with(prefix)) ++found;
    }
    return found;
}

bool ArrivingFiles::hasAny(std::string_view folder) const {
    return count(folder, 1) > 0;
}

bool ArrivingFiles::contains(std::string_view file, std::string_view folder) const {
    const std::string normalizedFolder = SyncPath::nfc(folder);
    const std::string name = SyncPath::nfc(file);
    return paths_.contains(normalizedFolder.empty() ? name : normalizedFolder + "/" + name);
}

bool ArrivingFiles::hasAny(const std::filesystem::path& folder, const Library& library) const {
    // With nothing arriving the answer is known without asking the library for a relative path.
    if (paths_.empty()) return false;
    const auto relative = library.relativePath(folder);
    return relative && hasAny(*relative);
}

bool ArrivingFiles::contains(std::string_view file, const std::filesystem::path& folder,
                             const Library& library) const {
    if (paths_.empty()) return false;
    const auto relative = library.relativePath(folder);
    return relative && contains(file, *relative);
}

}  // namespace cadrillo
