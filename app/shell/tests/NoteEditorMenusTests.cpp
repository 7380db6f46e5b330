// The menu bar over the note editors, in a real main window: where Undo, Redo and the
// pasteboard items go, the Notes menu's shortcuts and enabling, and what a text field
// keeps of its own.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

#include "app/shell/MainWindow.h"
#include "app/shell/PianoRollCommands.h"
#include "app/testing/NoteEditors.h"
#include "app/testing/ShellFixture.h"

namespace cadrillo {
namespace {

using testsupport::TestEditor;
using testsupport::TestRoll;
using Action = FocusedEditor::Action;
using Kind = FocusedEditor::Kind;

// Gives each test a shown, active main window with an empty centre to put editors in. The editors
// write the actions that reach them to one shared log, such as "score undo", and the tests read
// from it where an action went.
class NoteMenus : public testsupport::ShellTest {
  protected:
    NoteMenus() {
        // The factory is static and must be in place before the window is built. The plain widget
        // it returns stands in for the usual content; the destructor clears the factory again for
        // later tests.
        MainWindow::setRootContentFactory(
            [](const ViewEnvironment&, QWidget* parent) { return new QWidget(parent); });
        window = std::make_unique<MainWindow>(ViewEnvironment{});
        commands = new PianoRollCommands(*window);
        layout = new QVBoxLayout(window->centralWidget());
        window->show();
        // Key presses and focus go astray in a window that is not active. setActiveWindow() tells
        // Qt directly, in case the platform does not activate the window when asked.
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
    }
    ~NoteMenus() override {
        // Members are destroyed in reverse order, so log would go before window. Resetting the
        // window here takes down the editors that write to the log while it still exists.
        window.reset();
        MainWindow::setRootContentFactory({});
    }

