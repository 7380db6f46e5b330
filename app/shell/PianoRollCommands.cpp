#include "app/shell/PianoRollCommands.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <span>
#include <string>

#include "app/kit/MenuText.h"
#include "app/roll/RollController.h"
#include "app/roll/RollNotesMenu.h"
#include "app/shell/MainWindow.h"

namespace cadrillo {

namespace {

using Action = FocusedEditor::Action;
using Target = RollNotesMenu::Target;

FocusedEditor* editorAt(Target target) {
    switch (target) {
        case Target::roll:
            return PianoRollCommands::roll();
        case Target::tab:
            return PianoRollCommands::tab();
        case Target::score:
            return PianoRollCommands::score();
        case Target::daw:
            return PianoRollCommands::daw();
        case Target::widget:
            return nullptr;
    }
    return nullptr;
}

void passOver(RollNotesMenu::Focus& focus, Target target) {
    switch (target) {
        case Target::roll:
            focus.roll = false;
            return;
        case Target::tab:
            focus.tab = false;
            return;
        case Target::score:
            focus.score = false;
            return;
        case Target::daw:
            focus.daw = false;
            return;
        case Target::widget:
            return;
    }
}

// What the desktop's own items do to the focused field.
void sendToWidget(Action action) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return;
    if (action == Action::erase) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
        return;
    }
    const std::string slot(RollNotesMenu::widgetSlot(action));
    QMetaObject::invokeMethod(focused, slot.c_str(), Qt::DirectConnection);
}

std::optional<std::string> firstName(std::optional<std::string> (FocusedEditor::*name)() const) {
    for (FocusedEditor* editor : {PianoRollCommands::roll(), PianoRollCommands::tab(),
                                  PianoRollCommands::score(), PianoRollCommands::daw()})
        if (editor)
            if (auto found = (editor->*name)()) return found;
    return std::nullopt;
}

RollController* focusedController() {
    FocusedEditor* roll = PianoRollCommands::roll();
    return roll ? roll->rollController() : nullptr;
}

}  // namespace

PianoRollCommands::PianoRollCommands(MainWindow& window) : QObject(&window), window_(window) {
    QMenu* edit = window.menu(MainWindow::Menu::edit);
    connect(edit, &QMenu::aboutToShow, this, [this] {
        window_.item(MainWindow::Item::undo)
            ->setText(MenuText::asIs(RollNotesMenu::undoTitle(undoName())));
        window_.item(MainWindow::Item::redo)
            ->setText(MenuText::asIs(RollNotesMenu::redoTitle(redoName())));
    });

    const QList<QAction*> editItems = edit->actions();
    const qsizetype paste = editItems.indexOf(window.item(MainWindow::Item::paste));
    pasteReplace_ = new QAction(QString::fromUtf8(RollNotesMenu::pasteReplaceTitle), edit);
    pasteReplace_->setShortcut(QKeySequence(QString::fromUtf8(RollNotesMenu::pasteReplaceShortcut),
                                            QKeySequence::PortableText));
    pasteReplace_->setShortcutContext(Qt::ApplicationShortcut);
    edit->insertAction(paste + 1 < editItems.size() ? editItems[paste + 1] : nullptr,
                       pasteReplace_);
    connect(pasteReplace_, &QAction::triggered, this, [] {
        if (RollController* roll = focusedController())
            roll->perform(RollCommand::of(RollCommand::Case::pasteReplace));
    });

    buildNotesMenu();
    connect(qApp, &QApplication::focusChanged, this, &PianoRollCommands::follow);
    follow();
}

void PianoRollCommands::send(Action action) {
    RollNotesMenu::Focus focus{roll() != nullptr, tab() != nullptr, score() != nullptr,
                               daw() != nullptr};
    // An editor that turns the action down passes it on to the next one.
    for (;;) {
        const Target target = RollNotesMenu::target(action, focus);
        FocusedEditor* editor = editorAt(target);
        if (!editor) break;
        if (editor->perform(action)) return;
        passOver(focus, target);
    }
    sendToWidget(action);
}

std::optional<std::string> PianoRollCommands::undoName() {
    return firstName(&FocusedEditor::undoName);
}

std::optional<std::string> PianoRollCommands::redoName() {
    return firstName(&FocusedEditor::redoName);
}

void PianoRollCommands::buildNotesMenu() {
    menu_ = window_.addOwnMenu(QStringLiteral("Notes"));
    addItems(*menu_, RollNotesMenu::items());
}

void PianoRollCommands::addItems(QMenu& menu, std::span<const RollNotesMenu::Item> items) {
    using Kind = RollNotesMenu::Item::Kind;
    for (const RollNotesMenu::Item& item : items) {
        const QString title = QString::fromUtf8(item.title);
        const QString shown = MenuText::asIs(title);
        switch (item.kind) {
            case Kind::divider:
                menu.addSeparator();
                break;
            case Kind::submenu: {
                QMenu* submenu = menu.addMenu(shown);
                // The Delete submenu is the menu's own; the others hold the roll views' item
                // lists, made again each time they open.
                if (title == QStringLiteral("Delete")) {
                    addItems(*submenu, RollNotesMenu::deleteItems());
                    break;
                }
                filled_.push_back(submenu);
                connect(submenu, &QMenu::aboutToShow, this, [submenu, title] {
                    submenu->clear();
                    if (FocusedEditor* roll = PianoRollCommands::roll())
                        roll->fillMenu(title, *submenu);
                });
                break;
            }
            case Kind::command:
            case Kind::showHistory:
            case Kind::askRepeat: {
                QAction* action = menu.addAction(shown);
                // As the application's other menus: a roll in any window of it.
                action->setShortcutContext(Qt::ApplicationShortcut);
                if (!item.shortcut.empty())
                    action->setShortcut(
                        QKeySequence(QString::fromUtf8(item.shortcut), QKeySequence::PortableText));
                const RollNotesMenu::Item* chosen = &item;
                connect(action, &QAction::triggered, this, [chosen] {
                    if (RollController* roll = focusedController())
                        RollNotesMenu::run(*chosen, *roll);
                });
                break;
            }
        }
    }
}

void PianoRollCommands::follow() {
    if (!menu_) return;
    FocusedEditor* focused = roll();
    const bool on = focused != nullptr;
    menu_->setEnabled(on);
    // A disabled menu still fires its items' shortcuts: each item goes off with it.
    for (QAction* action : menu_->actions())
        action->setEnabled(on);
    if (pasteReplace_) pasteReplace_->setEnabled(on);
    // Items filled in by a roll act on that roll: they go when another takes the focus.
    if (focused != lastRoll_)
        for (QMenu* submenu : filled_)
            if (submenu) submenu->clear();
    lastRoll_ = focused;
}

}  // namespace cadrillo
