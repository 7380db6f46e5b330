// Set lists: making, saving and deleting their files, and finding the library songs
// their entries name.

#include <chrono>

#include "app/library/AppModel.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SetLists.h"
#include "core/model/FinderOrder.h"

namespace cadrillo {

namespace fs = std::filesystem;

void AppModel::newSetList() {
    if (!library_) return;
    fs::path created;
    try {
        created = SetLists(*library_).createSetList(newSetListTitle);
    } catch (const std::exception& error) {
        return reportAndReload(error);
    }
    reloadNow();
    // A set list is identified by its file name, so unlike a new package it needs no lookup by
    // path. The reload comes first, so that the new list is known when it is selected.
    setSelection(SidebarItem::setList(created.filename().string()));
}

void AppModel::saveSetList(const SetList& list, const std::string& name) {
    if (!library_) return;
    const fs::path file = SetLists::setListURL(*library_, name);
    try {
        library_->writeText(list.text(), file.filename().string(), file.parent_path());
    } catch (const std::exception& error) {
        // The page keeps its edits; the file keeps its old text.
        return reportError(error);
    }
    // No reload: the page's own edit is all that changed.
    replaceSetList(SetListNode{name, list});
}

void AppModel::deleteSetList(const std::string& name, const std::string& title) {
    // With no selection the comparison is false. The page is left before its file moves away, and
    // it stays deselected if the move then fails.
    if (selection_ == SidebarItem::setList(name)) setSelection(std::nullopt);
    if (!library_) return;
    try {
        RecentlyDeleted(*library_).moveToRecentlyDeleted(SetLists::setListURL(*library_, name),
                                                         title, std::chrono::system_clock::now());
    } catch (const std::exception& error) {
        reportError(error);
    }
    reloadNow();
}

// The id decides if it still leads to a song; otherwise the title does, ignoring case, so an entry
// "Blue Sky" finds "blue sky". Of several songs with that title the first in allSongs order wins.
// The pointer leads into snapshot_, so do not keep it across a reload.
const SongNode* AppModel::song(const SetListSong& entry) const {
    if (entry.id)
        if (const SongNode* byID = snapshot_.song(*entry.id)) return byID;
    for (const SongNode* candidate : snapshot_.allSongs())
        if (FinderOrder::sameIgnoringCase(candidate->title(), entry.title)) return candidate;
    return nullptr;
}

// Entries without a song are left out and repeated ones stay: entries A, missing, A give A twice.
// Positions in the result may therefore differ from those in the list.
std::vector<const SongNode*> AppModel::songs(const SetList& list) const {
    std::vector<const SongNode*> found;
    for (const SetListSong& entry : list.songs())
        if (const SongNode* node = song(entry)) found.push_back(node);
    return found;
}

}  // namespace cadrillo
