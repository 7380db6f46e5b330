// Moving items into Recently Deleted, listing them, putting them back and removing them
// for good.

#include "core/library/RecentlyDeleted.h"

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
#include "core/library/LibraryDocument.h"
#include "core/library/LibraryError.h"
#include "core/library/LibraryPaths.h"
#include "core/library/OfflineCopies.h"
#include "core/library/PackageKind.h"
#include "core/library/StoredPaths.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/PartExtras.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view deletionRecordName = DeletionRecord::fileName;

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

// Only the last extension goes: "a.b.c" gives "a.b".
std::string withoutExtension(const fs::path& name) {
    return name.stem().string();
}

// The title, or when a part of the song has it already, the title and the first number from
// 2 that no part has, so that two restored parts are told apart.
std::string freePartTitle(const std::vector<InstrumentPart>& parts, const std::string& title) {
    // With parts "Bass" and "Bass 2", a restored "Bass" becomes "Bass 3". The loop ends because a
    // song has finitely many parts.
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](const InstrumentPart& p) { return p.title == candidate; });
    };
    if (!taken(title)) return title;
    for (std::size_t n = 2;; ++n)
        if (std::string numbered = title + " " + std::to_string(n); !taken(numbered))
            return numbered;
}

// Used while another failure is being handled. An error in removing the folder is dropped so that
// the caller can rethrow the first one, which tells why the deletion failed.
void removeWrapper(const fs::path& wrapper) {
    std::error_code ignored;
    fs::remove_all(wrapper, ignored);
}

// Names the folder the item came from by the last component of its stored path, less the
// extension: "A/B.c" gives "B". An item from the root has an empty stored path and passes an empty
// name on.
LibraryError locationMissing(const DeletedItem& item) {
    const std::string& parent = item.originalParent;
    const auto slash = parent.rfind('/');
    const std::string last = slash == std::string::npos ? parent : parent.substr(slash + 1);
    return LibraryError::originalLocationMissing(item.title,
                                                 last.empty() ? last : withoutExtension(last));
}

}  // namespace

std::string RecentlyDeleted::originalParentPath(const fs::path& folder,
                                                const std::string& title) const {
    const std::string rootPath = standardizedPathText(library_.root());
    const std::string folderPath = standardizedPathText(folder);
    if (folderPath == rootPath) return {};
    // The slash at the end keeps a sibling with a longer name out: with root "/a/lib",
    // "/a/lib/P/B" gives "P/B", while "/a/lib2/P" is refused. A root of "/" already ends in its
    // slash, and a second one would match nothing.
    const std::string prefix = rootPath == "/" ? rootPath : rootPath + "/";
    if (!folderPath.starts_with(prefix)) throw LibraryError::outsideLibrary(title);
    return folderPath.substr(prefix.size());
}

// Looks at most two levels up. When the parent holds an album record, the project is sought one
// folder higher; otherwise the parent itself is tried as the project. A record that can't be read
// leaves its own id empty without stopping the search for the other, so a deletion still goes
// ahead.
ContainerIDs RecentlyDeleted::containerIDs(const fs::path& item) const {
    ContainerIDs ids;
    const fs::path parent = fs::path(standardizedPathText(item)).parent_path();
    auto projectOf = [&](const fs::path& folder) -> std::optional<UUID> {
        if (!itemExists(folder / ProjectMeta::fileName)) return std::nullopt;
        try {
            return library_.readProjectMeta(folder).meta.id;
        } catch (...) {
            return std::nullopt;
        }
    };
    if (itemExists(parent / AlbumMeta::fileName)) {
        try {
            ids.albumID = library_.readAlbumMeta(parent).meta.id;
        } catch (...) {
        }
        ids.projectID = projectOf(parent.parent_path());
    } else {
        ids.projectID = projectOf(parent);
    }
    return ids;
}

fs::path RecentlyDeleted::makeWrapper(const fs::path& item, const std::string& title,
                                      Date deletedAt, const std::optional<InstrumentPart>& part,
                                      const std::optional<TabPartRef>& tab) {
    // Worked out before any folder is made, so an item outside the library throws without leaving
    // a wrapper behind.
    const std::string originalParent = originalParentPath(item.parent_path(), title);

    const fs::path wrapper =
        LibraryLayout::recentlyDeletedFolder(library_.root()) / UUID::random().text();
    fs::create_directories(wrapper);

    DeletionRecord record;
    record.title = title;
    record.originalParent = originalParent;
    record.deletedAt = deletedAt;
    // Companions may later lie beside the item in the wrapper; the listing uses this name to tell
    // which entry is the item.
    record.itemName = item.filename().string();
    const ContainerIDs ids = containerIDs(item);
    record.projectID = ids.projectID;
    record.albumID = ids.albumID;
    record.part = part;
    record.tab = tab;
    try {
        library_.writeData(record.encoded(), wrapper / DeletionRecord::fileName);
    } catch (...) {
        // An empty wrapper would only ever be skipped by the listing.
        removeWrapper(wrapper);
        throw;
    }
    return wrapper;
}

