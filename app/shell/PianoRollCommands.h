#pragma once

// The "Notes" menu of the note editors (piano roll, tab, score and multitrack session):
// the focused one fills it. The Edit menu's Undo, Redo, Cut, Copy, Paste, Delete and
// Select All reach that editor as the focused widget.

#include "app/shell/EditorMenu.h"

namespace cadrillo {

class PianoRollCommands : public EditorMenu {
    Q_OBJECT

  public:
    explicit PianoRollCommands(MainWindow& window);

    FocusedEditor* roll() const { return FocusedEditor::focused(FocusedEditor::Kind::pianoRoll); }
    FocusedEditor* tab() const { return FocusedEditor::focused(FocusedEditor::Kind::tabEditor); }
    FocusedEditor* score() const {
        return FocusedEditor::focused(FocusedEditor::Kind::scoreEditor);
    }
    FocusedEditor* daw() const { return FocusedEditor::focused(FocusedEditor::Kind::dawEditor); }
};

}  // namespace cadrillo
