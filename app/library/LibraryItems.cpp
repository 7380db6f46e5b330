/*
 * Changes the library's packages on disk and keeps the shown snapshot and the selection in step.
 * An edit finds its folder through the current snapshot, works on a copy of the library handle and
 * ends with a reload through the model. Renames and song moves change folder paths, so they also
 * patch a copy of the snapshot and set it before that reload. Creations select their new item in
 * the reload's callback, because its node and id can't be found before then. The helpers at the
 * top edit snapshots in memory and touch no files.
 */
#include "app/library/LibraryItems.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>
#include <utility>

#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

Date now() {
    return std::chrono::system_clock::now();
}

// Calls `body` with the record type of the package kind.
template <class Body>
void withRecordType(PackageRef::Kind kind, Body&& body) {
    // The record type travels as an empty tag value, so a generic lambda can deduce T from it and
    // call the PackageFolders templates, which need the type at compile time.
    switch (kind) {
        case PackageRef::Kind::project:
            body(std::type_identity<ProjectMeta>{});
            break;
        case PackageRef::Kind::album:
            body(std::type_identity<AlbumMeta>{});
            break;
        case PackageRef::Kind::song:
            body(std::type_identity<SongMeta>{});
            break;
    }
}

// The path with `from` (or a folder inside it) put under `to`; others stay as they are.
void movePath(fs::path& path, const fs::path& from, const fs::path& to) {
    // Compared as text, with `from` given without a trailing slash. Moving "/L/Demo" to "/L/Live"
    // turns "/L/Demo/One" into "/L/Live/One", while "/L/Demo 2" shares the prefix but stays, since
    // the character after it is a space and not a slash.
    const std::string& whole = path.native();
    const std::string& prefix = from.native();
    if (!whole.starts_with(prefix)) return;
    if (whole.size() == prefix.size()) {
        path = to;
    } else if (whole[prefix.size()] == '/') {
        path = fs::path(to.native() + whole.substr(prefix.size()));
    }
}

// Every folder of the snapshot that lay in `from` now lies in `to`.
void movePaths(LibrarySnapshot& snapshot, const fs::path& from, const fs::path& to) {
    // Visits the nodes at every level, because renaming a project changes the paths of its albums
    // and songs, and renaming an album those of its songs.
    for (ProjectNode& project : snapshot.projects) {
        movePath(project.url, from, to);
        for (SongNode& song : project.unsorted)
            movePath(song.url, from, to);
        for (AlbumNode& album : project.albums) {
            movePath(album.url, from, to);
            for (SongNode& song : album.songs)
                movePath(song.url, from, to);
        }
    }
}

// Sets the title of the package the snapshot shows for the reference.
void retitle(LibrarySnapshot& snapshot, const PackageRef& ref, const std::string& title) {
    // Matches on kind and id, not on the path, so it works before or after the paths are moved.
    // The order of the items is left for the reload.
    for (ProjectNode& project : snapshot.projects) {
        if (ref.kind == PackageRef::Kind::project && project.id() == ref.id)
            project.meta.title = title;
        for (SongNode& song : project.unsorted)
            if (ref.kind == PackageRef::Kind::song && song.id() == ref.id) song.meta.title = title;
        for (AlbumNode& album : project.albums) {
            if (ref.kind == PackageRef::Kind::album && album.id() == ref.id)
                album.meta.title = title;
            for (SongNode& song : album.songs)
                if (ref.kind == PackageRef::Kind::song && song.id() == ref.id)
                    song.meta.title = title;
        }
    }
}

// Takes the song out of the project or album that holds it.
std::optional<SongNode> takeOut(LibrarySnapshot& snapshot, const UUID& songID) {
    // The node is moved out before the erase, which would otherwise destroy it. The result is
    // empty when the list doesn't hold the song, and the search goes on to the next list.
    const auto from = [&](std::vector<SongNode>& songs) -> std::optional<SongNode> {
        const auto found = std::find_if(songs.begin(), songs.end(),
                                        [&](const SongNode& song) { return song.id() == songID; });
        if (found == songs.end()) return std::nullopt;
        SongNode song = std::move(*found);
        songs.erase(found);
        return song;
    };
    for (ProjectNode& project : snapshot.projects) {
        if (auto song = from(project.unsorted)) return song;
        for (AlbumNode& album : project.albums)
            if (auto song = from(album.songs)) return song;
    }
    return std::nullopt;
}

