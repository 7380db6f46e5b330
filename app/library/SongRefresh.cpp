#include "app/library/SongRefresh.h"

#include <utility>

#include "app/library/AppModel.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"

namespace cadrillo {

namespace {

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
    SongNode fresh = *shown;
    try {
        auto loaded = library->readSongMeta(fresh.url);
        // A copy of another song is shown under an id of its own, which its record lacks.
        loaded.meta.id = songID;
        fresh.meta = std::move(loaded.meta);
        fresh.isDamaged = loaded.isDamaged;
    } catch (const std::exception&) {
        return false;
    }
    fresh.takeFiles = SongTakes::takeFileNames(fresh.url);
    fresh.partFiles = SongParts::partFileNames(fresh.url);
    if (fresh == *shown) return true;
    LibrarySnapshot snapshot = model_.snapshot();
    *songIn(snapshot, songID) = std::move(fresh);
    model_.setSnapshot(std::move(snapshot));
    return true;
}

void SongRefresh::refreshAndReload(const UUID& songID) {
    refresh(songID);
    model_.reloadThen({});
}

}  // namespace cadrillo
