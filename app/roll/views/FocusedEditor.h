#pragma once

// An editor the window's menu commands act on while it, or a widget inside it, holds the
// keyboard focus: the piano roll, the tab editor, the score editor and the multitrack
// session's region editor. The Edit menu's Undo, Redo and pasteboard items go to the first
// focused editor that takes them (see RollNotesMenu's routing), else past the editors
// (Undo and Redo to a text field or the shown page's history); the Notes menu acts on the
// focused roll's controller.

#include <QString>

#include <optional>
#include <string>

#include "app/roll/EditAction.h"

class QMenu;

namespace cadrillo {

class RollController;

class FocusedEditor {
  public:
    enum class Kind { pianoRoll, tabEditor, scoreEditor, dawEditor };
    // undo, redo, cut, copy, paste, erase (the Edit menu's "Delete"), selectAll.
    using Action = EditAction;

    virtual ~FocusedEditor() = default;
    virtual Kind editorKind() const = 0;

    // The steps Undo and Redo would take back or do again, named in the Edit menu; none
    // when the editor has no name for them.
    virtual std::optional<std::string> undoName() const { return std::nullopt; }
    virtual std::optional<std::string> redoName() const { return std::nullopt; }
    // Carries out an Edit menu action; false when the editor doesn't take it, and the
    // action goes on to the next focused editor or the focused widget.
    virtual bool perform(Action action) = 0;

    // The controller the Notes menu and "Paste Replace" act on; only a piano roll has one.
    virtual RollController* rollController() { return nullptr; }
    // Fills a menu of the window that the editor's views build, each time it opens: the
    // Notes menu's "Timing", "Velocity & Pitch", "View" and "Select", and "Markings".
    virtual void fillMenu(const QString& title, QMenu& menu) {
        (void)title;
        (void)menu;
    }

    // The innermost editor of the kind on the way from the focused widget up: a roll inside
    // a multitrack session is the focused roll and the focused session at once.
    static FocusedEditor* focused(Kind kind);
    // The innermost editor of any kind that holds the focus.
    static FocusedEditor* focused();
};

}  // namespace cadrillo
