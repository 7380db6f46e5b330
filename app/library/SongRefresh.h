#pragma once

// One song's record and file listings as stored, put into the shown snapshot at once: an
// edit of one song is seen without waiting for a whole library load, and what the load
// would find of the other songs comes with the next one. Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/model/SongMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class Library;

class SongRefresh {
  public:
    explicit SongRefresh(AppModel& model) : model_(model) {}

    // Reads the song's "song.json" and the names in its takes and parts folders again;
    // the rest of the snapshot stays as loaded. False, and nothing changes, for a song not
    // in the snapshot or a record that can't be read (a load in the background then shows
    // what there is).
    bool refresh(const UUID& songID);

    // What a song's own files say: its record and the names in its takes and parts folders.
    struct SongFiles {
        std::filesystem::path url;
        SongMeta meta;
        bool isDamaged = false;
        std::vector<std::string> takeFiles;
        std::vector<std::string> partFiles;
    };
    // Reads them from the disk alone, so on any thread; none for a record that can't be read.
    static std::optional<SongFiles> read(const Library& library, const std::filesystem::path& url);
    // Puts what was read into the shown snapshot, as refresh does. False, and nothing changes,
    // for a song no longer shown from that folder.
    bool show(const UUID& songID, SongFiles files);
    // The refresh, then the whole library read again in the background: for a change
    // stored through SongRecords, whose own load the refresh overtakes.
    void refreshAndReload(const UUID& songID);

  private:
    AppModel& model_;
};

}  // namespace cadrillo
