#include "app/shell/PianoRollCommands.h"

namespace cadrillo {

PianoRollCommands::PianoRollCommands(MainWindow& window)
    : EditorMenu(window, QStringLiteral("Notes"),
                 {FocusedEditor::Kind::roll, FocusedEditor::Kind::tab, FocusedEditor::Kind::score,
                  FocusedEditor::Kind::daw}) {}

}  // namespace cadrillo
