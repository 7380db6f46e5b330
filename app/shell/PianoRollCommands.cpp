/*
 * Carries the Edit menu's actions to what they act on and runs the Notes menu on the focused roll.
 * send() offers an action to the focused editors first; what they turn down goes to the focused
 * widget or, for Undo and Redo, to an editable field and then the page's history. undoName() and
 * redoName() search the editors and that history for the step's name. An application-wide focus
 * signal drives follow(), which switches the roll's items on and off, and with the event filter
 * tells PageHistory where work happens. The window's standard menus must exist before
 * construction.
 */
#include "app/shell/PianoRollCommands.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <span>
#include <string>

#include "app/kit/MenuText.h"
#include "app/kit/PageHistory.h"
#include "app/roll/RollController.h"
#include "app/roll/RollNotesMenu.h"
#include "app/shell/MainWindow.h"

namespace cadrillo {

namespace {

using Action = FocusedEditor::Action;
using Target = RollNotesMenu::Target;

// Null for Target::widget is what ends the loop in send().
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

// Clears the flag of an editor that refused, so that the next RollNotesMenu::target() call in
// send() no longer sees it as focused.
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

// The focused field that keeps an undo of its own: one that can be typed in.
QWidget* focusedTextField() {
    // Combo and spin boxes are swapped for the line edit inside them, which holds the text. A
    // combo box that can't be edited has none; the casts below then get null and the result is
    // null, as it is for a read-only field.
    QWidget* focused = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focused))
        focused = combo->lineEdit();
    else if (qobject_cast<QAbstractSpinBox*>(focused))
        focused = focused->findChild<QLineEdit*>();
    if (auto* line = qobject_cast<QLineEdit*>(focused)) return line->isReadOnly() ? nullptr : line;
    if (auto* text = qobject_cast<QTextEdit*>(focused)) return text->isReadOnly() ? nullptr : text;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focused))
        return plain->isReadOnly() ? nullptr : plain;
    return nullptr;
}

void invoke(QWidget* widget, Action action) {
    // invokeMethod() takes the slot's bare name, while the lookup by signature in sendToWidget()
    // needs "()" after it. The direct connection has the slot run before this returns.
    const std::string slot(RollNotesMenu::widgetSlot(action));
    QMetaObject::invokeMethod(widget, slot.c_str(), Qt::DirectConnection);
}

// What the desktop's own items do to the focused widget, when it has them.
void sendToWidget(Action action) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return;
    if (action == Action::erase) {
        // Delete is sent as a key press, not through a slot. sendEvent() delivers it before
        // returning, so an event on the stack will do, and it passes through eventFilter() as a
        // typed key does.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
        return;
    }
    const std::string method = std::string(RollNotesMenu::widgetSlot(action)) + "()";
    // Asked first because many widgets have no such slot; they are left alone instead of making Qt
    // warn of a failed call.
    if (focused->metaObject()->indexOfMethod(method.c_str()) >= 0) invoke(focused, action);
}

std::optional<std::string> firstName(std::optional<std::string> (FocusedEditor::*name)() const) {
    // An editor without a name for the step does not end the search: the first that has one, in
    // this order, gives the title.
    for (FocusedEditor* editor : {PianoRollCommands::roll(), PianoRollCommands::tab(),
                                  PianoRollCommands::score(), PianoRollCommands::daw()})
        if (editor)
            if (auto found = (editor->*name)()) return found;
    return std::nullopt;
}

// The history Undo and Redo reach past the focused editors: none while a text field has
// the focus.
PageHistory* pageHistory(const QWidget* window) {
    if (!window || focusedTextField()) return nullptr;
    return PageHistory::shown(*window);
}

// The member pointers let undo and redo share one search. With an editable field in focus and no
// name from an editor the result is empty, so the menu then names no step of the page.
std::optional<std::string> stepName(std::optional<std::string> (FocusedEditor::*editorName)() const,
                                    std::optional<std::string> (PageHistory::*pageName)() const,
                                    const QWidget* window) {
    if (auto found = firstName(editorName)) return found;
    PageHistory* history = pageHistory(window);
    return history ? (history->*pageName)() : std::nullopt;
}

RollController* focusedController() {
    FocusedEditor* roll = PianoRollCommands::roll();
    return roll ? roll->rollController() : nullptr;
}

}  // namespace

