#pragma once

// The library's items as the views change them: making projects, albums and songs,
// renaming them, their cover art, an album's track order, moving songs, and Recently
// Deleted. Each runs on the main thread, does its file work through the open library
// and then reads the library again in the background; a selection that follows from the
// change is made once that load is shown.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/library/PackageRef.h"
#include "core/library/DeletedItem.h"
#include "core/model/UUID.h"

namespace cadrillo {

class RecentlyDeleted;

class AppModel;
class LibrarySelection;

class LibraryItems {
  public:
    static constexpr std::string_view newProjectTitle = "New Project";
    static constexpr std::string_view newAlbumTitle = "New Album";
    static constexpr std::string_view newSongTitle = "New Song";

    LibraryItems(AppModel& model, LibrarySelection& selection);

    std::optional<std::filesystem::path> albumFolderURL(const UUID& albumID) const;
    // Each new item becomes the selection and the one just made.
    void newProject();
    void newAlbum(UUID projectID);
    void newSong(UUID projectID, std::optional<UUID> albumID);
    // A new song beside the selection, or in the first project.
    void newSongForSelection();
    void rename(PackageRef ref, std::string_view title);
    void setArt(PackageRef ref, const std::filesystem::path& image);
    void removeArt(PackageRef ref);
    void setTrackOrder(UUID albumID, const std::vector<UUID>& order);
    void moveSongs(const std::vector<UUID>& songIDs, UUID projectID, std::optional<UUID> albumID,
                   std::optional<std::int64_t> position);

    // ---- Recently Deleted ----

    void moveToRecentlyDeleted(PackageRef ref);
    // What Recently Deleted holds; throws when it can't be listed.
    std::vector<DeletedItem> recentlyDeleted() const;
    void restoreDeleted(DeletedItem item);
    void purgeDeleted(const DeletedItem& item);
    void emptyRecentlyDeleted();

  private:
    // Runs the change on Recently Deleted, reports a failure and reads the library again.
    void changeRecentlyDeleted(const std::function<void(RecentlyDeleted&)>& change);
    // Looks up the node the three create operations made and selects it.
    void selectCreated(const std::filesystem::path& created, PackageRef::Kind kind,
                       const std::optional<UUID>& projectID);

    AppModel& model_;
    LibrarySelection& selection_;
};

}  // namespace cadrillo
