/*
 * Finds the editor with the keyboard focus by climbing from the application's focus widget through
 * its parents until one casts to FocusedEditor; the answer is null when no widget has the focus.
 */
#include "app/roll/views/FocusedEditor.h"

#include <QApplication>
#include <QWidget>

namespace cadrillo {

FocusedEditor* FocusedEditor::focused(Kind kind) {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (auto* editor = dynamic_cast<FocusedEditor*>(widget);
            editor && editor->editorKind() == kind)
            return editor;
    return nullptr;
}

FocusedEditor* FocusedEditor::focused() {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (auto* editor = dynamic_cast<FocusedEditor*>(widget)) return editor;
    return nullptr;
}

}  // namespace cadrillo