// The record is written before the item moves, so an interruption between the two leaves the item
// at its old place and a wrapper with no item, which the listing skips. When the move fails, the
// new wrapper goes and the failure is passed on.
fs::path RecentlyDeleted::moveToRecentlyDeleted(const fs::path& item, const std::string& title,
                                                Date deletedAt,
                                                const std::optional<InstrumentPart>& part,
                                                const std::optional<TabPartRef>& tab) {
    const fs::path standardItem(standardizedPathText(item));
    const fs::path wrapper = makeWrapper(standardItem, title, deletedAt, part, tab);
    const auto path = library_.relativePath(standardItem);
    const fs::path destination = wrapper / standardItem.filename();
    try {
        CoordinatedFile::move(standardItem, destination);
    } catch (...) {
        removeWrapper(wrapper);
        throw;
    }
    // Reached only after the move succeeded, so a failed deletion keeps the offline copy. The path
    // is that of the old location, worked out above.
    if (library_.offline() && path) library_.offline()->removeCopy(*path);
    return destination;
}

void RecentlyDeleted::moveBeside(const std::pair<fs::path, fs::path>& moved,
                                 const std::vector<fs::path>& companions) {
    const fs::path wrapper = moved.second.parent_path();
    // The item itself is the first entry, so undoing takes it back along with its companions.
    std::vector<std::pair<fs::path, fs::path>> done{moved};
    for (const fs::path& companion : companions) {
        const fs::path destination = wrapper / companion.filename();
        try {
            CoordinatedFile::move(companion, destination);
        } catch (...) {
            bool allBack = true;
            // Undone last to first, and a failure on one entry doesn't stop the others from being
            // tried.
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                try {
                    CoordinatedFile::move(it->second, it->first);
                } catch (...) {
                    allBack = false;
                }
            }
            // If anything couldn't go back, the wrapper now holds it and must stay. Removing the
            // folder then would delete the user's file.
            if (allBack) removeWrapper(wrapper);
            throw;
        }
        done.emplace_back(companion, destination);
    }
}

// The originals never move, so a failure needs no undoing beyond dropping the wrapper with the
// partial copies in it. The offline copy is kept too, as the item still lies at its path.
fs::path RecentlyDeleted::copyToRecentlyDeleted(const fs::path& item,
                                                const std::vector<fs::path>& companions,
                                                const std::string& title, Date deletedAt,
                                                const std::optional<InstrumentPart>& part) {
    const fs::path standardItem(standardizedPathText(item));
    const fs::path wrapper = makeWrapper(standardItem, title, deletedAt, part, std::nullopt);
    try {
        CoordinatedFile::copy(standardItem, wrapper / standardItem.filename());
        for (const fs::path& companion : companions)
            CoordinatedFile::copy(companion, wrapper / companion.filename());
    } catch (...) {
        removeWrapper(wrapper);
        throw;
    }
    return wrapper / standardItem.filename();
}

std::vector<DeletedItem> RecentlyDeleted::recentlyDeleted() const {
    const fs::path folder = LibraryLayout::recentlyDeletedFolder(library_.root());
    if (!itemExists(folder)) return {};

    std::vector<DeletedItem> items;
    for (const std::string& name : listNames(folder, false)) {
        const fs::path wrapper = folder / name;
        // Only real folders are wrappers: a link here could lead anywhere.
        if (!isDirectory(wrapper)) continue;

        // A wrapper whose record or contents can't be read is passed over, so one bad folder
        // doesn't hide the other deletions. Only a failure to list Recently Deleted itself is
        // thrown.
        DeletionRecord record;
        try {
            record = DeletionRecord::decode(library_.readData(wrapper / deletionRecordName));
        } catch (...) {
            continue;
        }

        std::vector<std::string> candidates;
        try {
            candidates = listNames(wrapper, false);
        } catch (...) {
            continue;
        }
        // The record is not an item; a wrapper with nothing else visible has nothing to restore.
        std::erase(candidates, std::string(deletionRecordName));
        if (candidates.empty()) continue;

        auto chosen = candidates.end();
        // The recorded name decides when an entry still has it. If the item was renamed inside the
        // wrapper, the first entry that holds a package's record file is taken instead, since such
        // a folder is more likely the item than a companion.
        if (record.itemName) {
            chosen = std::find(candidates.begin(), candidates.end(), *record.itemName);
            if (chosen == candidates.end()) {
                chosen = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) {
                    return std::any_of(packageKinds.begin(), packageKinds.end(), [&](auto kind) {
                        return itemExists(wrapper / c / recordFileName(kind));
                    });
                });
            }
        }
        // Last resort, and the only rule for records that store no item name: the first entry in
        // listing order.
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
        // The wrapper's folder name doesn't change between listings, so an item keeps the same id
        // each time the folder is read afresh.
        item.id = name;
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const DeletedItem& a, const DeletedItem& b) {
        return a.deletedAt > b.deletedAt;
    });
    return items;
}