PianoRollCommands::PianoRollCommands(MainWindow& window) : QObject(&window), window_(window) {
    QMenu* edit = window.menu(MainWindow::Menu::edit);
    // The titles are brought up to date only as the menu opens, so between openings they may name
    // an older step.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        window_.item(MainWindow::Item::undo)
            ->setText(MenuText::asIs(RollNotesMenu::undoTitle(undoName(&window_))));
        window_.item(MainWindow::Item::redo)
            ->setText(MenuText::asIs(RollNotesMenu::redoTitle(redoName(&window_))));
    });

    const QList<QAction*> editItems = edit->actions();
    const qsizetype paste = editItems.indexOf(window.item(MainWindow::Item::paste));
    pasteReplace_ = new QAction(QString::fromUtf8(RollNotesMenu::pasteReplaceTitle), edit);
    pasteReplace_->setShortcut(QKeySequence(QString::fromUtf8(RollNotesMenu::pasteReplaceShortcut),
                                            QKeySequence::PortableText));
    pasteReplace_->setShortcutContext(Qt::ApplicationShortcut);
    // Inserting before the item after Paste puts it right behind Paste. In the menu as MainWindow
    // builds it, Paste is at 5 and Delete at 6, so it goes before Delete. If Paste were last, the
    // null would append it.
    edit->insertAction(paste + 1 < editItems.size() ? editItems[paste + 1] : nullptr,
                       pasteReplace_);
    connect(pasteReplace_, &QAction::triggered, this, [] {
        // The controller is looked up when the item is triggered, since the focus may have moved
        // to another roll since this was connected.
        if (RollController* roll = focusedController())
            roll->perform(RollCommand::of(RollCommand::Case::pasteReplace));
    });

    buildNotesMenu();
    connect(qApp, &QApplication::focusChanged, this, &PianoRollCommands::follow);
    connect(qApp, &QApplication::focusChanged, this,
            [](QWidget*, QWidget* now) { PageHistory::workedIn(now); });
    // A click on a control that takes no focus (a lane's mute) is work on its page too.
    qApp->installEventFilter(this);
    // Sets the first state, and needs both the Notes menu and pasteReplace_ to exist already.
    follow();
}

void PianoRollCommands::send(Action action, const QWidget* window) {
    // Read once, then only narrowed by passOver(). If the roll refuses an action, its flag goes
    // false and the next pass chooses among the tab, score and session editors or the widget.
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
    // Cut, copy, paste, delete and select all end at the focused widget. Undo and Redo go on, as
    // the page's history can take them even when the focused widget has no undo.
    if (action != Action::undo && action != Action::redo) return sendToWidget(action);
    if (QWidget* field = focusedTextField()) return invoke(field, action);
    PageHistory* history = pageHistory(window);
    if (!history) return;
    // Undoing may destroy the page that owns the history. The QPointer turns null in that case,
    // and also when the history is not a widget, so bringIntoView() is not called on something
    // gone.
    const QPointer<QWidget> shown = dynamic_cast<QWidget*>(history);
    action == Action::undo ? history->undo() : history->redo();
    // What was taken back or done again shows, wherever the page was scrolled.
    if (shown) PageHistory::bringIntoView(*history);
}

std::optional<std::string> PianoRollCommands::undoName(const QWidget* window) {
    return stepName(&FocusedEditor::undoName, &PageHistory::undoName, window);
}

std::optional<std::string> PianoRollCommands::redoName(const QWidget* window) {
    return stepName(&FocusedEditor::redoName, &PageHistory::redoName, window);
}

bool PianoRollCommands::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, this sees events of other objects too, such as the QWindow
    // behind a widget; only widgets can be passed on.
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::MouseButtonPress)
        PageHistory::workedIn(static_cast<QWidget*>(watched));
    // Typing in a card is work in it, wherever the focus came from.
    else if (event->type() == QEvent::KeyPress)
        PageHistory::workedIn(static_cast<QWidget*>(watched), true);
    // Only watches: false lets the event go on to its receiver.
    return false;
}

void PianoRollCommands::buildNotesMenu() {
    menu_ = window_.addOwnMenu(QStringLiteral("Notes"));
    addItems(*menu_, RollNotesMenu::items());
}

void PianoRollCommands::addItems(QMenu& menu, std::span<const RollNotesMenu::Item> items) {
    using Kind = RollNotesMenu::Item::Kind;
    // Called again for the Delete submenu, whose fixed items are made once. The other submenus
    // stay empty until opened.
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
                // Remembered for follow(), which empties these when the focused roll changes.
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
                // The action keeps this pointer for as long as it exists, so the span passed in
                // must refer to items that outlive the menu, not to a temporary list.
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
    // Does nothing until the Notes menu is built, and nothing once it is gone.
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
    // Here the old value serves only for the comparison above. Focus moving about within one roll
    // keeps the submenus' items; leaving it for a text field clears them, since the focused roll
    // is then null.
    lastRoll_ = focused;
}

}  // namespace cadrillo
