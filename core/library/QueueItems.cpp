/*
 * Builds play queues by looking up an album or project in the snapshot and passing its song lists
 * to one shared helper. An id the snapshot doesn't hold gives an empty queue, not an error.
 */
#include "core/library/QueueItems.h"

namespace cadrillo {

namespace {

// Adds to what `items` already holds, so calls in sequence join several song lists in call order.
void appendCurrentTakes(const std::vector<SongNode>& songs, std::vector<QueueItem>& items) {
    for (const auto& song : songs)
        if (const auto take = song.currentTake()) items.push_back(QueueItem{song.id(), take->id});
}

}  // namespace

std::vector<QueueItem> albumQueueItems(const LibrarySnapshot& snapshot, const UUID& albumID) {
    std::vector<QueueItem> items;
    if (const AlbumNode* album = snapshot.album(albumID)) appendCurrentTakes(album->songs, items);
    return items;
}

std::vector<QueueItem> projectQueueItems(const LibrarySnapshot& snapshot, const UUID& projectID) {
    std::vector<QueueItem> items;
    const ProjectNode* project = snapshot.project(projectID);
    if (!project) return items;
    for (const auto& album : project->albums)
        appendCurrentTakes(album.songs, items);
    appendCurrentTakes(project->unsorted, items);
    return items;
}

}  // namespace cadrillo
