#pragma once

// The one way the application changes a song's record ("song.json"): read afresh and
// written back under the record's lock, so what another writer stores at the same time
// is kept, and keys this version does not know survive. The library is then read again
// in the background, so the main thread's share does not grow with the library.

#include <functional>

#include "core/model/SongMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;

class SongRecords {
  public:
    explicit SongRecords(AppModel& model);

    // Applies the change to the song's stored record; a failure is reported. Nothing
    // happens for a song that is not in the library. True when the record was written.
    bool changeSong(const UUID& songID, const std::function<void(SongMeta&)>& change);

  private:
    AppModel& model_;
};

}  // namespace cadrillo
