#pragma once

// A song's takes and the Inbox: changing, importing and deleting takes, saving the
// stems split from one, and filing or deleting what waits in the Inbox.

#include <filesystem>
#include <functional>
#include <vector>

#include "core/library/InboxItem.h"
#include "core/library/SongStems.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;

class LibraryTakes {
  public:
    explicit LibraryTakes(AppModel& model);

    // Changes the take's record and reads the library again; `done` runs once the
    // snapshot holds the change (or the failure was reported), at once without the song.
    void updateTake(UUID takeID, UUID songID, const std::function<void(Take&)>& change,
                    std::function<void()> done = {});
    std::vector<Take> importTakes(const std::vector<std::filesystem::path>& files, UUID songID);
    // `done` runs once the library has been read again after the save (also after a
    // reported failure), at once without the song.
    std::vector<Take> saveStems(Take source, UUID songID,
                                const std::vector<SongStems::StemFile>& stems,
                                std::function<void()> done = {});
    void deleteTake(Take take, UUID songID);
    void fileInboxItem(InboxItem item, UUID songID);
    void deleteInboxItem(InboxItem item);

  private:
    AppModel& model_;
};

}  // namespace cadrillo
