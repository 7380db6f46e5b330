#pragma once

// The score editor's "Markings" menu, for the focused score editor.

#include "app/shell/EditorMenu.h"

namespace cadrillo {

class ScoreMarkingCommands : public EditorMenu {
    Q_OBJECT

  public:
    explicit ScoreMarkingCommands(MainWindow& window);

    FocusedEditor* score() const { return editor(); }
};

}  // namespace cadrillo
