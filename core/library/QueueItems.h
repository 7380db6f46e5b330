#pragma once

// The play-all lists of an album and of a project: each song's current take, in the
// page's song order. Songs without a current take, or whose take has no file, are left out.

#include <vector>

#include "core/library/LibrarySnapshot.h"
#include "core/model/QueueItem.h"

namespace cadrillo {

std::vector<QueueItem> albumQueueItems(const LibrarySnapshot& snapshot, const UUID& albumID);
// The songs of its albums in album order, then its unsorted songs.
std::vector<QueueItem> projectQueueItems(const LibrarySnapshot& snapshot, const UUID& projectID);

}  // namespace cadrillo
