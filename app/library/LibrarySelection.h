#pragma once

// What the sidebar has chosen and what belongs to it: the selected item, the one just
// made, the search over the library, the accent of the selection's cover art and the
// window's ground, and the song whose tuner was asked for.

#include <QFuture>
#include <QObject>
#include <QString>

#include <cstdint>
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
    // The index good for the load shown; none before a search after a load.
    const std::shared_ptr<const SearchIndex>& cachedSearchIndex() const {
        return cachedSearchIndex_;
    }
    // None marks the index out of date (texts were saved); it is then updated, not rebuilt.
    void setCachedSearchIndex(std::shared_ptr<const SearchIndex> index);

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
    // Counts loads, so an index made from an older one is never taken as current.
    std::int64_t loads_ = 0;
};

}  // namespace cadrillo
