#pragma once

// The undo history of something a page of the window shows (a drum part, a part, a tab, a
// multitrack session), as the window's Edit menu reaches it wherever the focus sits: the
// sidebar, the on-screen keyboard, the menu bar. A widget of the page offers its history
// by taking this interface too. The menu reads the names as it opens and always enables
// its items, so a history needs no signal of its own.

#include <optional>
#include <string>

class QWidget;

namespace cadrillo {

class PageHistory {
  public:
    virtual ~PageHistory() = default;

    // The steps Undo and Redo would take back or do again; none when there is none.
    virtual std::optional<std::string> undoName() const = 0;
    virtual std::optional<std::string> redoName() const = 0;
    // Nothing happens when there is no step.
    virtual void undo() = 0;
    virtual void redo() = 0;

    // The history of what the window's detail pane shows. A page can hold several (the song
    // page's tabs card and session): the one the focus is in, else the one worked in last,
    // else the first with a step to undo or redo. None while the page shows none.
    static PageHistory* shown(const QWidget& window);
    // Where the user works, so that the history worked in last is known: the window's
    // commands call it with each widget that takes the focus or a press of the mouse.
    static void workedIn(QWidget* widget);
};

}  // namespace cadrillo
