/*
 * Answers lookups by walking the nested vectors of the snapshot, with no index beside them to keep
 * in step. Finding a song goes through location(), which settles the list it lies in, and the art
 * lookups build on the song, album and project lookups before turning a stored name into a path.
 * Results are pointers into those vectors, so they hold only while the snapshot lives and its
 * vectors stay unchanged.
 */
#include "core/library/LibrarySnapshot.h"

#include "core/model/FileNaming.h"

namespace cadrillo {

namespace {

std::optional<std::filesystem::path> artOf(const std::filesystem::path& folder,
                                           const std::optional<std::string>& artFile) {
    if (!artFile) return std::nullopt;
    return FileNaming::joinStoredName(folder, *artFile);
}

}  // namespace

// Built on the first call and kept until the process ends, so the reference can be held freely.
const LibrarySnapshot& LibrarySnapshot::empty() {
    static const LibrarySnapshot value;
    return value;
}

std::vector<const SongNode*> LibrarySnapshot::allSongs() const {
    std::vector<const SongNode*> songs;
    // The loops bind by reference because the addresses are kept; a copied node would be gone
    // after its turn.
    for (const ProjectNode& project : projects) {
        for (const SongNode& song : project.unsorted)
            songs.push_back(&song);
        for (const AlbumNode& album : project.albums)
            for (const SongNode& song : album.songs)
                songs.push_back(&song);
    }
    return songs;
}

const ProjectNode* LibrarySnapshot::project(const UUID& id) const {
    for (const ProjectNode& project : projects)
        if (project.meta.id == id) return &project;
    return nullptr;
}

const AlbumNode* LibrarySnapshot::album(const UUID& id) const {
    for (const ProjectNode& project : projects)
        for (const AlbumNode& album : project.albums)
            if (album.meta.id == id) return &album;
    return nullptr;
}

// Lets location() choose the list, then searches only that one, so both agree on which song an id
// means.
const SongNode* LibrarySnapshot::song(const UUID& id) const {
    const std::optional<SongLocation> place = location(id);
    if (!place) return nullptr;
    // This must name the snapshot's own vector, not a copy, since the returned pointer leads into
    // it.
    const auto& songs = place->album ? place->album->songs : place->project->unsorted;
    for (const SongNode& song : songs)
        if (song.meta.id == id) return &song;
    return nullptr;
}

// A null album marks an unsorted song. Should an id occur twice in a project, the unsorted song
// wins over the one in an album.
std::optional<SongLocation> LibrarySnapshot::location(const UUID& songID) const {
    for (const ProjectNode& project : projects) {
        for (const SongNode& song : project.unsorted)
            if (song.meta.id == songID) return SongLocation{&project, nullptr};
        for (const AlbumNode& album : project.albums)
            for (const SongNode& song : album.songs)
                if (song.meta.id == songID) return SongLocation{&project, &album};
    }
    return std::nullopt;
}

const ProjectNode* LibrarySnapshot::projectOfAlbum(const UUID& albumID) const {
    for (const ProjectNode& project : projects)
        for (const AlbumNode& album : project.albums)
            if (album.meta.id == albumID) return &project;
    return nullptr;
}

std::optional<std::filesystem::path> LibrarySnapshot::artURLForAlbum(const UUID& albumID) const {
    const AlbumNode* node = album(albumID);
    if (!node) return std::nullopt;
    return artOf(node->url, node->meta.artFile);
}

std::optional<std::filesystem::path> LibrarySnapshot::artURLForSong(const UUID& songID) const {
    const SongNode* node = song(songID);
    if (!node) return std::nullopt;
    if (node->meta.artFile) return artOf(node->url, node->meta.artFile);
    const std::optional<SongLocation> place = location(songID);
    // An unsorted song without art ends here with none; its project's art is not used in its
    // place.
    if (!place || !place->album) return std::nullopt;
    return artURLForAlbum(place->album->meta.id);
}

std::optional<std::filesystem::path> LibrarySnapshot::artURLForProject(
    const UUID& projectID) const {
    const ProjectNode* node = project(projectID);
    if (!node) return std::nullopt;
    if (node->meta.artFile) return artOf(node->url, node->meta.artFile);
    // Walks backwards and stops at the first album that yields a path: with albums A and B having
    // art and C none, C is passed over, B is given and A is not asked.
    for (auto album = node->albums.rbegin(); album != node->albums.rend(); ++album)
        if (auto art = artURLForAlbum(album->meta.id)) return art;
    return std::nullopt;
}

}  // namespace cadrillo