// Puts the song into the project's unsorted songs, or the album's at the position (last
// without one), as a move puts its folder.
void putIn(LibrarySnapshot& snapshot, SongNode song, const UUID& projectID,
           const std::optional<UUID>& albumID, std::optional<std::int64_t> position) {
    for (ProjectNode& project : snapshot.projects) {
        if (project.id() != projectID) continue;
        if (!albumID) {
            project.unsorted.push_back(std::move(song));
            return;
        }
        for (AlbumNode& album : project.albums) {
            if (album.id() != *albumID) continue;
            const auto size = static_cast<std::int64_t>(album.songs.size());
            // Clamped because an insert beyond the end is undefined. With 3 songs in the album,
            // position 5 gives 3, -1 gives 0, and no position gives 3, the end.
            const std::int64_t at = position ? std::clamp<std::int64_t>(*position, 0, size) : size;
            album.songs.insert(album.songs.begin() + at, std::move(song));
            return;
        }
    }
}

}  // namespace

LibraryItems::LibraryItems(AppModel& model, LibrarySelection& selection)
    : model_(model), selection_(selection) {}

std::optional<fs::path> LibraryItems::albumFolderURL(const UUID& albumID) const {
    if (const AlbumNode* album = model_.snapshot().album(albumID)) return album->url;
    return std::nullopt;
}

// Finds the new node by its folder, the one thing a creation returns, so it has to run once the
// reloaded snapshot is in place. Albums are searched in the given project alone; songs across the
// library, since a new one may lie in an album or among the unsorted. Without a match the
// selection stays as it was.
void LibraryItems::selectCreated(const fs::path& created, PackageRef::Kind kind,
                                 const std::optional<UUID>& projectID) {
    const LibrarySnapshot& snapshot = model_.snapshot();
    std::optional<UUID> found;
    switch (kind) {
        case PackageRef::Kind::project:
            for (const ProjectNode& project : snapshot.projects)
                if (project.url == created) {
                    found = project.id();
                    break;
                }
            break;
        case PackageRef::Kind::album:
            if (const ProjectNode* project = projectID ? snapshot.project(*projectID) : nullptr)
                for (const AlbumNode& album : project->albums)
                    if (album.url == created) {
                        found = album.id();
                        break;
                    }
            break;
        case PackageRef::Kind::song:
            for (const SongNode* song : snapshot.allSongs())
                if (song->url == created) {
                    found = song->id();
                    break;
                }
            break;
    }
    if (!found) return;
    // Set ahead of the selection, so that code reacting to the selection change can already read
    // which item was just made.
    selection_.setJustCreatedID(*found);
    switch (kind) {
        case PackageRef::Kind::project:
            selection_.setSelection(SidebarItem::project(*found));
            break;
        case PackageRef::Kind::album:
            selection_.setSelection(SidebarItem::album(*found));
            break;
        case PackageRef::Kind::song:
            selection_.setSelection(SidebarItem::song(*found));
            break;
    }
}

