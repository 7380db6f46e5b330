#pragma once

// Recently Deleted: one folder in the library root holding a wrapper folder per
// deletion, named by a random UUID, with the item and its "deleted.json" inside. Every
// listing reads the folder afresh.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/library/DeletedItem.h"
#include "core/model/Date.h"
#include "core/model/InstrumentPart.h"
#include "core/model/TabPartRef.h"
#include "core/model/UUID.h"

namespace cadrillo {

class Library;

// The project and album that contain an item, as far as their records tell.
struct ContainerIDs {
    std::optional<UUID> projectID;
    std::optional<UUID> albumID;

    friend bool operator==(const ContainerIDs&, const ContainerIDs&) = default;
};

class RecentlyDeleted {
  public:
    explicit RecentlyDeleted(Library& library) : library_(library) {}
    explicit RecentlyDeleted(Library&&) = delete;

    // Makes a new wrapper in "Recently Deleted" with the item's "deleted.json" and moves
    // the item into it under its own name; returns its new location.
    std::filesystem::path moveToRecentlyDeleted(const std::filesystem::path& item,
                                                const std::string& title, Date deletedAt,
                                                const std::optional<InstrumentPart>& part = {},
                                                const std::optional<TabPartRef>& tab = {});
    // Moves the companions into the wrapper where the item went (`moved`: from, to), so
    // they come back with it. On a failure what moved goes back where it was, the wrapper
    // goes, and the failure is thrown.
    static void moveBeside(const std::pair<std::filesystem::path, std::filesystem::path>& moved,
                           const std::vector<std::filesystem::path>& companions);
    // As moveToRecentlyDeleted with its companions beside it, but copies: the files stay
    // where they are. Returns the copy of the item.
    std::filesystem::path copyToRecentlyDeleted(
        const std::filesystem::path& item, const std::vector<std::filesystem::path>& companions,
        const std::string& title, Date deletedAt, const std::optional<InstrumentPart>& part);
    // The folder's path below the root ("" for the root); symbolic links are not
    // followed. Throws LibraryError outsideLibrary with the title.
    std::string originalParentPath(const std::filesystem::path& folder,
                                   const std::string& title) const;
    // The ids of the album and project records above the item. Never fails.
    ContainerIDs containerIDs(const std::filesystem::path& item) const;

    // The items whose wrapper holds a readable record and an item, newest first (equal
    // times in listing order). Throws the listing's error.
    std::vector<DeletedItem> recentlyDeleted() const;
    // Moves the item back where it came from, or into its album or project found by id
    // when that folder moved, under a free name; a part or tab is recorded in its song
    // again (a part whose title another part of the song has under the title and the
    // first free number from 2). Returns where it now lies. Throws LibraryError
    // originalLocationMissing, before anything moves, when no place is found. A stored original
    // place that lies outside the library counts as gone.
    std::filesystem::path restore(const DeletedItem& item);
    // The folder an item is restored into.
    std::filesystem::path restoreDestination(const DeletedItem& item) const;
    // Moves a restored part's side files, or a tab's damaged copies, next to it and records
    // the part or tab in its song.
    void restorePartOrTab(const DeletedItem& item, const std::filesystem::path& restored);
    // Moves the copies of any other item kept as "<name>.damaged" that went with it next to
    // it, under its restored name.
    void restoreDamagedCopies(const DeletedItem& item, const std::filesystem::path& restored);
    // Whether an album with the id lies in Recently Deleted.
    bool isAlbumInRecentlyDeleted(const UUID& albumID) const;
    // Remove for good: one item, every listed item, or every item deleted more than the
    // days before now. The first failing removal is thrown; the rest stay.
    void purgeDeleted(const DeletedItem& item);
    void emptyRecentlyDeleted();
    void purgeRecentlyDeleted(std::int64_t days, Date now);

  private:
    // A new wrapper holding the item's "deleted.json"; the item is not in it yet.
    std::filesystem::path makeWrapper(const std::filesystem::path& item, const std::string& title,
                                      Date deletedAt, const std::optional<InstrumentPart>& part,
                                      const std::optional<TabPartRef>& tab);
    // The first project (album) folder whose record has the id, folders in name order.
    std::optional<std::filesystem::path> findPackageFolder(const UUID& id, bool album) const;

    Library& library_;
};

}  // namespace cadrillo
