#pragma once

// The library window: one window titled "Cadrillo", at least 900 × 560, with the menu bar
// of the application. Its content is the root view of the library window, which that
// window's own code registers; until then the shell's start-up view and detail pane.

#include <QMainWindow>

#include <functional>

#include "app/kit/ViewEnvironment.h"

class QAction;
class QMenu;

namespace cadrillo {

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int minimumWindowWidth = 900;
    static constexpr int minimumWindowHeight = 560;

    // The desktop's standard menus, in the menu bar's order; further menus of their own
    // (such as "Metronome") go after them.
    enum class Menu { application, file, edit, view };

    // Items of the standard menus before which the command groups insert their own.
    enum class Item {
        about,        // "About Cadrillo": the update command follows it
        settings,     // "Settings…": the account item follows it
        quit,         // "Quit Cadrillo"
        closeWindow,  // the file menu's last item; new items go before it
        undo,         // the first of the edit menu's text editing items
        selectAll,    // the last of them; search follows it
        viewEnd,      // the end of the view menu
        redo,         // the edit menu's Redo, retitled with the step it would do again
        paste         // the edit menu's Paste; "Paste Replace" follows it
    };

    using RootContentFactory =
        std::function<QWidget*(const ViewEnvironment& environment, QWidget* parent)>;
    // The content of every main window made from now on.
    static void setRootContentFactory(RootContentFactory factory);

    // Reads the environment's nine models, in its order, as the content is built.
    explicit MainWindow(const ViewEnvironment& environment, QWidget* parent = nullptr);

    const ViewEnvironment& environment() const { return environment_; }
    QMenu* menu(Menu which) const;
    QAction* item(Item which) const;
    // A menu of its own at the end of the menu bar.
    QMenu* addOwnMenu(const QString& title);

  signals:
    void settingsRequested();
    void aboutRequested();

  private:
    void buildStandardMenus();

    ViewEnvironment environment_;
    QMenu* menus_[4] = {};
    QAction* items_[9] = {};
};

}  // namespace cadrillo
