// What belongs to the sidebar's selection: the accent of its cover art and the window's
// ground, the search over the library, and removing a custom section of a song.

#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/ThemeTone.h"
#include "app/library/AppModel.h"
#include "core/library/TextHistory.h"

namespace cadrillo {

namespace fs = std::filesystem;

// The color is made once, on the first call, and lives until the program ends, so the returned
// reference stays valid for callers that keep it.
const RGBColor& AppModel::neutralGround() {
    static const RGBColor ground{0.047, 0.047, 0.047};
    return ground;
}

// Returns an accent color and not the image. An unsorted selection uses its project's cover and a
// part that of its song. Nullopt means there is no cover; a cover without a usable accent still
// gives the theme accent.
std::optional<RGBColor> AppModel::sidebarArt() {
    if (!selection_) return std::nullopt;
    std::optional<fs::path> art;
    switch (selection_->kind()) {
        case SidebarItem::Kind::project:
        case SidebarItem::Kind::unsorted:
            art = snapshot_.artURLForProject(selection_->id());
            break;
        case SidebarItem::Kind::album:
            art = snapshot_.artURLForAlbum(selection_->id());
            break;
        case SidebarItem::Kind::song:
        case SidebarItem::Kind::part:
            art = snapshot_.artURLForSong(selection_->id());
            break;
        case SidebarItem::Kind::setList:
        case SidebarItem::Kind::recentlyDeleted:
        case SidebarItem::Kind::inbox:
            break;
    }
    if (!art) return std::nullopt;
    return accentColor(art);
}

RGBColor AppModel::pageBackground() {
    // Only the presence of a cover counts here, not its color.
    if (sidebarArt() || ThemeTone::shared().neutral()) return neutralGround();
    return RGBColor::themeBackground();
}

// The future tells three cases apart: hits, an empty list when there is no library or no search
// text, and nullopt when the search failed or was overtaken. On nullopt the caller should not read
// it as "nothing found".
QFuture<std::optional<std::vector<SearchIndex::Hit>>> AppModel::searchResults() {
    using Hits = std::vector<SearchIndex::Hit>;
    auto promise = startedPromise<std::optional<Hits>>();
    auto future = promise->future();
    if (!library_ || searchText_.isEmpty()) {
        promise->addResult(Hits{});
        promise->finish();
        return future;
    }
    // Numbers the searches so that late results can be recognized. If search 1 is still running
    // when search 2 starts, the counter stands at 2 when search 1 ends, and it yields nullopt.
    const std::int64_t generation = ++searchGeneration_;
    struct Found {
        std::shared_ptr<const SearchIndex> index;
        Hits hits;
    };
    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [library = *library_, snapshot = snapshot_, index = cachedSearchIndex_,
         query = searchText_.toStdString()]() mutable {
            // The task works on copies taken at the start and never touches the model. It builds
            // an index only if none was cached at that time.
            if (!index)
                index = std::make_shared<const SearchIndex>(SearchIndex::build(library, snapshot));
            return Found{index, index->search(query)};
        },
        [this, promise, generation, snapshot = snapshot_,
         root = library_->root()](Outcome<Found> found) {
            // The index is kept for the snapshot it was built from, and only while that
            // snapshot is still the one shown.
            const bool current = library_ && library_->root() == root && snapshot_ == snapshot;
            // Done before the generation is checked: the index does not depend on the query, so
            // even an overtaken search leaves its index for the next one.
            if (!found.failed() && current && !cachedSearchIndex_)
                cachedSearchIndex_ = found.value->index;
            if (found.failed() || !current || generation != searchGeneration_)
                promise->addResult(std::nullopt);
            else
                promise->addResult(std::move(found.value->hits));
            promise->finish();
        });
    return future;
}

void AppModel::removeCustomSection(const UUID& songID, std::string_view sectionID) {
    const auto folder = url(PackageRef::song(songID));
    if (!folder || !library_) return;
    try {
        TextHistory(*library_).removeCustomSection(sectionID, *folder);
    } catch (const std::exception& error) {
        reportError(error);
    }
    // Runs after a failure too, as the section may have been partly removed by then.
    reloadNow();
}

}  // namespace cadrillo