// Only albums deleted by themselves are found: the check is on each listed item, so an album
// inside a deleted project doesn't count. Each call makes a full listing and can throw its error.
bool RecentlyDeleted::isAlbumInRecentlyDeleted(const UUID& albumID) const {
    for (const DeletedItem& item : recentlyDeleted()) {
        if (!itemExists(item.itemURL / AlbumMeta::fileName)) continue;
        try {
            if (library_.readAlbumMeta(item.itemURL).meta.id == albumID) return true;
        } catch (...) {
        }
    }
    return false;
}

std::optional<fs::path> RecentlyDeleted::findPackageFolder(const UUID& id, bool album) const {
    // Projects lie in the root, albums in projects; both in name order so that the
    // answer does not depend on the file system's listing order.
    auto folders = [](const fs::path& parent, PackageKind kind) {
        std::vector<fs::path> found;
        // With the error code, a folder that can't be listed, or fails partway, gives what was
        // found so far instead of ending the whole search.
        std::error_code ec;
        fs::directory_iterator it(parent, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            if (name.starts_with('.') || !isDirectory(path)) continue;
            if (packageKindOfFolder(path) == kind) found.push_back(path);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const fs::path& project : folders(library_.root(), PackageKind::project)) {
        // A project search stops at this level and doesn't open albums. A folder whose record
        // can't be read can't be matched, so it is passed over.
        if (!album) {
            try {
                if (library_.readProjectMeta(project).meta.id == id) return project;
            } catch (...) {
            }
            continue;
        }
        for (const fs::path& albumFolder : folders(project, PackageKind::album)) {
            try {
                if (library_.readAlbumMeta(albumFolder).meta.id == id) return albumFolder;
            } catch (...) {
            }
        }
    }
    return std::nullopt;
}

// Tries the stored place first, then the album by id, then the project by id. It moves nothing, so
// `restore` can call it before touching the item.
fs::path RecentlyDeleted::restoreDestination(const DeletedItem& item) const {
    // A stored path that would lead out of the library counts as a place that is gone.
    if (const auto original = resolveInsideRoot(library_.root(), item.originalParent);
        original && itemExists(*original))
        return *original;
    // A part or tab belongs in a folder of its own song, and the stored ids name only albums and
    // projects, so no other place would do.
    if (item.part || item.tab) throw locationMissing(item);

    const bool isAlbum = itemExists(item.itemURL / AlbumMeta::fileName);
    if (!isAlbum && item.albumID) {
        if (auto album = findPackageFolder(*item.albumID, true)) return *album;
        // A song whose album is itself in Recently Deleted is not put loose into the project; it
        // has to wait until the album is back. When the album is in neither place, the project is
        // tried next.
        if (isAlbumInRecentlyDeleted(*item.albumID)) throw locationMissing(item);
    }
    if (item.projectID)
        if (auto project = findPackageFolder(*item.projectID, false)) return *project;
    throw locationMissing(item);
}

fs::path RecentlyDeleted::restore(const DeletedItem& item) {
    const fs::path folder = restoreDestination(item);
    const fs::path itemName = item.itemURL.filename();
    // The name is split for the search for a free one, and `extension()` includes the dot, which
    // is dropped: "Take.wav" gives "Take" and "wav".
    std::string ext = itemName.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    const fs::path destination = FileNaming::uniqueFileURL(
        folder, itemName.stem().string(),
        ext.empty() ? std::nullopt : std::optional<std::string_view>(ext));
    CoordinatedFile::move(item.itemURL, destination);

    // Side files come after the item because they are named after the name it finally got, which
    // may differ from its old one.
    if (item.part || item.tab)
        restorePartOrTab(item, destination);
    else
        restoreDamagedCopies(item, destination);

    // Hidden names are listed too, so that a hidden leftover counts. A side file that stayed
    // because its name was taken keeps the wrapper, and with it the file, in place.
    std::vector<std::string> left;
    try {
        left = listNames(item.wrapper, true);
    } catch (...) {
    }
    if (std::all_of(left.begin(), left.end(), [](const std::string& name) {
            return name == deletionRecordName || name == LibraryLayout::folderViewFileName;
        }))
        CoordinatedFile::remove(item.wrapper);
    return destination;
}

// The restored file lies in a folder directly inside its song, so the song is two levels above the
// file.
void RecentlyDeleted::restorePartOrTab(const DeletedItem& item, const fs::path& restored) {
    const fs::path folder = restored.parent_path();
    const fs::path songFolder = folder.parent_path();
    const std::string restoredName = restored.filename().string();

    if (item.part) {
        InstrumentPart part = *item.part;
        // Side files follow the part's new base name. If "bass.mid" comes back as "bass 2.mid",
        // then "bass.xyz" becomes "bass 2.xyz". The dot after the old base keeps "bassoon.xyz"
        // from being taken for one of them.
        const std::string oldBase = fileNameWithoutExtension(part.file);
        const std::string newBase = fileNameWithoutExtension(restoredName);
        const std::string sidecar = PartExtras::fileName(part.file);
        // The names are collected before anything moves, so the moves can't disturb the walk
        // through the folder.
        for (const std::string& name : listNames(item.wrapper, true)) {
            std::string target;
            if (name == sidecar) {
                target = PartExtras::fileName(restoredName);
            } else if (name.starts_with(oldBase + ".") && name != part.file) {
                target = newBase + name.substr(oldBase.size());
            } else {
                continue;
            }
            // Never replaces a file already in the song; the side file stays in the wrapper.
            if (itemExists(folder / target)) continue;
            CoordinatedFile::move(item.wrapper / name, folder / target);
        }
        // Set only after the loop, which compares against the old file name.
        part.file = restoredName;
        library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            // A part deleted by copying may still be listed in the song, so an id already there is
            // not added twice. The title is made free inside the update, against the parts the
            // song has at that moment.
            if (std::none_of(meta.parts.begin(), meta.parts.end(),
                             [&](const InstrumentPart& p) { return p.id == part.id; })) {
                part.title = freePartTitle(meta.parts, part.title);
                meta.parts.push_back(part);
            }
        });
    }
    if (item.tab) {
        restoreDamagedCopies(item, restored);
        TabPartRef tab = *item.tab;
        tab.file = restoredName;
        // Guarded by id as for parts, but the tab is added as recorded apart from its file name.
        library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            if (std::none_of(meta.tabs.begin(), meta.tabs.end(),
                             [&](const TabPartRef& t) { return t.id == tab.id; }))
                meta.tabs.push_back(tab);
        });
    }
}

