/*
 * Holds the sidebar's selection and the search text, and derives from the selection what package
 * it lies in and which background the page gets. A search copies what it needs to the pool, where
 * the index is built or brought up to date before it is asked; the result comes back through one
 * function that decides whether the index and hits still fit the shown load. The current index and
 * the last outdated one are kept apart, so that a reload costs an update instead of a full build.
 * A load count, the snapshot pointer and a search count tell late results from current ones.
 */
#include "app/library/LibrarySelection.h"

#include <filesystem>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/ThemeTone.h"
#include "app/library/AppModel.h"
#include "app/library/CoverArt.h"

namespace cadrillo {

namespace fs = std::filesystem;

LibrarySelection::LibrarySelection(AppModel& model, CoverArt& art, QObject* parent)
    : QObject(parent), model_(model), art_(art) {
    // An index is good for the load it was made from only: texts may have changed too.
    connect(&model_, &AppModel::loaded, this, [this] {
        // Counted before the index is cleared; a background result carries the count it started
        // with, so one begun at 4 and ending at 5 is known to be outdated.
        ++loads_;
        setCachedSearchIndex(nullptr);
    });
    connect(&model_, &AppModel::libraryChanged, this, [this] { formerSearchIndex_.reset(); });
}

// Setting an equal value emits nothing, here and in the setters below, so a listener that writes
// the value back does not start a loop.
void LibrarySelection::setSelection(std::optional<SidebarItem> selection) {
    if (selection_ == selection) return;
    selection_ = std::move(selection);
    emit selectionChanged();
}

bool LibrarySelection::selectionIsWithin(const std::optional<SidebarItem>& selection,
                                         const PackageRef& ref) const {
    using K = SidebarItem::Kind;
    if (!selection) return false;
    // A part carries its song's id, so it counts as lying wherever its song does.
    const SidebarItem selected =
        selection->kind() == K::part ? SidebarItem::song(selection->id()) : *selection;
    const K kind = selected.kind();
    const UUID& id = selected.id();
    const LibrarySnapshot& snapshot = model_.snapshot();
    switch (ref.kind) {
        case PackageRef::Kind::project:
            if (kind == K::project) return id == ref.id;
            if (kind == K::song) {
                const auto location = snapshot.location(id);
                return location && location->project->id() == ref.id;
            }
            // The unsorted entry carries the id of its project, so no lookup is needed.
            if (kind == K::unsorted) return id == ref.id;
            if (kind == K::album) {
                const ProjectNode* project = snapshot.projectOfAlbum(id);
                return project && project->id() == ref.id;
            }
            return false;
        case PackageRef::Kind::album:
            if (kind == K::album) return id == ref.id;
            if (kind == K::song) {
                const auto location = snapshot.location(id);
                // A song outside an album has a location with a null album, and so lies in none.
                return location && location->album && location->album->id() == ref.id;
            }
            return false;
        case PackageRef::Kind::song:
            return kind == K::song && id == ref.id;
    }
    return false;
}

void LibrarySelection::setJustCreatedID(std::optional<UUID> id) {
    if (justCreatedID_ == id) return;
    justCreatedID_ = id;
    emit justCreatedIDChanged();
}

void LibrarySelection::setTuningRequest(std::optional<UUID> songID) {
    if (tuningRequest_ == songID) return;
    tuningRequest_ = songID;
    emit tuningRequestChanged();
}

void LibrarySelection::setSearchText(const QString& text) {
    if (searchText_ == text) return;
    searchText_ = text;
    emit searchTextChanged();
}

// A count, not a flag: two requests in a row each change the value and are each signalled.
void LibrarySelection::requestSearchFocus() {
    ++searchFocusRequest_;
    emit searchFocusRequestChanged();
}

void LibrarySelection::setCachedSearchIndex(std::shared_ptr<const SearchIndex> index) {
    // Clearing keeps the outgoing index as the base for the next update. A second clear in a row
    // finds nothing cached and leaves that base alone.
    if (!index && cachedSearchIndex_) formerSearchIndex_ = std::move(cachedSearchIndex_);
    cachedSearchIndex_ = std::move(index);
}

namespace {

// The index for the snapshot: the one given when it is current, else that one brought up
// to date song by song, else a new one.
std::shared_ptr<const SearchIndex> readyIndex(const Library& library,
                                              const LibrarySnapshot& snapshot,
                                              std::shared_ptr<const SearchIndex> index,
                                              bool current) {
    if (!index) return std::make_shared<const SearchIndex>(SearchIndex::build(library, snapshot));
    if (current) return index;
    // The index passed in may be in use by another search on the pool, so a copy is updated and
    // the shared one stays as it was.
    auto updated = std::make_shared<SearchIndex>(*index);
    updated->update(library, snapshot);
    return updated;
}

}  // namespace

// Returns whether the result still belongs to what is shown, also when a failed task passes a null
// index. Snapshots are compared by pointer, so a replaced snapshot makes the result outdated even
// if the load count stands.
bool LibrarySelection::keepSearchIndex(std::shared_ptr<const SearchIndex> index,
                                       const std::shared_ptr<const LibrarySnapshot>& snapshot,
                                       std::int64_t loads, const fs::path& root) {
    const auto& library = model_.library();
    const bool sameLibrary = library && library->root() == root;
    const bool current = sameLibrary && loads == loads_ && model_.sharedSnapshot() == snapshot;
    // The index is current for the load it was made from, and only while that load is
    // still the one shown; an older one is still the nearest to update.
    if (index && sameLibrary) {
        // When two tasks finish for the same load, the first index stays and the second is
        // dropped.
        if (current && !cachedSearchIndex_) {
            cachedSearchIndex_ = std::move(index);
            formerSearchIndex_.reset();
        } else if (!current) {
            formerSearchIndex_ = std::move(index);
        }
    }
    return current;
}

void LibrarySelection::warmSearchIndex() {
    const auto& library = model_.library();
    // With a former index at hand nothing is warmed: the next search updates it itself.
    if (!library || cachedSearchIndex_ || formerSearchIndex_ || warming_) return;
    warming_ = true;
    runInBackground(
        model_.pool(), this, TaskPriority::background,
        [library = *library, snapshot = model_.sharedSnapshot()] {
            return readyIndex(library, *snapshot, nullptr, false);
        },
        [this, loads = loads_, snapshot = model_.sharedSnapshot(),
         root = library->root()](Outcome<std::shared_ptr<const SearchIndex>> made) {
            // Cleared on failure too, or no later call could try again.
            warming_ = false;
            keepSearchIndex(made.failed() ? nullptr : *made.value, snapshot, loads, root);
        });
}

// Gives `done` a window of hits, or nullopt when the search failed or was overtaken. Only a search
// from 0 raises the count: with 7 under way, a new one becomes 8 and the answer to 7 is nullopt,
// while a window from 50 asked for next keeps 8 and leaves the first one valid.
void LibrarySelection::findHits(std::size_t first, std::size_t count,
                                std::function<void(std::optional<SearchIndex::HitWindow>)> done) {
    const auto& library = model_.library();
    // Answered within the call, with an empty window; nullopt would mean a dropped search.
    if (!library || searchText_.isEmpty()) return done(SearchIndex::HitWindow{});
    // Later windows of the same search do not overtake its first.
    const std::int64_t generation = first == 0 ? ++searchGeneration_ : searchGeneration_;
    struct Found {
        std::shared_ptr<const SearchIndex> index;
        SearchIndex::HitWindow window;
    };
    const bool current = cachedSearchIndex_ != nullptr;
    // The task works on copies of the text, library and index pointers, so later changes to the
    // members don't reach it.
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [library = *library, snapshot = model_.sharedSnapshot(),
         index = current ? cachedSearchIndex_ : formerSearchIndex_, current,
         query = searchText_.toStdString(), first, count]() mutable {
            index = readyIndex(library, *snapshot, std::move(index), current);
            return Found{index, index->search(query, first, count)};
        },
        [this, done = std::move(done), generation, loads = loads_,
         snapshot = model_.sharedSnapshot(), root = library->root()](Outcome<Found> found) {
            // Done before the search count is checked, so the index is kept even when a newer
            // search makes these hits useless.
            const bool current = keepSearchIndex(found.failed() ? nullptr : found.value->index,
                                                 snapshot, loads, root);
            if (found.failed() || !current || generation != searchGeneration_)
                done(std::nullopt);
            else
                done(std::move(found.value->window));
        });
}

