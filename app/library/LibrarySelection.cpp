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
        ++loads_;
        setCachedSearchIndex(nullptr);
    });
    connect(&model_, &AppModel::libraryChanged, this, [this] { formerSearchIndex_.reset(); });
}

void LibrarySelection::setSelection(std::optional<SidebarItem> selection) {
    if (selection_ == selection) return;
    selection_ = std::move(selection);
    emit selectionChanged();
}

bool LibrarySelection::selectionIsWithin(const std::optional<SidebarItem>& selection,
                                         const PackageRef& ref) const {
    using K = SidebarItem::Kind;
    if (!selection) return false;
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

void LibrarySelection::requestSearchFocus() {
    ++searchFocusRequest_;
    emit searchFocusRequestChanged();
}

void LibrarySelection::setCachedSearchIndex(std::shared_ptr<const SearchIndex> index) {
    if (!index && cachedSearchIndex_) formerSearchIndex_ = std::move(cachedSearchIndex_);
    cachedSearchIndex_ = std::move(index);
}

QFuture<std::optional<std::vector<SearchIndex::Hit>>> LibrarySelection::searchResults() {
    using Hits = std::vector<SearchIndex::Hit>;
    auto promise = startedPromise<std::optional<Hits>>();
    auto future = promise->future();
    const auto& library = model_.library();
    if (!library || searchText_.isEmpty()) {
        promise->addResult(Hits{});
        promise->finish();
        return future;
    }
    const std::int64_t generation = ++searchGeneration_;
    struct Found {
        std::shared_ptr<const SearchIndex> index;
        Hits hits;
    };
    const bool current = cachedSearchIndex_ != nullptr;
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [library = *library, snapshot = model_.sharedSnapshot(),
         index = current ? cachedSearchIndex_ : formerSearchIndex_, current,
         query = searchText_.toStdString()]() mutable {
            if (!index) {
                index = std::make_shared<const SearchIndex>(SearchIndex::build(library, *snapshot));
            } else if (!current) {
                auto updated = std::make_shared<SearchIndex>(*index);
                updated->update(library, *snapshot);
                index = std::move(updated);
            }
            return Found{index, index->search(query)};
        },
        [this, promise, generation, loads = loads_, snapshot = model_.sharedSnapshot(),
         root = library->root()](Outcome<Found> found) {
            const auto& library = model_.library();
            const bool sameLibrary = library && library->root() == root;
            const bool current =
                sameLibrary && loads == loads_ && model_.sharedSnapshot() == snapshot;
            // The index is current for the load it was made from, and only while that load
            // is still the one shown; an older one is still the nearest to update.
            if (!found.failed() && sameLibrary) {
                if (current && !cachedSearchIndex_) {
                    cachedSearchIndex_ = found.value->index;
                    formerSearchIndex_.reset();
                } else if (!current)
                    formerSearchIndex_ = found.value->index;
            }
            if (found.failed() || !current || generation != searchGeneration_)
                promise->addResult(std::nullopt);
            else
                promise->addResult(std::move(found.value->hits));
            promise->finish();
        });
    return future;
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
        case SidebarItem::Kind::setList:
        case SidebarItem::Kind::recentlyDeleted:
        case SidebarItem::Kind::inbox:
            break;
    }
    if (!art) return std::nullopt;
    return art_.accentColor(art);
}

RGBColor LibrarySelection::pageBackground() {
    if (sidebarArt() || ThemeTone::shared().neutral()) return neutralGround();
    return RGBColor::themeBackground();
}

}  // namespace cadrillo
