/*
 * Creates, writes and bins set list files and matches their entries to songs of the model's
 * snapshot. Creating and deleting go through a library reload, while a save writes the file and
 * then swaps one node in the snapshot. File operations work on a copy of the library handle, hand
 * exceptions to the model and do nothing on disk without a library.
 */
#include "app/library/LibrarySetLists.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SetLists.h"
#include "core/model/FinderOrder.h"

namespace cadrillo {

namespace fs = std::filesystem;

LibrarySetLists::LibrarySetLists(AppModel& model, LibrarySelection& selection)
    : model_(model), selection_(selection) {}

void LibrarySetLists::newSetList() {
    const auto& library = model_.library();
    if (!library) return;
    fs::path created;
    try {
        Library handle = *library;
        created = SetLists(handle).createSetList(newSetListTitle);
    } catch (const std::exception& error) {
        return model_.reportAndReload(error);
    }
    // Selected only once the library has been read again. The lambda owns a copy of the name,
    // because it may run after this method has returned.
    model_.reloadThen([this, name = created.filename().string()] {
        selection_.setSelection(SidebarItem::setList(name));
    });
}

void LibrarySetLists::saveSetList(const SetList& list, const std::string& name) {
    const auto& library = model_.library();
    if (!library) return;
    Library handle = *library;
    const fs::path file = SetLists::setListURL(handle, name);
    try {
        handle.writeText(list.text(), file.filename().string(), file.parent_path());
    } catch (const std::exception& error) {
        // The page keeps its edits; the file keeps its old text.
        return model_.reportError(error);
    }
    // No reload: the page's own edit is all that changed.
    replaceSetList(SetListNode{name, list});
}

void LibrarySetLists::deleteSetList(const std::string& name, const std::string& title) {
    // Cleared before the file moves, so the selection no longer names a list that is going away.
    if (selection_.selection() == SidebarItem::setList(name)) selection_.setSelection(std::nullopt);
    const auto& library = model_.library();
    if (!library) return;
    try {
        Library handle = *library;
        RecentlyDeleted(handle).moveToRecentlyDeleted(SetLists::setListURL(handle, name), title,
                                                      std::chrono::system_clock::now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    // Also runs after a reported failure, so the snapshot follows what is on disk.
    model_.reloadThen({});
}

void LibrarySetLists::replaceSetList(const SetListNode& node) {
    const LibrarySnapshot& snapshot = model_.snapshot();
    auto found = std::find_if(snapshot.setLists.begin(), snapshot.setLists.end(),
                              [&](const SetListNode& n) { return n.name == node.name; });
    if (found == snapshot.setLists.end()) return;
    // The snapshot is only readable here, so the change goes into a copy that then replaces it.
    // The iterator belongs to the old vector, hence the position computed from it.
    LibrarySnapshot changed = snapshot;
    changed.setLists[static_cast<std::size_t>(found - snapshot.setLists.begin())] = node;
    model_.setSnapshot(std::move(changed));
}

const SongNode* LibrarySetLists::song(const SetListSong& entry) const {
    const LibrarySnapshot& snapshot = model_.snapshot();
    // The id goes first, so an entry still finds a song whose title has changed. An unknown id
    // falls through to the title, where the first match wins.
    if (entry.id)
        if (const SongNode* byID = snapshot.song(*entry.id)) return byID;
    for (const SongNode* candidate : snapshot.allSongs())
        if (FinderOrder::sameIgnoringCase(candidate->title(), entry.title)) return candidate;
    return nullptr;
}

// Keeps the list's order and repeats but drops entries without a match: A, an unknown title, B, A
// gives A, B, A, so positions can differ from the list's.
std::vector<const SongNode*> LibrarySetLists::songs(const SetList& list) const {
    std::vector<const SongNode*> found;
    for (const SetListSong& entry : list.songs())
        if (const SongNode* node = song(entry)) found.push_back(node);
    return found;
}

}  // namespace cadrillo
