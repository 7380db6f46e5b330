#pragma once

// The undo history of something a page of the window shows (a drum part, a part, a tab, a
// multitrack session), as the window's Edit menu reaches it wherever the focus sits: the
// sidebar, the on-screen keyboard, the menu bar. A widget of the page offers its history
// by taking this interface too. The menu reads the names as it opens and always enables
// its items, so a history needs no signal of its own.

#include <QRect>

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
    // Where the step just undone or done again shows, in the history's widget: all of it
    // unless the history knows better.
    virtual std::optional<QRect> changedArea() const { return std::nullopt; }

    // The history of what the window's detail pane shows. A page can hold several (the song
    // page's cards): the one the focus is in, else the one worked in last, else the first
    // with a step to undo or redo. None while the page shows none, and none when the last
    // work on the page was typing into a field that keeps no history of its own: Undo
    // then takes back nothing of another card.
    static PageHistory* shown(const QWidget& window);
    // Where the user works, so that the history worked in last is known: the window's
    // commands call it with each widget that takes the focus or a press of the mouse, and
    // with each one a key is typed into (`typing`): a field of the page counts then even
    // where no history is around it.
    static void workedIn(QWidget* widget, bool typing = false);
    // Scrolls what holds the history's widget so that it shows, as much of it as fits and
    // its changed area in any case, after the window undid or did again one of its steps.
    static void bringIntoView(const PageHistory& history);
};

}  // namespace cadrillo
