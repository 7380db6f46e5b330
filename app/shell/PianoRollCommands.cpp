#include "app/shell/PianoRollCommands.h"

namespace cadrillo {

PianoRollCommands::PianoRollCommands(MainWindow& window)
    : EditorMenu(window, QStringLiteral("Notes"),
                 {FocusedEditor::Kind::pianoRoll, FocusedEditor::Kind::tabEditor,
                  FocusedEditor::Kind::scoreEditor, FocusedEditor::Kind::dawEditor}) {}

}  // namespace cadrillo
