/*
 * Lists, restores and purges what was deleted from a library. Each deleted item sits in its own
 * wrapper folder beside a record of what it was and where it came from. The list is rebuilt from
 * disk on each call and feeds the album check, the emptying and the purge by age. A restore first
 * settles on a destination, then moves the item, then puts a part or tab back into its song's
 * record, and drops the wrapper last, because the earlier steps still take files from it.
 */
#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/library/CoordinatedFile.h"
#include "core/library/DeletionRecord.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/StoredPaths.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view recordFileName = DeletionRecord::fileName;

// Looks at the entry itself without following links, so a link whose target is gone still counts
// as present. A failed look does not throw.
bool itemExists(const fs::path& item) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(item, ec));
}

// The names in a folder in listing order; hidden names left out unless asked for.
// Throws the listing's error.
std::vector<std::string> listNames(const fs::path& folder, bool withHidden) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (withHidden || !name.starts_with('.')) names.push_back(std::move(name));
    }
    return names;
}

std::string withoutExtension(const fs::path& name) {
    return name.stem().string();
}

// Names the missing place by the last component of the stored parent, without its extension:
// "A.cwpr/B.cwal" gives "B". A parent without a slash is used whole, and an empty one stays empty.
LibraryError locationMissing(const DeletedItem& item) {
    const std::string& parent = item.originalParent;
    const auto slash = parent.rfind('/');
    const std::string last = slash == std::string::npos ? parent : parent.substr(slash + 1);
    return LibraryError::originalLocationMissing(item.title,
                                                 last.empty() ? last : withoutExtension(last));
}

}  // namespace

// Builds one entry per wrapper whose record decodes and which holds at least one visible name
// besides that record. A wrapper that fails this is passed over, so one damaged record does not
// hide the others. An error in listing the outer folder does reach the caller.
std::vector<DeletedItem> Library::recentlyDeleted() const {
    const fs::path folder = root_ / RecentlyDeleted::folderName;
    if (!itemExists(folder)) return {};

    std::vector<DeletedItem> items;
    for (const std::string& name : listNames(folder, false)) {
        const fs::path wrapper = folder / name;
        // Only real folders are wrappers: a link here could lead anywhere.
        if (!isDirectory(wrapper)) continue;

        DeletionRecord record;
        try {
            record = DeletionRecord::decode(readData(wrapper / recordFileName));
        } catch (...) {
            continue;
        }

        std::vector<std::string> candidates;
        try {
            candidates = listNames(wrapper, false);
        } catch (...) {
            continue;
        }
        // The record lies beside the item and is not hidden, so without this it could be picked as
        // the item itself.
        std::erase(candidates, std::string(recordFileName));
        if (candidates.empty()) continue;

        auto chosen = candidates.end();
        // The recorded name wins. If nothing has that name, the first entry containing a project,
        // album or song record is taken, and failing that the first one listed.
        if (record.itemName) {
            chosen = std::find(candidates.begin(), candidates.end(), *record.itemName);
            if (chosen == candidates.end()) {
                chosen = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) {
                    for (std::string_view recordFile : {"project.json", "album.json", "song.json"})
                        if (itemExists(wrapper / c / recordFile)) return true;
                    return false;
                });
            }
        }
        if (chosen == candidates.end()) chosen = candidates.begin();

        DeletedItem item;
        item.wrapper = wrapper;
        item.itemURL = wrapper / *chosen;
        item.title = std::move(record.title);
        item.originalParent = std::move(record.originalParent);
        item.deletedAt = record.deletedAt;
        item.projectID = record.projectID;
        item.albumID = record.albumID;
        item.part = std::move(record.part);
        item.tab = std::move(record.tab);
        item.id = name;
        items.push_back(std::move(item));
    }
    // Newest first; items with equal times keep their listing order.
    std::stable_sort(items.begin(), items.end(), [](const DeletedItem& a, const DeletedItem& b) {
        return a.deletedAt > b.deletedAt;
    });
    return items;
}

// Compares the id stored in each deleted album's own metadata, not the one in the deletion record.
// Albums whose metadata can't be read count as no match.
bool Library::isAlbumInRecentlyDeleted(const UUID& albumID) const {
    for (const DeletedItem& item : recentlyDeleted()) {
        if (!itemExists(item.itemURL / "album.json")) continue;
        try {
            if (readAlbumMeta(item.itemURL).meta.id == albumID) return true;
        } catch (...) {
        }
    }
    return false;
}

// Finds a live project, or with `album` set a live album, by the id in its metadata, so a renamed
// folder is still found. Folders with unreadable metadata are skipped.
std::optional<fs::path> Library::findPackageFolder(const UUID& id, bool album) const {
    // Projects lie in the root, albums in projects; both in name order so that the
    // answer does not depend on the file system's listing order.
    auto folders = [](const fs::path& parent, std::string_view extension) {
        std::vector<fs::path> found;
        std::error_code ec;
        fs::directory_iterator it(parent, ec);
        // A listing error ends the walk without throwing, leaving the folders found so far.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            if (name.starts_with('.') || !isDirectory(path)) continue;
            std::string ext = path.extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (ext == extension) found.push_back(path);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const fs::path& project : folders(root_, ".cwpr")) {
        if (!album) {
            try {
                if (readProjectMeta(project).meta.id == id) return project;
            } catch (...) {
            }
            continue;
        }
        for (const fs::path& albumFolder : folders(project, ".cwal")) {
            try {
                if (readAlbumMeta(albumFolder).meta.id == id) return albumFolder;
            } catch (...) {
            }
        }
    }
    return std::nullopt;
}