QFuture<std::optional<std::vector<SearchIndex::Hit>>> LibrarySelection::searchResults() {
    auto promise = startedPromise<std::optional<std::vector<SearchIndex::Hit>>>();
    // Asks for every hit from 0, and so overtakes any search under way.
    findHits(0, SIZE_MAX, [promise](std::optional<SearchIndex::HitWindow> window) {
        if (window)
            promise->addResult(std::move(window->hits));
        else
            promise->addResult(std::nullopt);
        promise->finish();
    });
    return promise->future();
}

QFuture<std::optional<SearchIndex::HitWindow>> LibrarySelection::searchResults(std::size_t first,
                                                                               std::size_t count) {
    auto promise = startedPromise<std::optional<SearchIndex::HitWindow>>();
    findHits(first, count, [promise](std::optional<SearchIndex::HitWindow> window) {
        // The result goes in before the finish, since a finished promise takes no more results.
        promise->addResult(std::move(window));
        promise->finish();
    });
    return promise->future();
}

const RGBColor& LibrarySelection::neutralGround() {
    static const RGBColor ground{0.047, 0.047, 0.047};
    return ground;
}

std::optional<RGBColor> LibrarySelection::sidebarArt() {
    if (!selection_) return std::nullopt;
    const LibrarySnapshot& snapshot = model_.snapshot();
    std::optional<fs::path> art;
    switch (selection_->kind()) {
        case SidebarItem::Kind::project:
        case SidebarItem::Kind::unsorted:
            art = snapshot.artURLForProject(selection_->id());
            break;
        case SidebarItem::Kind::album:
            art = snapshot.artURLForAlbum(selection_->id());
            break;
        case SidebarItem::Kind::song:
        case SidebarItem::Kind::part:
            art = snapshot.artURLForSong(selection_->id());
            break;
        // These kinds have no picture to look up, so the art stays empty and no accent is given.
        case SidebarItem::Kind::setList:
        case SidebarItem::Kind::recentlyDeleted:
        case SidebarItem::Kind::inbox:
            break;
    }
    if (!art) return std::nullopt;
    return art_.accentColor(art);
}

RGBColor LibrarySelection::pageBackground() {
    // Either an accent from the art or a neutral tone is enough for the neutral ground; the
    // theme's background needs both to be absent.
    if (sidebarArt() || ThemeTone::shared().neutral()) return neutralGround();
    return RGBColor::themeBackground();
}

}  // namespace cadrillo
