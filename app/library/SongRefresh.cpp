/*
 * Rereads one song from disk and puts it into a copy of the shown snapshot, which then replaces
 * the shown one. Reading and showing are separate steps, so time may pass between them; showing
 * therefore looks the song up again before it changes anything.
 */
#include "app/library/SongRefresh.h"

#include <utility>

#include "app/library/AppModel.h"
#include "core/library/Library.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"

namespace cadrillo {

namespace {

// The pointer leads into the given snapshot and is good only while its lists stay unchanged.
SongNode* songIn(LibrarySnapshot& snapshot, const UUID& songID) {
    for (ProjectNode& project : snapshot.projects) {
        for (SongNode& song : project.unsorted)
            if (song.id() == songID) return &song;
        for (AlbumNode& album : project.albums)
            for (SongNode& song : album.songs)
                if (song.id() == songID) return &song;
    }
    return nullptr;
}

}  // namespace

bool SongRefresh::refresh(const UUID& songID) {
    const auto& library = model_.library();
    const SongNode* shown = model_.snapshot().song(songID);
    if (!library || !shown) return false;
    auto files = read(*library, shown->url);
    return files && show(songID, std::move(*files));
}

std::optional<SongRefresh::SongFiles> SongRefresh::read(const Library& library,
                                                        const std::filesystem::path& url) {
    SongFiles files;
    files.url = url;
    try {
        auto loaded = library.readSongMeta(url);
        files.meta = std::move(loaded.meta);
        files.isDamaged = loaded.isDamaged;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    files.takeFiles = SongTakes::takeFileNames(url);
    files.partFiles = SongParts::partFileNames(url);
    return files;
}

bool SongRefresh::show(const UUID& songID, SongFiles files) {
    const SongNode* shown = model_.snapshot().song(songID);
    // A song removed, or moved to another folder since the read, makes the files stale, so they
    // are dropped.
    if (!shown || shown->url != files.url) return false;
    SongNode fresh = *shown;
    // A copy of another song is shown under an id of its own, which its record lacks.
    files.meta.id = songID;
    fresh.meta = std::move(files.meta);
    fresh.isDamaged = files.isDamaged;
    fresh.takeFiles = std::move(files.takeFiles);
    fresh.partFiles = std::move(files.partFiles);
    // Nothing differs, so the snapshot is not replaced, yet the song counts as shown.
    if (fresh == *shown) return true;
    // The dereference below relies on `songIn` finding the id that was found above.
    LibrarySnapshot snapshot = model_.snapshot();
    *songIn(snapshot, songID) = std::move(fresh);
    model_.setSnapshot(std::move(snapshot));
    return true;
}

void SongRefresh::refreshAndReload(const UUID& songID) {
    // The result is ignored because the reload follows either way.
    refresh(songID);
    model_.reloadThen({});
}

}  // namespace cadrillo