void LibraryItems::newProject() {
    const auto& library = model_.library();
    if (!library) return;
    fs::path created;
    try {
        // The model's library is read-only through this reference, so the work goes through a copy
        // of the handle. The other edits do the same.
        Library handle = *library;
        created = PackageFolders(handle).createProject(std::string(newProjectTitle));
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    // `created` is captured by value because the callback runs after this method has returned.
    // `this` is still there by then: LibraryModels finishes the background work before its
    // companions go.
    model_.reloadThen(
        [this, created] { selectCreated(created, PackageRef::Kind::project, std::nullopt); });
}

void LibraryItems::newAlbum(UUID projectID) {
    // The pointer leads into the model's snapshot, so it may be used only until that snapshot is
    // replaced; here its folder is read before the reload starts. The callback therefore takes the
    // project's id and not the pointer.
    const ProjectNode* project = model_.snapshot().project(projectID);
    const auto& library = model_.library();
    if (!project || !library) return;
    fs::path created;
    try {
        Library handle = *library;
        created = PackageFolders(handle).createAlbum(std::string(newAlbumTitle), project->url);
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    model_.reloadThen(
        [this, created, projectID] { selectCreated(created, PackageRef::Kind::album, projectID); });
}

void LibraryItems::newSong(UUID projectID, std::optional<UUID> albumID) {
    const ProjectNode* project = model_.snapshot().project(projectID);
    if (!project) return;
    // An album that left the library meanwhile puts the song among the unsorted ones.
    const std::optional<fs::path> album = albumID ? albumFolderURL(*albumID) : std::nullopt;
    const auto& library = model_.library();
    if (!library) return;
    fs::path created;
    try {
        Library handle = *library;
        created = PackageFolders(handle).createSong(std::string(newSongTitle), project->url, album);
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    model_.reloadThen(
        [this, created] { selectCreated(created, PackageRef::Kind::song, std::nullopt); });
}

void LibraryItems::newSongForSelection() {
    using K = SidebarItem::Kind;
    const LibrarySnapshot& snapshot = model_.snapshot();
    // The fallback when the selection names no place for a song. In a library without projects it
    // makes a project and no song; the user asks again for the song.
    const auto inFirstProject = [this, &snapshot] {
        if (!snapshot.projects.empty())
            newSong(snapshot.projects.front().id(), std::nullopt);
        else
            newProject();
    };
    if (!selection_.selection()) return inFirstProject();
    const SidebarItem selected = *selection_.selection();
    // A project or its unsorted row puts the song among the unsorted ones, and an album puts it
    // into that album. A song or part leads to whatever holds it: with a song of an album
    // selected, the new one joins the same album. If the selected album, song or part is no longer
    // in the snapshot, nothing is made.
    switch (selected.kind()) {
        case K::project:
        case K::unsorted:
            return newSong(selected.id(), std::nullopt);
        case K::album:
            if (const ProjectNode* project = snapshot.projectOfAlbum(selected.id()))
                newSong(project->id(), selected.id());
            return;
        case K::song:
        case K::part:
            if (const auto location = snapshot.location(selected.id())) {
                const UUID projectID = location->project->id();
                const std::optional<UUID> albumID =
                    location->album ? std::optional<UUID>(location->album->id()) : std::nullopt;
                newSong(projectID, albumID);
            }
            return;
        case K::setList:
        case K::recentlyDeleted:
        case K::inbox:
            return inFirstProject();
    }
}

void LibraryItems::rename(PackageRef ref, std::string_view title) {
    // A title of nothing but white space leaves the package as it is, without an error.
    const std::string trimmed(text::trimWhite(title));
    if (trimmed.empty()) return;
    const auto folder = model_.url(ref);
    const auto& library = model_.library();
    if (!folder || !library) return;
    fs::path renamed;
    try {
        Library handle = *library;
        // The lambda's template parameter is deduced from the tag, which lets one call serve the
        // three kinds of package.
        withRecordType(ref.kind, [&]<class T>(std::type_identity<T>) {
            renamed = PackageFolders(handle).renamePackage<T>(*folder, trimmed);
        });
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    // The folder took the new title, and with it every path beneath it: the snapshot
    // shows the new ones at once, so nothing is made from the old ones meanwhile; the
    // load in the background puts the item in its order.
    LibrarySnapshot snapshot = model_.snapshot();
    // `folder` still holds the old path, which movePaths needs as its prefix. Both edits go into
    // the copy and are set together, so the new title is never shown with the old paths.
    retitle(snapshot, ref, trimmed);
    movePaths(snapshot, *folder, renamed);
    model_.setSnapshot(std::move(snapshot));
    model_.reloadThen({});
}

void LibraryItems::setArt(PackageRef ref, const fs::path& image) {
    const auto folder = model_.url(ref);
    if (!folder) return;
    // The image may lie outside the library, so access to it is started before setArt reads it.
    LibraryLocation::startAccessing(image);
    const auto& library = model_.library();
    if (!library) return;
    try {
        Library handle = *library;
        withRecordType(ref.kind, [&]<class T>(std::type_identity<T>) {
            PackageFolders(handle).setArt<T>(image, *folder);
        });
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    // Unlike a rename, nothing is patched here: the snapshot stays as it is until the reload
    // brings in the new art.
    model_.reloadThen({});
}

void LibraryItems::removeArt(PackageRef ref) {
    const auto folder = model_.url(ref);
    const auto& library = model_.library();
    if (!folder || !library) return;
    try {
        Library handle = *library;
        withRecordType(ref.kind, [&]<class T>(std::type_identity<T>) {
            PackageFolders(handle).removeArt<T>(*folder);
        });
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    model_.reloadThen({});
}

// Only the order is handed over; the snapshot shows the old one until the reload.
void LibraryItems::setTrackOrder(UUID albumID, const std::vector<UUID>& order) {
    const auto folder = model_.url(PackageRef::album(albumID));
    const auto& library = model_.library();
    if (!folder || !library) return;
    try {
        Library handle = *library;
        PackageFolders(handle).setTrackOrder(*folder, order);
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    model_.reloadThen({});
}

void LibraryItems::moveSongs(const std::vector<UUID>& songIDs, UUID projectID,
                             std::optional<UUID> albumID, std::optional<std::int64_t> position) {
    const LibrarySnapshot& snapshot = model_.snapshot();
    const ProjectNode* project = snapshot.project(projectID);
    if (!project) return;
    // Folders are gathered before the first move, from the snapshot as it stands. Ids it doesn't
    // know are dropped here, so they leave no gaps in the positions counted below.
    const fs::path projectFolder = project->url;
    const std::optional<fs::path> album = albumID ? albumFolderURL(*albumID) : std::nullopt;
    std::vector<std::pair<UUID, fs::path>> songs;
    for (const UUID& id : songIDs)
        if (const SongNode* song = snapshot.song(id)) songs.emplace_back(id, song->url);
    const auto& library = model_.library();
    if (!library) return;
    // One handle serves the whole run of moves.
    Library handle = *library;
    // Moved folders change the paths of everything in them, as a rename does: the
    // snapshot shows each song where it went at once.
    LibrarySnapshot moved = snapshot;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        // Consecutive songs get consecutive places: three songs dropped at position 2 are given 2,
        // 3 and 4. Without a position each goes last, which keeps them in the order given.
        const std::optional<std::int64_t> target =
            position ? std::optional<std::int64_t>(*position + static_cast<std::int64_t>(i))
                     : std::nullopt;
        try {
            const fs::path to =
                PackageFolders(handle).moveSong(songs[i].second, projectFolder, album, target);
            // The node is taken out before it is put in again, so a song moved within its own
            // album isn't shown twice. It gets the folder moveSong returned, which is where the
            // files now are.
            if (auto song = takeOut(moved, songs[i].first)) {
                song->url = to;
                putIn(moved, std::move(*song), projectID, albumID, target);
            }
        } catch (const std::exception& error) {
            // Moves already done are not undone. If the third of five fails, the first two are
            // shown in their new places, and the last two are not tried.
            model_.setSnapshot(std::move(moved));
            return model_.reportAndReload(error);
        }
    }
    model_.setSnapshot(std::move(moved));
    model_.reloadThen({});
}

// ---- Recently Deleted ----

void LibraryItems::moveToRecentlyDeleted(PackageRef ref) {
    const auto folder = model_.url(ref);
    if (!folder) return;
    const LibrarySnapshot& snapshot = model_.snapshot();
    // The title is read from the snapshot now and handed over with the folder, since the item
    // leaves the library with this move. It stays empty if the snapshot has no such node.
    std::string title;
    switch (ref.kind) {
        case PackageRef::Kind::project:
            if (const ProjectNode* node = snapshot.project(ref.id)) title = node->title();
            break;
        case PackageRef::Kind::album:
            if (const AlbumNode* node = snapshot.album(ref.id)) title = node->title();
            break;
        case PackageRef::Kind::song:
            if (const SongNode* node = snapshot.song(ref.id)) title = node->title();
            break;
    }
    // Worked out before the move, while the snapshot still shows what lies inside the item: with a
    // song selected, deleting its album counts too. After the reload that link could no longer be
    // looked up.
    const bool affected = selection_.selectionIsWithin(selection_.selection(), ref);
    const auto& library = model_.library();
    if (!library) return;
    try {
        Library handle = *library;
        RecentlyDeleted(handle).moveToRecentlyDeleted(*folder, title, now());
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    // The selection is cleared once the reload is done, and left alone if it lay elsewhere.
    model_.reloadThen([this, affected] {
        if (affected) selection_.setSelection(std::nullopt);
    });
}

// Reads on the calling thread and lets exceptions through to the caller, unlike the edits, which
// report them. Without an open library the list is empty.
std::vector<DeletedItem> LibraryItems::recentlyDeleted() const {
    const auto& library = model_.library();
    if (!library) return {};
    Library handle = *library;
    return RecentlyDeleted(handle).recentlyDeleted();
}

void LibraryItems::restoreDeleted(DeletedItem item) {
    // Capturing by reference is fine here, because changeRecentlyDeleted runs the change before it
    // returns.
    changeRecentlyDeleted([&](RecentlyDeleted& deleted) { deleted.restore(item); });
}

void LibraryItems::purgeDeleted(const DeletedItem& item) {
    changeRecentlyDeleted([&](RecentlyDeleted& deleted) { deleted.purgeDeleted(item); });
}

void LibraryItems::emptyRecentlyDeleted() {
    changeRecentlyDeleted([](RecentlyDeleted& deleted) { deleted.emptyRecentlyDeleted(); });
}

void LibraryItems::changeRecentlyDeleted(const std::function<void(RecentlyDeleted&)>& change) {
    const auto& library = model_.library();
    if (!library) return;
    try {
        Library handle = *library;
        RecentlyDeleted deleted(handle);
        change(deleted);
    } catch (const std::exception& error) {
        // Reports without reloading, since the reload below runs on both paths. It is needed after
        // a failure too: a change that throws partway, such as emptying several items, may already
        // have altered the disk.
        model_.reportError(error);
    }
    model_.reloadThen({});
}

}  // namespace cadrillo
