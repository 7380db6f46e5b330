#pragma once

// The library window's detail pages, registered with the detail pane, and the slots
// that later areas fill (the play-all buttons, the lyric sheet button, the checklist
// card).

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/library/PackageRef.h"
#include "core/model/QueueItem.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
struct SetList;
class SetListPage;
class UserDefaults;

namespace LibraryPages {

// Registers the project, album, unsorted songs, set list, Recently Deleted and Inbox pages
// with the detail pane.
void registerPages();

// What the areas that build them put into the pages. Until they do, the slots stay
// empty (a checklist shows only its titled header).
struct Slots {
    // The Play, Shuffle and Export buttons of the current takes of a page's songs.
    std::function<QWidget*(LibraryModels&, std::vector<QueueItem> items, const QString& title)>
        playAll;
    // The lyric sheet button of an album.
    std::function<QWidget*(LibraryModels&, const std::vector<UUID>& songIDs, const QString& name)>
        lyricSheet;
    // The checklist card of a file of a package.
    std::function<QWidget*(LibraryModels&, PackageRef owner, const QString& file,
                           const QString& title)>
        checklist;
    // Opens gig mode over a set list page at a position in its songs. None until the gig
    // mode view exists; the page shows no Gig Mode buttons then.
    std::function<void(SetListPage& page, const SetList& list, int start)> gigMode;
    // The settings the developer switches of the set list page are read from.
    UserDefaults* defaults = nullptr;
};
Slots& filledSlots();

// The slot's widget, or none when nothing fills it.
QWidget* playAll(LibraryModels& models, std::vector<QueueItem> items, const QString& title);
QWidget* lyricSheet(LibraryModels& models, const std::vector<UUID>& songIDs, const QString& name);
// The checklist card, or a header with the title while no area fills the slot.
QWidget* checklist(LibraryModels& models, PackageRef owner, const QString& file,
                   const QString& title);

// "Still loading from Cadrillo Cloud…" with a detail line under it, centred.
QWidget* stillLoadingPage(const QString& detail);

}  // namespace LibraryPages

}  // namespace cadrillo
