#pragma once

// The menu bar's way to the note editors. Undo, Redo and the pasteboard items of the Edit
// menu go to the first focused editor that takes them (piano roll, tab, score, multitrack
// editor). Else Undo and Redo go to a focused text field, which keeps its own, and then to
// the history of what the window shows, wherever the focus sits; the pasteboard items go
// to the focused widget that has them. Undo and Redo name the step when the Edit menu
// opens. "Paste Replace" and the "Notes" menu belong to the focused piano roll alone.
// Their actions are made once from the roll's tables, so their shortcuts work before the
// menu was ever opened, and each reads the focused roll again when it is chosen.

#include <QObject>
#include <QPointer>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/roll/views/FocusedEditor.h"

class QAction;
class QMenu;

namespace cadrillo {

class MainWindow;
namespace RollNotesMenu {
struct Item;
}

class PianoRollCommands : public QObject {
    Q_OBJECT

  public:
    explicit PianoRollCommands(MainWindow& window);

    // The focused editor of each kind, if any.
    static FocusedEditor* roll() { return FocusedEditor::focused(FocusedEditor::Kind::pianoRoll); }
    static FocusedEditor* tab() { return FocusedEditor::focused(FocusedEditor::Kind::tabEditor); }
    static FocusedEditor* score() {
        return FocusedEditor::focused(FocusedEditor::Kind::scoreEditor);
    }
    static FocusedEditor* daw() { return FocusedEditor::focused(FocusedEditor::Kind::dawEditor); }

    // Carries an Edit menu action of the window to the first focused editor that takes it,
    // else as said above; without a window Undo and Redo reach no page.
    static void send(FocusedEditor::Action action, const QWidget* window = nullptr);
    // The names of the steps Undo and Redo would take, from the first focused editor that
    // has one, else from the window's page unless a text field has the focus.
    static std::optional<std::string> undoName(const QWidget* window = nullptr);
    static std::optional<std::string> redoName(const QWidget* window = nullptr);

    QMenu* menu() const { return menu_; }
    QAction* pasteReplaceItem() const { return pasteReplace_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildNotesMenu();
    void addItems(QMenu& menu, std::span<const RollNotesMenu::Item> items);
    void follow();

    MainWindow& window_;
    // The menu bar's menus go before the window's other children: focus moving while
    // the window's pages close must find the menu gone, not freed.
    QPointer<QMenu> menu_;
    QPointer<QAction> pasteReplace_;
    // The submenus the focused roll's views fill, and the roll that was focused last.
    std::vector<QPointer<QMenu>> filled_;
    FocusedEditor* lastRoll_ = nullptr;
};

}  // namespace cadrillo
