/*
 * Answers for a part's history by asking the parts model's undo history about whatever part and
 * song the host holds at that moment. Questions pass the whole records, while steps pass only
 * their ids. Nothing is stored here.
 */
#include "app/roll/PartRollHistory.h"

#include "app/roll/PartRollHost.h"

namespace cadrillo {

bool PartRollHistory::canUndo() const {
    return host_.parts().undoHistory().canUndo(host_.part(), host_.song());
}

bool PartRollHistory::canRedo() const {
    return host_.parts().undoHistory().canRedo(host_.part(), host_.song());
}

std::optional<std::string> PartRollHistory::undoName() const {
    return host_.parts().undoHistory().undoName(host_.part(), host_.song());
}

std::optional<std::string> PartRollHistory::redoName() const {
    return host_.parts().undoHistory().redoName(host_.part(), host_.song());
}

void PartRollHistory::undo() {
    host_.parts().undoHistory().undo(host_.part().id, host_.song().id());
}

void PartRollHistory::redo() {
    host_.parts().undoHistory().redo(host_.part().id, host_.song().id());
}

// A reference to the host's own copy, which the host overwrites when the history changes, so
// callers shouldn't keep it across a change.
const std::optional<std::vector<RollHistory::HistoryName>>& PartRollHistory::historyNames() const {
    return host_.historyNames();
}

void PartRollHistory::goToHistoryEntry(std::int64_t position) {
    host_.parts().undoHistory().goToHistoryEntry(host_.part().id, host_.song().id(), position);
}

}  // namespace cadrillo
