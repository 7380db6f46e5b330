/*
 * Builds the library window: the standard menu bar first, then the content, from the registered
 * factory or else a ShellRootView. Menus and the items other code needs to find are kept in arrays
 * indexed by the Menu and Item enums, so menu() and item() are plain lookups. Triggered items emit
 * a signal, close the window, quit the application or, for the text editing ones, go through
 * PianoRollCommands::send().
 */
#include "app/shell/MainWindow.h"

#include <QApplication>
#include <QMenuBar>

#include "app/shell/PianoRollCommands.h"
#include "app/shell/ShellRootView.h"

namespace cadrillo {

namespace {

// A local static is constructed at its first use, so a factory can be registered even while other
// files' static objects are being set up. It stays empty until then, which the constructor tests
// for.
MainWindow::RootContentFactory& rootContentFactory() {
    static MainWindow::RootContentFactory factory;
    return factory;
}

}  // namespace

void MainWindow::setRootContentFactory(RootContentFactory factory) {
    rootContentFactory() = std::move(factory);
}

MainWindow::MainWindow(const ViewEnvironment& environment, QWidget* parent)
    : QMainWindow(parent), environment_(environment) {
    setWindowTitle(QStringLiteral("Cadrillo"));
    setObjectName(QStringLiteral("main"));
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    // Comes before the content, which is handed this window as its parent: until the menus are
    // built, menu() and item() return null.
    buildStandardMenus();
    QWidget* content = rootContentFactory() ? rootContentFactory()(environment_, this)
                                            : new ShellRootView(environment_, this);
    setCentralWidget(content);
}

QMenu* MainWindow::menu(Menu which) const {
    return menus_[static_cast<int>(which)];
}

QAction* MainWindow::item(Item which) const {
    // The enum's value is the index, so a new Item needs a larger items_ array and a keep() call
    // in buildStandardMenus(); without the call its entry stays null.
    return items_[static_cast<int>(which)];
}

QMenu* MainWindow::addOwnMenu(const QString& title) {
    return menuBar()->addMenu(title);
}

void MainWindow::buildStandardMenus() {
    QMenuBar* bar = menuBar();
    QMenu* application = bar->addMenu(QStringLiteral("&Cadrillo"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    menus_[static_cast<int>(Menu::application)] = application;
    menus_[static_cast<int>(Menu::file)] = file;
    menus_[static_cast<int>(Menu::edit)] = edit;
    menus_[static_cast<int>(Menu::view)] = view;
    auto keep = [this](Item which, QAction* action) { items_[static_cast<int>(which)] = action; };

    QAction* about = application->addAction(QStringLiteral("About Cadrillo"));
    // Without NoRole, Qt on macOS may move an item into the system's application menu because of
    // its text. Here, at Settings and at Quit it keeps the item where it was added.
    about->setMenuRole(QAction::NoRole);
    connect(about, &QAction::triggered, this, &MainWindow::aboutRequested);
    keep(Item::about, about);
    application->addSeparator();
    QAction* settings = application->addAction(QStringLiteral("Settings\u2026"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::NoRole);
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    keep(Item::settings, settings);
    application->addSeparator();
    QAction* quit = application->addAction(QStringLiteral("Quit Cadrillo"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::NoRole);
    // Queued, so the application quits from the event loop after the menu has finished handling
    // the click.
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
    keep(Item::quit, quit);

    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    keep(Item::closeWindow, close);

    // The text editing items go to the focused note editor that takes them; else Undo and
    // Redo act on a focused text field or on the history of what the window shows, and the
    // others on the focused field as the desktop's own do.
    using Action = FocusedEditor::Action;
    struct TextItem {
        const char* title;
        QKeySequence::StandardKey keys;
        std::optional<Action> action;
    };
    // A row without an action becomes a separator, and UnknownKey means no shortcut. Delete has
    // none, so the key itself still goes to the focused widget.
    const TextItem textItems[] = {
        {"Undo", QKeySequence::Undo, Action::undo},
        {"Redo", QKeySequence::Redo, Action::redo},
        {nullptr, QKeySequence::UnknownKey, std::nullopt},
        {"Cut", QKeySequence::Cut, Action::cut},
        {"Copy", QKeySequence::Copy, Action::copy},
        {"Paste", QKeySequence::Paste, Action::paste},
        {"Delete", QKeySequence::UnknownKey, Action::erase},
        {"Select All", QKeySequence::SelectAll, Action::selectAll},
    };
    for (const TextItem& text : textItems) {
        if (!text.action) {
            edit->addSeparator();
            continue;
        }
        QAction* action = edit->addAction(QString::fromLatin1(text.title));
        const Action sent = *text.action;
        if (sent == Action::redo) {
            // Ctrl+Shift+Z everywhere, beside the desktop's own keys.
            QList<QKeySequence> keys = QKeySequence::keyBindings(text.keys);
            const QKeySequence shiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
            // Removed before it is put first, so it is not listed twice: Ctrl+Y, Ctrl+Shift+Z
            // becomes Ctrl+Shift+Z, Ctrl+Y. The menu displays the first key of the list.
            keys.removeAll(shiftZ);
            keys.prepend(shiftZ);
            action->setShortcuts(keys);
        } else if (text.keys != QKeySequence::UnknownKey) {
            action->setShortcut(text.keys);
        }
        // Captures the action by value, because the table it came from is gone when this function
        // returns.
        connect(action, &QAction::triggered, this,
                [this, sent] { PianoRollCommands::send(sent, this); });
        if (sent == Action::undo) keep(Item::undo, action);
        if (sent == Action::redo) keep(Item::redo, action);
        if (sent == Action::paste) keep(Item::paste, action);
        if (sent == Action::selectAll) keep(Item::selectAll, action);
    }
    // The separator is kept as an anchor: whatever is inserted before it lands at the end of the
    // view menu.
    keep(Item::viewEnd, view->addSeparator());
}

}  // namespace cadrillo
