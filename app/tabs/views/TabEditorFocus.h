#pragma once

// The focused tab staff as the Edit menu sees it: its undo and redo step names and the
// commands the menu's items send.

#include <functional>
#include <optional>
#include <string>

#include "app/roll/views/FocusedEditor.h"
#include "app/tabs/TabCommand.h"

namespace cadrillo {

class TabEditorFocus : public FocusedEditor {
  public:
    Kind editorKind() const override { return Kind::tabEditor; }
    bool perform(Action action) override;

    // Runs the command on the staff's tab part, as a key press does.
    virtual void run(const TabCommand& command) = 0;
    // The Edit menu's command for an action.
    static TabCommand command(Action action);
};

}  // namespace cadrillo
