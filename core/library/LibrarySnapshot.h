#pragma once

// The loaded library: one immutable value, asked everything about the library's shape.
// Nothing here reads the disk; URLs are made from stored names without looking.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/library/AlbumNode.h"
#include "core/library/InboxItem.h"
#include "core/library/ProjectNode.h"
#include "core/library/SetListNode.h"
#include "core/library/SongNode.h"
#include "core/model/UUID.h"

namespace cadrillo {

// Where a song lies: its project, and its album unless it is one of the project's
// unsorted songs. Points into the snapshot that gave it.
struct SongLocation {
    const ProjectNode* project = nullptr;
    const AlbumNode* album = nullptr;
};

// Every lookup walks the projects in order, within each its unsorted songs, then its
// albums in album order, and gives the first match. Pointers returned point into the
// snapshot and are null when nothing matches.
struct LibrarySnapshot {
    // By title, ties by folder path.
    std::vector<ProjectNode> projects;
    // The load's messages for the user, in the order they arose.
    std::vector<std::string> warnings;
    std::vector<InboxItem> inbox;
    std::vector<SetListNode> setLists;
    // The load met files still arriving from the cloud; loading again later may show more.
    bool stillSyncing = false;

    // No projects, warnings, Inbox items or set lists: the state before a library is open.
    static const LibrarySnapshot& empty();

    // Per project, its unsorted songs, then the songs of its albums in album order.
    std::vector<const SongNode*> allSongs() const;
    const ProjectNode* project(const UUID& id) const;
    const AlbumNode* album(const UUID& id) const;
    const SongNode* song(const UUID& id) const;
    std::optional<SongLocation> location(const UUID& songID) const;
    const ProjectNode* projectOfAlbum(const UUID& albumID) const;

    // The art image to show. An album's and a project's own art come first; a song
    // without art shows its album's; a project without art shows that of the last album
    // in its album order that has art. A stored name that is not one plain file name
    // counts as no art.
    std::optional<std::filesystem::path> artURLForAlbum(const UUID& albumID) const;
    std::optional<std::filesystem::path> artURLForSong(const UUID& songID) const;
    std::optional<std::filesystem::path> artURLForProject(const UUID& projectID) const;

    friend bool operator==(const LibrarySnapshot&, const LibrarySnapshot&) = default;
};

}  // namespace cadrillo
