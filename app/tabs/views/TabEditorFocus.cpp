/*
 * Maps an Edit menu action to a tab command and passes it to the subclass's run.
 */
#include "app/tabs/views/TabEditorFocus.h"

namespace cadrillo {

TabCommand TabEditorFocus::command(Action action) {
    using Kind = TabCommand::Kind;
    switch (action) {
        case Action::undo:
            return TabCommand::of(Kind::undo);
        case Action::redo:
            return TabCommand::of(Kind::redo);
        case Action::cut:
            return TabCommand::of(Kind::cut);
        case Action::copy:
            return TabCommand::of(Kind::copy);
        case Action::paste:
            return TabCommand::of(Kind::paste);
        case Action::erase:
            return TabCommand::of(Kind::remove);
        case Action::selectAll:
            return TabCommand::of(Kind::selectAll);
    }
    // Reached only by a value none of the cases lists.
    return TabCommand::of(Kind::undo);
}

bool TabEditorFocus::perform(Action action) {
    run(command(action));
    // run returns nothing, so an action is reported as handled whatever its command did.
    return true;
}

}  // namespace cadrillo
