#pragma once

// Set lists: making, saving and deleting their files, and finding the library songs
// their entries name.

#include <string>
#include <string_view>
#include <vector>

#include "core/library/SetListNode.h"
#include "core/library/SongNode.h"
#include "core/model/SetList.h"

namespace cadrillo {

class AppModel;
class LibrarySelection;

class LibrarySetLists {
  public:
    static constexpr std::string_view newSetListTitle = "New Set List";

    LibrarySetLists(AppModel& model, LibrarySelection& selection);

    void newSetList();
    void saveSetList(const SetList& list, const std::string& name);
    void deleteSetList(const std::string& name, const std::string& title);
    // Puts the saved set list in place of the snapshot's one of the same name.
    void replaceSetList(const SetListNode& node);
    std::vector<const SongNode*> songs(const SetList& list) const;
    const SongNode* song(const SetListSong& entry) const;

  private:
    AppModel& model_;
    LibrarySelection& selection_;
};

}  // namespace cadrillo