// The item has already left the wrapper, but its old path still serves to find the copies named
// after it. What follows the old name is kept: "A.x.damaged" beside "A.x" becomes "A 2.x.damaged"
// when the item came back as "A 2.x".
void RecentlyDeleted::restoreDamagedCopies(const DeletedItem& item, const fs::path& restored) {
    const std::string itemName = item.itemURL.filename().string();
    for (const fs::path& copy : LibraryDocument::damagedCopies(item.wrapper / itemName)) {
        const fs::path target =
            restored.parent_path() /
            (restored.filename().string() + copy.filename().string().substr(itemName.size()));
        // A name already taken there is left alone, and the copy remains in the wrapper.
        if (itemExists(target)) continue;
        CoordinatedFile::move(copy, target);
    }
}

// The offline copy goes only after the wrapper is removed, so a failed removal leaves both.
void RecentlyDeleted::purgeDeleted(const DeletedItem& item) {
    const auto path = library_.relativePath(item.wrapper);
    CoordinatedFile::remove(item.wrapper);
    if (library_.offline() && path) library_.offline()->removeCopy(*path);
}

// The listing is complete before the first removal. Wrappers it skips, such as those without a
// readable record, are not removed.
void RecentlyDeleted::emptyRecentlyDeleted() {
    for (const DeletedItem& item : recentlyDeleted())
        purgeDeleted(item);
}

// Days count as 86,400 seconds each, whatever the calendar does: 30 days are 2,592,000 seconds. An
// item deleted exactly at the cutoff stays, and with 0 days everything deleted before `now` goes.
void RecentlyDeleted::purgeRecentlyDeleted(std::int64_t days, Date now) {
    const auto age = std::chrono::duration_cast<Date::duration>(
        std::chrono::duration<double>(static_cast<double>(days) * 86'400.0));
    const Date cutoff = now - age;
    for (const DeletedItem& item : recentlyDeleted())
        if (item.deletedAt < cutoff) purgeDeleted(item);
}

}  // namespace cadrillo
