/*
 * Connects the Edit menu to the multitrack session. The names come straight from the edit queue's
 * undo and redo stacks, undo and redo themselves run as entries of that queue, and the remaining
 * actions go to the clip operations. The member functions first check that there is a session; the
 * static perform() leaves that to its caller.
 */
#include "app/multitrack/views/DAWEditorFocus.h"

#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"

namespace cadrillo {

// The stack is tested before back(), which must not be called on an empty one.
std::optional<std::string> DAWEditorFocus::undoName() const {
    if (!operations_.hasSession() || model_.editQueue().undoStack().empty()) return std::nullopt;
    return model_.editQueue().undoStack().back().name;
}

std::optional<std::string> DAWEditorFocus::redoName() const {
    if (!operations_.hasSession() || model_.editQueue().redoStack().empty()) return std::nullopt;
    return model_.editQueue().redoStack().back().name;
}

bool DAWEditorFocus::perform(Action action) {
    if (!operations_.hasSession()) return false;
    return perform(action, model_, operations_);
}

// True means the action was passed on, not that it changed anything.
bool DAWEditorFocus::perform(Action action, DAWModel& model, DAWClipOperations& operations) {
    switch (action) {
        case Action::undo:
            // Behind every edit already queued, so it takes back the newest one.
            model.editQueue().enqueue([&model] { return model.editQueue().undo(); });
            return true;
        case Action::redo:
            model.editQueue().enqueue([&model] { return model.editQueue().redo(); });
            return true;
        case Action::cut:
            operations.cutSelected();
            return true;
        case Action::copy:
            operations.copySelected();
            return true;
        case Action::paste:
            operations.paste();
            return true;
        case Action::erase:
            operations.deleteSelected();
            return true;
        case Action::selectAll:
            return false;
    }
    return false;
}

}  // namespace cadrillo
