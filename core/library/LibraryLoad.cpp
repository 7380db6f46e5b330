#include "core/library/LibraryLoad.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "core/library/FileFacts.h"
#include "core/library/Inbox.h"
#include "core/library/Library.h"
#include "core/library/OrderedNode.h"
#include "core/library/PackageKind.h"
#include "core/library/Parallel.h"
#include "core/library/SetLists.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"
#include "core/model/AlbumMeta.h"
#include "core/model/FinderOrder.h"
#include "core/model/LibraryLayout.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"

namespace fs = std::filesystem;

namespace cadrillo {

namespace {

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

bool isHiddenName(const std::string& name) {
    return !name.empty() && name.front() == '.';
}

// Shorter names first, so an original folder is read before its numbered copies
// ("Song" before "Song 2" and "Song copy") and keeps its id.
void sortInListingOrder(std::vector<fs::path>& entries) {
    std::vector<std::pair<std::size_t, fs::path>> keyed;
    keyed.reserve(entries.size());
    for (fs::path& entry : entries)
        keyed.emplace_back(FinderOrder::characterCount(entry.filename().string()),
                           std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return FinderOrder::plainLess(a.second.filename().native(), b.second.filename().native());
    });
    entries.clear();
    for (auto& [length, entry] : keyed)
        entries.push_back(std::move(entry));
}

// The entries of a folder that are folders themselves, told by the listing's own type
// where the file system gives one, so most need no look of their own. Throws the
// listing's error.
struct FolderEntry {
    fs::path path;
    bool isFolder = false;
};

std::vector<FolderEntry> listedEntries(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        throw fs::filesystem_error("cannot list folder", folder,
                                   std::error_code(errno, std::system_category()));
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || isHiddenName(std::string(name))) continue;
        FolderEntry listed{(folder / std::string(name)).lexically_normal(), false};
        if (entry->d_type == DT_DIR)
            listed.isFolder = true;
        else if (entry->d_type == DT_UNKNOWN)
            listed.isFolder = isDirectory(listed.path);
        entries.push_back(std::move(listed));
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0)
        throw fs::filesystem_error("cannot list folder", folder,
                                   std::error_code(error, std::system_category()));
    return entries;
}

// A plain existence check: a cloud placeholder of the record does not count. Something
// there that cannot be examined counts as present, so its read reports the trouble.
bool recordPresent(const fs::path& file) {
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    return exists || ec;
}

}  // namespace

void LibraryLoad::report(const std::string& item, std::string_view file) {
    if (!progress_) return;
    ++reportCount_;
    progress_(LoadProgress{item, std::string(file), reportCount_});
}

template <PackageMeta T>
std::vector<std::pair<fs::path, LoadedMeta<T>>> LibraryLoad::readPackages(const fs::path& folder) {
    const std::string recordFile(T::fileName);
    std::vector<FolderEntry> listed;
    try {
        listed = listedEntries(folder);
    } catch (const fs::filesystem_error&) {
        if (folder.lexically_normal() == library_.root().lexically_normal()) throw;
        warnings_.push_back(quoted(folder.filename().string()) +
                            " couldn't be read; its contents are hidden for now.");
        return {};
    }
    std::vector<fs::path> entries;
    for (FolderEntry& entry : listed)
        if (entry.isFolder) entries.push_back(std::move(entry.path));
    sortInListingOrder(entries);

    // The records are read side by side; what each one means (warnings, ids, progress)
    // is then settled in listing order, as if they had been read one after another.
    struct Read {
        bool present = false;
        std::optional<LoadedMeta<T>> loaded;
    };
    std::vector<Read> reads(entries.size());
    Parallel::forEachIndex(entries.size(), [&](std::size_t i) {
        reads[i].present = recordPresent(entries[i] / recordFile);
        if (!reads[i].present) return;
        try {
            reads[i].loaded = library_.readMeta<T>(entries[i]);
        } catch (const std::exception&) {
        }
    });

    std::vector<std::pair<fs::path, LoadedMeta<T>>> packages;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        fs::path& entry = entries[i];
        const std::string name = entry.filename().string();
        if (!reads[i].present) {
            if (packageKindOfFolder(entry) == packageKind(T::folderExtension)) {
                warnings_.push_back(quoted(name) + " is missing " + recordFile +
                                    ". It may still be syncing.");
                stillSyncing_ = true;
            }
            continue;
        }
        std::optional<LoadedMeta<T>>& loaded = reads[i].loaded;
        if (!loaded) {
            warnings_.push_back(quoted(name) + " couldn't be read (it may still be downloading).");
            stillSyncing_ = true;
            continue;
        }
        if (loaded->isDamaged) {
            warnings_.push_back(quoted(name) + ": " + recordFile +
                                " couldn't be read, so defaults are shown. It's backed "
                                "up on the next edit.");
        } else if (seenIDs_.contains(loaded->meta.id)) {
            // A copy of a package met earlier. The load never writes, so the copy is shown
            // with an id of its own derived from its path (the same on every load, so
            // orders that name it hold), and its record is left as it is.
            loaded->meta.id = stableUUID(entry.string());
            warnings_.push_back(quoted(name) +
                                " is a copy of another item but couldn't be given its "
                                "own identity on disk.");
        }
        seenIDs_.insert(loaded->meta.id);
        report(loaded->meta.title, recordFile);
        packages.emplace_back(std::move(entry), std::move(*loaded));
    }
    return packages;
}

