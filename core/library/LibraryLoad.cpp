// Reading a whole library folder into a snapshot. The load only reads: it never writes,
// moves or creates anything, so it may run at any time, beside another load or beside
// another device's sync.

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/library/FileFacts.h"
#include "core/model/FinderOrder.h"
#include "core/library/Library.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/LoadContext.h"
#include "core/library/LoadedMeta.h"
#include "core/library/OrderedNode.h"
#include "core/model/AlbumMeta.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"
#include "core/model/UUID.h"

namespace fs = std::filesystem;

namespace cadrillo {

namespace {

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

std::string lowerASCII(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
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

template <class T>
LoadedMeta<T> readRecord(const Library& library, const fs::path& folder);

template <>
LoadedMeta<ProjectMeta> readRecord(const Library& library, const fs::path& folder) {
    return library.readProjectMeta(folder);
}
template <>
LoadedMeta<AlbumMeta> readRecord(const Library& library, const fs::path& folder) {
    return library.readAlbumMeta(folder);
}
template <>
LoadedMeta<SongMeta> readRecord(const Library& library, const fs::path& folder) {
    return library.readSongMeta(folder);
}

// A plain existence check: a cloud placeholder of the record does not count. Something
// there that cannot be examined counts as present, so its read reports the trouble.
bool recordPresent(const fs::path& file) {
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    return exists || ec;
}

}  // namespace

template <PackageMeta T>
std::vector<std::pair<fs::path, LoadedMeta<T>>> Library::readPackages(const fs::path& folder,
                                                                      LoadContext& context) const {
    const std::string recordFile(T::fileName);
    std::vector<fs::path> entries;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (isHiddenName(entry.path().filename().string())) continue;
            entries.push_back(entry.path().lexically_normal());
        }
    } catch (const fs::filesystem_error&) {
        if (folder.lexically_normal() == root_.lexically_normal()) throw;
        context.warnings.push_back(quoted(folder.filename().string()) +
                                   " couldn't be read; its contents are hidden for now.");
        return {};
    }
    sortInListingOrder(entries);

    std::vector<std::pair<fs::path, LoadedMeta<T>>> packages;
    for (fs::path& entry : entries) {
        if (!isDirectory(entry)) continue;
        const std::string name = entry.filename().string();
        if (!recordPresent(entry / recordFile)) {
            if (lowerASCII(entry.extension().string()) == "." + std::string(T::folderExtension)) {
                context.warnings.push_back(quoted(name) + " is missing " + recordFile +
                                           ". It may still be syncing.");
                context.stillSyncing = true;
            }
            continue;
        }
        std::optional<LoadedMeta<T>> loaded;
        try {
            loaded = readRecord<T>(*this, entry);
        } catch (const std::exception&) {
            context.warnings.push_back(quoted(name) +
                                       " couldn't be read (it may still be downloading).");
            context.stillSyncing = true;
            continue;
        }
        if (loaded->isDamaged) {
            context.warnings.push_back(quoted(name) + ": " + recordFile +
                                       " couldn't be read, so defaults are shown. It's backed "
                                       "up on the next edit.");
        } else if (context.seenIDs.contains(loaded->meta.id)) {
            // A copy of a package met earlier. The load never writes, so the copy is shown
            // with an id of its own derived from its path (the same on every load, so
            // orders that name it hold), and its record is left as it is.
            loaded->meta.id = stableUUID(entry.string());
            context.warnings.push_back(quoted(name) +
                                       " is a copy of another item but couldn't be given its "
                                       "own identity on disk.");
        }
        context.seenIDs.insert(loaded->meta.id);
        context.report(loaded->meta.title, recordFile);
        packages.emplace_back(std::move(entry), std::move(*loaded));
    }
    return packages;
}

template std::vector<std::pair<fs::path, LoadedMeta<ProjectMeta>>> Library::readPackages(
    const fs::path&, LoadContext&) const;
template std::vector<std::pair<fs::path, LoadedMeta<AlbumMeta>>> Library::readPackages(
    const fs::path&, LoadContext&) const;
template std::vector<std::pair<fs::path, LoadedMeta<SongMeta>>> Library::readPackages(
    const fs::path&, LoadContext&) const;

ChecklistProgress Library::checklistProgress(const fs::path& folder) const {
    try {
        const std::optional<std::string> text = readText("checklist.md", folder);
        if (!text) return {};
        return ChecklistDocument::parse(*text).progress();
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

SongNode makeSongNode(const Library& library, fs::path url, LoadedMeta<SongMeta> loaded,
                      LoadContext& context) {
    context.report(loaded.meta.title, "checklist.md");
    SongNode node;
    node.checklist = library.checklistProgress(url);
    node.takeFiles = library.takeFileNames(url);
    node.partFiles = library.partFileNames(url);
    node.url = std::move(url);
    node.meta = std::move(loaded.meta);
    node.isDamaged = loaded.isDamaged;
    return node;
}

std::vector<SongNode> songNodes(const Library& library, const fs::path& folder,
                                LoadContext& context) {
    std::vector<SongNode> songs;
    for (auto& [url, loaded] : library.readPackages<SongMeta>(folder, context))
        songs.push_back(makeSongNode(library, std::move(url), std::move(loaded), context));
    return songs;
}

ProjectNode makeProjectNode(const Library& library, fs::path url, LoadedMeta<ProjectMeta> loaded,
                            LoadContext& context) {
    std::vector<AlbumNode> albums;
    for (auto& [albumURL, album] : library.readPackages<AlbumMeta>(url, context)) {
        std::vector<SongNode> songs = songNodes(library, albumURL, context);
        AlbumNode node;
        node.songs = OrderedNode::ordered(std::move(songs), album.meta.trackOrder);
        node.checklist = library.checklistProgress(albumURL);
        node.url = std::move(albumURL);
        node.meta = std::move(album.meta);
        node.isDamaged = album.isDamaged;
        albums.push_back(std::move(node));
    }
    ProjectNode project;
    project.unsorted = OrderedNode::ordered(songNodes(library, url, context), {});
    project.albums = OrderedNode::ordered(std::move(albums), loaded.meta.albumOrder);
    project.url = std::move(url);
    project.meta = std::move(loaded.meta);
    project.isDamaged = loaded.isDamaged;
    return project;
}

}  // namespace

LibrarySnapshot Library::load(const LoadProgressCallback& progress) const {
    LoadContext context;
    context.progress = progress;

    // Every project record is read before any album or song record.
    auto projectPairs = readPackages<ProjectMeta>(root_, context);
    LibrarySnapshot snapshot;
    for (auto& [url, loaded] : projectPairs)
        snapshot.projects.push_back(
            makeProjectNode(*this, std::move(url), std::move(loaded), context));
    std::stable_sort(snapshot.projects.begin(), snapshot.projects.end(),
                     [](const ProjectNode& a, const ProjectNode& b) {
                         return OrderedNode::titleThenPathLess(a, b);
                     });

    try {
        snapshot.inbox = inbox();
    } catch (const std::exception&) {
        snapshot.inbox.clear();
    }
    try {
        for (auto& [url, list] : setLists())
            snapshot.setLists.push_back(SetListNode{url.filename().string(), std::move(list)});
    } catch (const std::exception&) {
        snapshot.setLists.clear();
    }

    snapshot.warnings = std::move(context.warnings);
    snapshot.stillSyncing = context.stillSyncing;
    return snapshot;
}

}  // namespace cadrillo