// Tries the original parent, then the item's album, then its project, and throws when none is
// there. Parts and tabs accept the original parent only, since they belong to one particular song.
fs::path Library::restoreDestination(const DeletedItem& item) const {
    // A stored path that would lead out of the library counts as a place that is gone.
    if (const auto original = resolveInsideRoot(root_, item.originalParent);
        original && itemExists(*original))
        return *original;
    if (item.part || item.tab) throw locationMissing(item);

    const bool isAlbum = itemExists(item.itemURL / "album.json");
    if (!isAlbum && item.albumID) {
        if (auto album = findPackageFolder(*item.albumID, true)) return *album;
        // While the album is itself among the deleted items, the restore is refused instead of
        // falling through to the project. Once the album is found in neither place, the project is
        // used.
        if (isAlbumInRecentlyDeleted(*item.albumID)) throw locationMissing(item);
    }
    if (item.projectID)
        if (auto project = findPackageFolder(*item.projectID, false)) return *project;
    throw locationMissing(item);
}

// Returns the item's new path, whose name can differ from the old one when that is taken in the
// destination folder.
fs::path Library::restore(const DeletedItem& item) const {
    const fs::path folder = restoreDestination(item);
    const fs::path itemName = item.itemURL.filename();
    std::string ext = itemName.extension().string();
    // The extension is handed over without its dot, ".cwal" becoming "cwal", and as none when the
    // name has no extension.
    if (!ext.empty()) ext.erase(0, 1);
    const fs::path destination = FileNaming::uniqueFileURL(
        folder, itemName.stem().string(),
        ext.empty() ? std::nullopt : std::optional<std::string_view>(ext));
    CoordinatedFile::move(item.itemURL, destination);

    if (item.part || item.tab) restorePartOrTab(item, destination);

    std::vector<std::string> left;
    try {
        left = listNames(item.wrapper, true);
    } catch (...) {
    }
    // Hidden names are in this list too, so a sidecar that could not be moved because its target
    // existed keeps the wrapper in place.
    if (std::all_of(left.begin(), left.end(), [](const std::string& name) {
            return name == recordFileName || name == ".DS_Store";
        }))
        CoordinatedFile::remove(item.wrapper);
    return destination;
}

// Expects the file to have been moved already. The song folder is taken as two levels above it, so
// the destination must be a folder directly inside the song.
void Library::restorePartOrTab(const DeletedItem& item, const fs::path& restored) const {
    const fs::path folder = restored.parent_path();
    const fs::path songFolder = folder.parent_path();
    const std::string restoredName = restored.filename().string();

    if (item.part) {
        InstrumentPart part = *item.part;
        const std::string oldBase = fileNameWithoutExtension(part.file);
        const std::string newBase = fileNameWithoutExtension(restoredName);
        const std::string sidecar = "." + part.file + ".cadrillo.json";
        // Companions follow the part to its new name. If "Bass.mid" came back as "Bass 2.mid",
        // then "Bass.score" becomes "Bass 2.score" and ".Bass.mid.cadrillo.json" becomes ".Bass
        // 2.mid.cadrillo.json". The dot after the base keeps "Bassoon.score" from matching.
        for (const std::string& name : listNames(item.wrapper, true)) {
            std::string target;
            if (name == sidecar) {
                target = "." + restoredName + ".cadrillo.json";
            } else if (name.starts_with(oldBase + ".") && name != part.file) {
                target = newBase + name.substr(oldBase.size());
            } else {
                continue;
            }
            // A companion already at the destination is not overwritten; the deleted one stays in
            // the wrapper.
            if (itemExists(folder / target)) continue;
            CoordinatedFile::move(item.wrapper / name, folder / target);
        }
        // Changed only after the loop, which still compares against the old file name.
        part.file = restoredName;
        SongMeta meta = readSongMeta(songFolder).meta;
        // An id already in the song's record is not added again, and its existing entry is left as
        // it is.
        if (std::none_of(meta.parts.begin(), meta.parts.end(),
                         [&](const InstrumentPart& p) { return p.id == part.id; }))
            meta.parts.push_back(std::move(part));
        writeSongMeta(meta, songFolder);
    }
    if (item.tab) {
        TabPartRef tab = *item.tab;
        tab.file = restoredName;
        SongMeta meta = readSongMeta(songFolder).meta;
        if (std::none_of(meta.tabs.begin(), meta.tabs.end(),
                         [&](const TabPartRef& t) { return t.id == tab.id; }))
            meta.tabs.push_back(std::move(tab));
        writeSongMeta(meta, songFolder);
    }
}

// The offline copy is dropped only after the removal has returned without throwing, and only if
// the library keeps offline copies and the wrapper has a relative path.
void Library::purgeDeleted(const DeletedItem& item) const {
    const auto path = relativePath(item.wrapper);
    CoordinatedFile::remove(item.wrapper);
    if (offline_ && path) offline_->removeCopy(*path);
}

// Works on a list completed beforehand, so removing wrappers does not disturb the walk. Wrappers
// that the listing passes over stay on disk.
void Library::emptyRecentlyDeleted() const {
    for (const DeletedItem& item : recentlyDeleted())
        purgeDeleted(item);
}

// Purges items deleted strictly before `now` minus `days`. With 30 days the cutoff lies 2,592,000
// seconds back, and an item deleted exactly then is kept.
void Library::purgeRecentlyDeleted(std::int64_t days, Date now) const {
    const auto age = std::chrono::duration_cast<Date::duration>(
        std::chrono::duration<double>(static_cast<double>(days) * 86'400.0));
    const Date cutoff = now - age;
    for (const DeletedItem& item : recentlyDeleted())
        if (item.deletedAt < cutoff) purgeDeleted(item);
}

}  // namespace cadrillo
