#pragma once

// One song's record and file listings as stored, put into the shown snapshot at once: an
// edit of one song is seen without waiting for a whole library load, and what the load
// would find of the other songs comes with the next one. Main thread only.

#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;

class SongRefresh {
  public:
    explicit SongRefresh(AppModel& model) : model_(model) {}

    // Reads the song's "song.json" and the names in its takes and parts folders again;
    // the rest of the snapshot stays as loaded. False, and nothing changes, for a song not
    // in the snapshot or a record that can't be read (a load in the background then shows
    // what there is).
    bool refresh(const UUID& songID);
    // The refresh, then the whole library read again in the background: for a change
    // stored through SongRecords, whose own load the refresh overtakes.
    void refreshAndReload(const UUID& songID);

  private:
    AppModel& model_;
};

}  // namespace cadrillo
