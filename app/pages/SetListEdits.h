#pragma once

// The undo list of a set list's order: songs and breaks added, removed and moved. Each step
// is kept as the one entry it moved, never as the whole list, so undoing a removal puts the
// song back without taking back what was typed into the list's fields meanwhile.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/model/SetList.h"

namespace cadrillo {

class SetListEdits {
  public:
    // Each edit is done on `list` and recorded; false when it changed nothing.
    bool add(SetList& list, SetList::Entry entry);
    bool remove(SetList& list, std::size_t index);
    bool move(SetList& list, std::size_t from, std::size_t to);

    std::optional<std::string> undoName() const;
    std::optional<std::string> redoName() const;
    // False when there was no step, or the list no longer holds what it moved.
    bool undo(SetList& list);
    bool redo(SetList& list);

  private:
    enum class Kind { add, remove, move };
    struct Step {
        Kind kind;
        // Where the entry stood before the step and where it stands after.
        std::size_t before = 0;
        std::size_t after = 0;
        SetList::Entry entry;
        std::string name;
    };
    static std::string nameOf(Kind kind, const SetList::Entry& entry);
    // Puts the entry from one place to the other, as the step or its undoing does.
    static bool apply(SetList& list, Kind kind, std::size_t from, std::size_t to,
                      const SetList::Entry& entry, bool forward);
    void record(Step step);

    std::vector<Step> steps_;
    std::size_t applied_ = 0;
};

}  // namespace cadrillo
