/*
 * Answers the roll's Undo and Redo from the edit queue of the whole session, so the step named
 * here may come from outside this clip.
 */
#include "app/multitrack/DAWRollHistory.h"

#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRollHost.h"

namespace cadrillo {

bool DAWRollHistory::canUndo() const {
    return !host_.daw().editQueue().undoStack().empty() && host_.saving() == 0;
}

bool DAWRollHistory::canRedo() const {
    return !host_.daw().editQueue().redoStack().empty() && host_.saving() == 0;
}

std::optional<std::string> DAWRollHistory::undoName() const {
    const DAWModel& daw = host_.daw();
    if (daw.editQueue().undoStack().empty()) return std::nullopt;
    return daw.editQueue().undoStack().back().name;
}

std::optional<std::string> DAWRollHistory::redoName() const {
    const DAWModel& daw = host_.daw();
    if (daw.editQueue().redoStack().empty()) return std::nullopt;
    return daw.editQueue().redoStack().back().name;
}

// Goes through the host's write(), so edits committed just before have run when this job starts.
// It counts as a write itself, which keeps canUndo() and canRedo() false until it is over; the
// host then reads the notes again.
void DAWRollHistory::undo() {
    DAWModel& daw = host_.daw();
    host_.write(
        [&daw] { return daw.editQueue().enqueue([&daw] { return daw.editQueue().undo(); }); });
}

void DAWRollHistory::redo() {
    DAWModel& daw = host_.daw();
    host_.write(
        [&daw] { return daw.editQueue().enqueue([&daw] { return daw.editQueue().redo(); }); });
}

}  // namespace cadrillo
