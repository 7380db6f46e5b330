/*
 * Sets up the shared editor menu as "Markings", for score editors alone.
 */
#include "app/shell/ScoreMarkingCommands.h"

namespace cadrillo {

ScoreMarkingCommands::ScoreMarkingCommands(MainWindow& window)
    : EditorMenu(window, QStringLiteral("Markings"), {FocusedEditor::Kind::scoreEditor}) {}

}  // namespace cadrillo