    // The two notes have the same pitch and touch: one runs from quarter 0 to 1, the other from 1
    // to 2, so they can be joined into one. Without a parent the roll goes into the window's
    // layout; with one, the caller has to lay it out.
    TestRoll* addRoll(QWidget* parent = nullptr) {
        auto* roll = new TestRoll(log,
                                  {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                                   PartNote(60, QuarterNotes(1), QuarterNotes(1), 100)},
                                  parent ? parent : window->centralWidget());
        if (!parent) layout->addWidget(roll);
        return roll;
    }
    // The name is the first word of the editor's log entries. As with addRoll(), an editor given a
    // parent is left for the caller to lay out.
    TestEditor* addEditor(Kind kind, const std::string& name, QWidget* parent = nullptr) {
        auto* editor = new TestEditor(kind, name, log, parent ? parent : window->centralWidget());
        if (!parent) layout->addWidget(editor);
        return editor;
    }
    // Events are processed so that whatever follows the focus has caught up before the test goes
    // on. A failed ASSERT leaves only this helper, not the test that called it.
    static void focus(QWidget* widget) {
        widget->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
    // Looks through the top level of the Notes menu only, by exact title with any ellipsis; null
    // when nothing matches.
    QAction* notesItem(const QString& title) const {
        for (QAction* action : commands->menu()->actions())
            if (action->text() == title) return action;
        return nullptr;
    }
    // The menu as it would open, saved into the build folder for people to look at.
    static void savePicture(QMenu& menu, const std::string& name) {
        const auto folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        // The menu has not been opened, so it needs its size set before it can be grabbed.
        menu.adjustSize();
        menu.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    }
    // Undo and Redo take their titles when the Edit menu is about to show. Emitting the signal
    // brings them up to date without opening a popup.
    QString editTitle(MainWindow::Item item) {
        emit window->menu(MainWindow::Menu::edit)->aboutToShow();
        return window->item(item)->text();
    }

    std::unique_ptr<MainWindow> window;
    PianoRollCommands* commands = nullptr;
    QVBoxLayout* layout = nullptr;
    std::vector<std::string> log;
};

TEST_F(NoteMenus, NotesShortcutsActOnTheFocusedRollBeforeTheMenuWasEverOpened) {
    TestRoll* roll = addRoll();
    // Join Notes needs both notes selected.
    roll->host.setSelection({0, 1});
    focus(roll);

    struct Case {
        const char* name;
        QKeyCombination keys;
        std::function<bool()> done;
    };
    // The cases run in order on the same roll and build on each other: Join turns the two notes
    // into one, and Split then cuts that one. Moving a case can change what the later ones find.
    const Case cases[] = {
        {"Undo History", Qt::CTRL | Qt::ALT | Qt::Key_Z,
         [&] { return roll->controller.menus().showingHistory(); }},
        {"Repeat", Qt::CTRL | Qt::Key_R, [&] { return roll->controller.menus().askingRepeat(); }},
        {"Join Notes", Qt::CTRL | Qt::Key_J,
         [&] {
             return roll->host.history().undoName() == "Join Notes" &&
                    roll->host.notes().size() == 1;
         }},
        {"Split at Playhead", Qt::CTRL | Qt::Key_T,
         [&] { return roll->host.history().undoName() == "Split Notes"; }},
        {"Invert Selection", Qt::CTRL | Qt::SHIFT | Qt::Key_I,
         [&] { return roll->host.selection().empty(); }},
        {"Snap to Grid", Qt::CTRL | Qt::Key_G, [&] { return !roll->controller.snap().snapOn(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The joined note runs from quarter 0 to 2, so a cursor at 1.5 lies inside it and there is
        // something to split.
        if (c.keys.key() == Qt::Key_T) roll->host.setCursor(QuarterNotes(1.5));
        QTest::keyClick(roll, c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_TRUE(c.done());
    }
    // The log holds Edit actions such as "roll undo". It stays empty here, so Ctrl+Alt+Z in
    // particular did not arrive as a plain Undo.
    EXPECT_TRUE(log.empty());
}

TEST_F(NoteMenus, NotesItemsActOnTheRollFocusedWhenChosenNotTheOneThatOpenedTheMenu) {
    TestRoll* first = addRoll();
    first->setObjectName(QStringLiteral("first"));
    TestRoll* second = addRoll();
    second->setObjectName(QStringLiteral("second"));
    // Finds a submenu by its title; items that open no menu are skipped, and null means it is not
    // there.
    const auto submenu = [&](const QString& text) -> QMenu* {
        for (QAction* action : commands->menu()->actions())
            if (action->menu() && action->text() == text) return action->menu();
        return nullptr;
    };
    QMenu* view = submenu(QStringLiteral("View"));
    // Shown with its "&" as it stands, not as an access key; the roll is asked by its title.
    QMenu* velocity = submenu(QStringLiteral("Velocity && Pitch"));
    ASSERT_TRUE(view && velocity);

    focus(first);
    // The signals come in the order of a real opening, the Notes menu first and then the submenu,
    // which is filled at that moment.
    emit commands->menu()->aboutToShow();
    emit view->aboutToShow();
    ASSERT_EQ(view->actions().size(), 1);
    // The title carries the roll's object name, which shows which of the two rolls supplied the
    // item.
    EXPECT_EQ(view->actions().front()->text(), QStringLiteral("View of first"));
    emit velocity->aboutToShow();
    ASSERT_EQ(velocity->actions().size(), 1);
    EXPECT_EQ(velocity->actions().front()->text(), QStringLiteral("Velocity & Pitch of first"));

    focus(second);
    // The first roll's items went with its focus.
    EXPECT_TRUE(view->actions().isEmpty());
    // The menu was last opened over the first roll and is not opened again. The shortcut and the
    // triggered item must therefore look up the focused roll when they are used.
    QTest::keyClick(second, Qt::Key_G, Qt::ControlModifier);
    notesItem(QStringLiteral("Repeat\u2026"))->trigger();
    EXPECT_FALSE(second->controller.snap().snapOn());
    EXPECT_TRUE(second->controller.menus().askingRepeat());
    // The first roll keeps its starting state, so the actions did not reach both.
    EXPECT_TRUE(first->controller.snap().snapOn());
    EXPECT_FALSE(first->controller.menus().askingRepeat());
}

TEST_F(NoteMenus, NotesMenuAndPasteReplaceBelongToTheRollAlone) {
    auto* field = new QLineEdit(window->centralWidget());
    layout->addWidget(field);
    TestEditor* score = addEditor(Kind::scoreEditor, "score");
    TestEditor* tab = addEditor(Kind::tabEditor, "tab");
    TestEditor* daw = addEditor(Kind::dawEditor, "daw");
    TestRoll* roll = addRoll();
    // The multitrack session's region editor holds a roll.
    TestEditor* session = addEditor(Kind::dawEditor, "session");
    auto* sessionLayout = new QVBoxLayout(session);
    TestRoll* inner = addRoll(session);
    sessionLayout->addWidget(inner);

    // The last two multitrack cases belong together: the editor alone leaves the menu off, while a
    // roll inside such an editor turns it on.
    const struct {
        const char* name;
        QWidget* focus;
        bool on;
    } cases[] = {{"a text field", field, false}, {"a score editor", score, false},
                 {"a tab editor", tab, false},   {"a multitrack editor", daw, false},
                 {"a roll", roll, true},         {"a roll in a multitrack editor", inner, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        focus(c.focus);
        EXPECT_EQ(commands->menu()->isEnabled(), c.on);
        // Each item is checked as well as the menu, since an item's shortcut can work without the
        // menu being opened.
        for (QAction* item : commands->menu()->actions())
            if (!item->isSeparator()) {
                EXPECT_EQ(item->isEnabled(), c.on) << item->text().toStdString();
            }
        EXPECT_EQ(commands->pasteReplaceItem()->isEnabled(), c.on);
    }
    // One picture with everything disabled and one with everything enabled; the focus before each
    // decides which.
    focus(field);
    savePicture(*commands->menu(), "notes-menu-without-roll");
    focus(roll);
    savePicture(*commands->menu(), "notes-menu");
    emit window->menu(MainWindow::Menu::edit)->aboutToShow();
    savePicture(*window->menu(MainWindow::Menu::edit), "edit-menu-with-roll");

    // Ctrl+Shift+V does nothing without a roll, though an editor that pastes has focus.
    roll->host.setSelection({0});
    focus(roll);
    // Copies a note first, so that a Paste Replace sent to the wrong place would have something to
    // paste.
    QTest::keyClick(roll, Qt::Key_C, Qt::ControlModifier);
    for (QWidget* editor : {static_cast<QWidget*>(score), static_cast<QWidget*>(tab)}) {
        focus(editor);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // The copy is the only entry: neither editor received the keys, not even as an ordinary paste.
    EXPECT_EQ(log, (std::vector<std::string>{"roll copy"}));
    focus(roll);
    QTest::keyClick(roll, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Paste Replace shows up as an undo step in the roll's history and not as "roll paste" in the
    // log, so it does not travel as an Edit action.
    EXPECT_EQ(roll->host.history().undoName(), "Paste Replace");
    EXPECT_EQ(log, (std::vector<std::string>{"roll copy"}));
    // The roll inside the session is in the same window but had no focus, and nothing was changed
    // in it.
    EXPECT_TRUE(inner->host.commits.empty());
}

TEST_F(NoteMenus, EditActionsGoToTheFirstFocusedEditorThatTakesThem) {
    // A score editor inside a multitrack editor, as the session shows a part's score, and
    // a lone score editor, tab editor and multitrack editor.
    TestEditor* outer = addEditor(Kind::dawEditor, "daw");
    auto* outerLayout = new QVBoxLayout(outer);
    TestEditor* inner = addEditor(Kind::scoreEditor, "score", outer);
    outerLayout->addWidget(inner);
    TestEditor* score = addEditor(Kind::scoreEditor, "score");
    TestEditor* tab = addEditor(Kind::tabEditor, "tab");
    TestEditor* daw = addEditor(Kind::dawEditor, "daw");
    TestRoll* roll = addRoll(outer);
    outerLayout->addWidget(roll);
    const std::string widget = "";  // the focused widget's own slot: nothing logged

    // Each row gives the focus, the action and the one log entry expected. The inner score editor
    // takes undo, redo and delete itself; cut passes it by and reaches the multitrack editor
    // around it, as "daw cut". The lone score editor has no editor around it, so the same cut logs
    // nothing. The roll takes Select All itself, though it sits in the same multitrack editor.
    const struct {
        QWidget* focus;
        Action action;
        std::string reached;
    } cases[] = {
        {inner, Action::undo, "score undo"},
        {inner, Action::redo, "score redo"},
        {inner, Action::erase, "score delete"},
        {inner, Action::cut, "daw cut"},
        {inner, Action::copy, "daw copy"},
        {inner, Action::paste, "daw paste"},
        {inner, Action::selectAll, widget},
        {score, Action::cut, widget},
        {score, Action::paste, widget},
        {score, Action::undo, "score undo"},
        {daw, Action::selectAll, widget},
        {daw, Action::erase, "daw delete"},
        {tab, Action::selectAll, "tab selectAll"},
        {tab, Action::cut, "tab cut"},
        {roll, Action::undo, "roll undo"},
        {roll, Action::paste, "roll paste"},
        {roll, Action::selectAll, "roll selectAll"},
    };
    for (const auto& c : cases) {
        // The class name is the same for several of these editors, so a 1 or 0 is added to mark
        // the inner score editor.
        SCOPED_TRACE(testsupport::actionName(c.action) + " with " +
                     c.focus->metaObject()->className() + " " + std::to_string(c.focus == inner));
        focus(c.focus);
        // Cleared after the focus change, so the log holds only what this one send causes.
        log.clear();
        PianoRollCommands::send(c.action);
        // The whole log is compared, so an action that reached a second editor as well would fail.
        EXPECT_EQ(log, c.reached.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{c.reached});
    }

    // Select All that skips the score reaches its text as the desktop's item would.
    inner->setPlainText(QStringLiteral("mf"));
    focus(inner);
    // The table can show only that no editor logged Select All. Real text in the editor shows that
    // the key still does its work there.
    QTest::keyClick(inner, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(inner->textCursor().selectedText(), QStringLiteral("mf"));

    // An editor that turns an action down passes it on.
    inner->declines = {Action::erase};
    focus(inner);
    log.clear();
    // In the table above this same editor took the action as "score delete"; now that it declines,
    // the multitrack editor around it gets it.
    PianoRollCommands::send(Action::erase);
    EXPECT_EQ(log, std::vector<std::string>{"daw delete"});
}

TEST_F(NoteMenus, UndoAndRedoNameTheStepWhenTheEditMenuShows) {
    TestEditor* session = addEditor(Kind::dawEditor, "daw");
    // The score editor sits inside the session, so with the focus on it the session is the next
    // editor to be asked for a name.
    auto* sessionLayout = new QVBoxLayout(session);
    TestEditor* score = addEditor(Kind::scoreEditor, "score", session);
    sessionLayout->addWidget(score);
    TestRoll* roll = addRoll();
    session->undo = "Move Region";
    session->redo = "Trim Region";

    // Nothing to undo in the roll: the bare title, and the item still reaches the roll.
    focus(roll);
    EXPECT_EQ(editTitle(MainWindow::Item::undo), QStringLiteral("Undo"));
    EXPECT_EQ(editTitle(MainWindow::Item::redo), QStringLiteral("Redo"));
    // The item is used once from the menu, and Redo once by its key. Both must arrive even though
    // the roll has no step to name.
    window->item(MainWindow::Item::undo)->trigger();
    QTest::keyClick(roll, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"roll undo", "roll redo"}));

    roll->host.setSelection({0, 1});
    // Makes a real step in the roll's history; the title picks up its name the next time the Edit
    // menu shows.
    QTest::keyClick(roll, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(editTitle(MainWindow::Item::undo), QStringLiteral("Undo Join Notes"));
    QTest::keyClick(roll, Qt::Key_Z, Qt::ControlModifier);
    // The host records the names of the steps it has undone, which shows that the key undid the
    // join itself and not merely that the action arrived.
    EXPECT_EQ(roll->host.undone, std::vector<std::string>{"Join Notes"});

    // A focused editor without a name is passed over for the next one that has one.
    focus(score);
    EXPECT_EQ(editTitle(MainWindow::Item::undo), QStringLiteral("Undo Move Region"));
    EXPECT_EQ(editTitle(MainWindow::Item::redo), QStringLiteral("Redo Trim Region"));
    // Undo and Redo look for their names separately. The score now names its own undo step, while
    // redo still comes from the session around it.
    score->undo = "Add Dynamic";
    EXPECT_EQ(editTitle(MainWindow::Item::undo), QStringLiteral("Undo Add Dynamic"));
    EXPECT_EQ(editTitle(MainWindow::Item::redo), QStringLiteral("Redo Trim Region"));
}

TEST_F(NoteMenus, TextFieldKeepsItsOwnUndoAndPasteboard) {
    // The roll never gets the focus. It is there so that an action sent past the field would show
    // in the log or in the roll's commits.
    TestRoll* roll = addRoll();
    auto* field = new QLineEdit(window->centralWidget());
    layout->addWidget(field);
    focus(field);
    QTest::keyClicks(field, QStringLiteral("verse"));

    // Select All and Cut empty the field and put "verse" on the clipboard, which the pastes below
    // rely on.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("verse"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("verseverse"));
    // Each paste is an undo step of its own, so one undo takes "verseverse" back to "verse" and
    // not to an empty field.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("verse"));

    // The Edit menu's items, chosen from the menu, reach it as well.
    window->item(MainWindow::Item::selectAll)->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("verse"));
    for (QAction* item : window->menu(MainWindow::Menu::edit)->actions())
        if (item->text() == QStringLiteral("Copy")) item->trigger();
    // setText() also clears the field's undo history, so the undo below can take back only the
    // paste and must end at an empty field.
    field->setText(QString());
    window->item(MainWindow::Item::paste)->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("verse"));
    window->item(MainWindow::Item::undo)->trigger();
    EXPECT_EQ(field->text(), QString());
    // Neither the keys nor the menu items above were taken by the roll.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(roll->host.commits.empty());
}

}  // namespace
}  // namespace cadrillo