template std::vector<std::pair<fs::path, LoadedMeta<ProjectMeta>>> LibraryLoad::readPackages(
    const fs::path&);
template std::vector<std::pair<fs::path, LoadedMeta<AlbumMeta>>> LibraryLoad::readPackages(
    const fs::path&);
template std::vector<std::pair<fs::path, LoadedMeta<SongMeta>>> LibraryLoad::readPackages(
    const fs::path&);

ChecklistProgress LibraryLoad::checklistProgress(const fs::path& folder) const {
    try {
        const std::optional<std::string> text =
            library_.readText(LibraryLayout::checklistFileName, folder);
        if (!text) return {};
        return ChecklistDocument::parse(*text).progress();
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<SongNode> LibraryLoad::songNodes(const fs::path& folder) {
    auto pairs = readPackages<SongMeta>(folder);
    // Each song is announced before its files are read; the songs' files are then read
    // side by side, each node put in its song's place.
    for (const auto& [url, loaded] : pairs)
        report(loaded.meta.title, LibraryLayout::checklistFileName);
    std::vector<SongNode> songs(pairs.size());
    Parallel::forEachIndex(pairs.size(), [&](std::size_t i) {
        auto& [url, loaded] = pairs[i];
        SongNode& node = songs[i];
        node.checklist = checklistProgress(url);
        node.takeFiles = SongTakes::takeFileNames(url);
        node.partFiles = SongParts::partFileNames(url);
        node.url = std::move(url);
        node.meta = std::move(loaded.meta);
        node.isDamaged = loaded.isDamaged;
    });
    return songs;
}

ProjectNode LibraryLoad::projectNode(fs::path url, LoadedMeta<ProjectMeta> loaded) {
    std::vector<AlbumNode> albums;
    for (auto& [albumURL, album] : readPackages<AlbumMeta>(url)) {
        std::vector<SongNode> songs = songNodes(albumURL);
        AlbumNode node;
        node.songs = OrderedNode::ordered(std::move(songs), album.meta.trackOrder);
        node.checklist = checklistProgress(albumURL);
        node.url = std::move(albumURL);
        node.meta = std::move(album.meta);
        node.isDamaged = album.isDamaged;
        albums.push_back(std::move(node));
    }
    ProjectNode project;
    project.unsorted = OrderedNode::ordered(songNodes(url), {});
    project.albums = OrderedNode::ordered(std::move(albums), loaded.meta.albumOrder);
    project.url = std::move(url);
    project.meta = std::move(loaded.meta);
    project.isDamaged = loaded.isDamaged;
    return project;
}

LibrarySnapshot LibraryLoad::load(const LoadProgressCallback& progress) {
    warnings_.clear();
    seenIDs_.clear();
    stillSyncing_ = false;
    progress_ = progress;
    reportCount_ = 0;

    // Every project record is read before any album or song record.
    auto projectPairs = readPackages<ProjectMeta>(library_.root());
    LibrarySnapshot snapshot;
    for (auto& [url, loaded] : projectPairs)
        snapshot.projects.push_back(projectNode(std::move(url), std::move(loaded)));
    std::stable_sort(snapshot.projects.begin(), snapshot.projects.end(),
                     [](const ProjectNode& a, const ProjectNode& b) {
                         return OrderedNode::titleThenPathLess(a, b);
                     });

    try {
        snapshot.inbox = Inbox::inbox(library_);
    } catch (const std::exception&) {
        snapshot.inbox.clear();
    }
    try {
        for (auto& [url, list] : SetLists::setLists(library_))
            snapshot.setLists.push_back(SetListNode{url.filename().string(), std::move(list)});
    } catch (const std::exception&) {
        snapshot.setLists.clear();
    }

    snapshot.warnings = warnings_;
    snapshot.stillSyncing = stillSyncing_;
    return snapshot;
}

}  // namespace cadrillo
