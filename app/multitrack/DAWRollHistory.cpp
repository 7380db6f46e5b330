#include "app/multitrack/DAWRollHistory.h"

#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRollHost.h"

namespace cadrillo {

bool DAWRollHistory::canUndo() const {
    return !host_.daw().undoStack().empty() && host_.saving_ == 0;
}

bool DAWRollHistory::canRedo() const {
    return !host_.daw().redoStack().empty() && host_.saving_ == 0;
}

std::optional<std::string> DAWRollHistory::undoName() const {
    const DAWModel& daw = host_.daw();
    if (daw.undoStack().empty()) return std::nullopt;
    return daw.undoStack().back().name;
}

std::optional<std::string> DAWRollHistory::redoName() const {
    const DAWModel& daw = host_.daw();
    if (daw.redoStack().empty()) return std::nullopt;
    return daw.redoStack().back().name;
}

void DAWRollHistory::undo() {
    DAWModel& daw = host_.daw();
    host_.write([&daw] { return daw.enqueue([&daw] { return daw.undo(); }); });
}

void DAWRollHistory::redo() {
    DAWModel& daw = host_.daw();
    host_.write([&daw] { return daw.enqueue([&daw] { return daw.redo(); }); });
}

}  // namespace cadrillo
