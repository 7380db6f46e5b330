#pragma once

// A song's takes and the Inbox: changing, importing and deleting takes, saving the
// stems split from one, and filing or deleting what waits in the Inbox. Each song keeps
// the takes deleted from it as undo steps: undone, the take comes back from Recently
// Deleted with its record; done again, it goes there again.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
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
    static constexpr const char* deleteStepName = "Delete Take";

    void deleteTake(Take take, UUID songID);
    // The song's step Undo would take back or Redo do again: "Delete Take", or none.
    std::optional<std::string> undoName(UUID songID) const;
    std::optional<std::string> redoName(UUID songID) const;
    // The take the song's next Redo deletes again.
    std::optional<Take> takeToDeleteAgain(UUID songID) const;
    // Bring the take deleted last back from Recently Deleted, or delete again the take
    // brought back last; nothing happens without a step.
    void undoDelete(UUID songID);
    void redoDelete(UUID songID);
    void fileInboxItem(InboxItem item, UUID songID);
    void deleteInboxItem(InboxItem item);

  private:
    // A deleted take and the Recently Deleted wrapper (by its folder name) holding its file.
    struct Deleted {
        Take take;
        std::string wrapper;
    };
    struct Steps {
        std::vector<Deleted> undo;
        std::vector<Take> redo;
    };
    // Moves the take's file to Recently Deleted; the wrapper's name, none after a reported
    // failure.
    std::optional<std::string> moveToRecentlyDeleted(const Take& take, UUID songID);
    // The take as the song lists it now, none when it doesn't.
    std::optional<Take> listed(UUID takeID, UUID songID) const;

    AppModel& model_;
    std::map<UUID, Steps> steps_;
};

}  // namespace cadrillo
