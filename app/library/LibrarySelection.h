#pragma once

// What the sidebar has chosen and what belongs to it: the selected item, the one just
// made, the search over the library, the accent of the selection's cover art and the
// window's ground, and the song whose tuner was asked for.

#include <QFuture>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/library/PackageRef.h"
#include "app/library/SidebarItem.h"
#include "core/library/SearchIndex.h"
#include "core/model/UUID.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

class AppModel;
class CoverArt;
struct LibrarySnapshot;

class LibrarySelection : public QObject {
    Q_OBJECT

  public:
    LibrarySelection(AppModel& model, CoverArt& art, QObject* parent = nullptr);

    const std::optional<SidebarItem>& selection() const { return selection_; }
    void setSelection(std::optional<SidebarItem> selection);
    // Whether the selection shows the package or something inside it.
    bool selectionIsWithin(const std::optional<SidebarItem>& selection,
                           const PackageRef& ref) const;
    const std::optional<UUID>& justCreatedID() const { return justCreatedID_; }
    void setJustCreatedID(std::optional<UUID> id);
    const std::optional<UUID>& tuningRequest() const { return tuningRequest_; }
    void setTuningRequest(std::optional<UUID> songID);

    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    std::int64_t searchFocusRequest() const { return searchFocusRequest_; }
    void requestSearchFocus();
    // The hits for the search text, found off the main thread on the shown snapshot,
    // shared rather than copied. The index is built by the first search of a library and
    // brought up to date song by song by the first search after each load; none when a
    // newer search began or the library changed meanwhile.
    QFuture<std::optional<std::vector<SearchIndex::Hit>>> searchResults();
    // The same, from hit `first` on, at most `count` of them, with how many there are in
    // all: only the hits of the window get their snippets made. A window from the first
    // hit is a new search; a later one belongs to the newest search and is dropped with it.
    QFuture<std::optional<SearchIndex::HitWindow>> searchResults(std::size_t first,
                                                                 std::size_t count);
    // The index good for the load shown; none before a search after a load.
    const std::shared_ptr<const SearchIndex>& cachedSearchIndex() const {
        return cachedSearchIndex_;
    }
    // None marks the index out of date (texts were saved); it is then updated, not rebuilt.
    void setCachedSearchIndex(std::shared_ptr<const SearchIndex> index);
    // Makes a library's first index in the background, at the lowest priority, so that
    // the first search after the start only queries it; nothing when an index of the
    // library is at hand (a search after a load updates it) or being made.
    void warmSearchIndex();

    // The neutral tone's near-black ground.
    static const RGBColor& neutralGround();
    // The accent of the selected item's cover art; none without art.
    std::optional<RGBColor> sidebarArt();
    // The ground of the window's panes: near-black with art or in the neutral tone, else
    // the tinted ground.
    RGBColor pageBackground();

  signals:
    void selectionChanged();
    void justCreatedIDChanged();
    void tuningRequestChanged();
    void searchTextChanged();
    void searchFocusRequestChanged();

  private:
    void findHits(std::size_t first, std::size_t count,
                  std::function<void(std::optional<SearchIndex::HitWindow>)> done);
    // Keeps an index made off the main thread from the load counted `loads`; whether it
    // is current for the load shown.
    bool keepSearchIndex(std::shared_ptr<const SearchIndex> index,
                         const std::shared_ptr<const LibrarySnapshot>& snapshot, std::int64_t loads,
                         const std::filesystem::path& root);

    AppModel& model_;
    CoverArt& art_;
    std::optional<SidebarItem> selection_;
    std::optional<UUID> justCreatedID_;
    std::optional<UUID> tuningRequest_;
    QString searchText_;
    std::int64_t searchFocusRequest_ = 0;
    std::shared_ptr<const SearchIndex> cachedSearchIndex_;
    // The last index made, when it is out of date: what the next search updates.
    std::shared_ptr<const SearchIndex> formerSearchIndex_;
    std::int64_t searchGeneration_ = 0;
    bool warming_ = false;
    // Counts loads, so an index made from an older one is never taken as current.
    std::int64_t loads_ = 0;
};

}  // namespace cadrillo
