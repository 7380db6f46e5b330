#pragma once

// An editor the window's menu commands act on while it, or a widget inside it, holds the
// keyboard focus: the piano roll, the tab editor, the score editor and the multitrack
// session. The Edit menu's text items reach it through its slots (undo, redo, cut, copy,
// paste, selectAll) like any focused widget; its own menus are filled by the editor.

#include <QString>

class QMenu;
class QWidget;

namespace cadrillo {

class FocusedEditor {
  public:
    enum class Kind { roll, tab, score, daw };

    virtual ~FocusedEditor() = default;
    virtual Kind editorKind() const = 0;
    // Fills the window's menu of that title ("Notes", "Markings") with the editor's items.
    virtual void fillMenu(const QString& title, QMenu& menu) = 0;

    // The editor of the kind that holds the focus, found from the focused widget up.
    static FocusedEditor* focused(Kind kind);
    // The editor of any kind that holds the focus.
    static FocusedEditor* focused();
};

}  // namespace cadrillo
