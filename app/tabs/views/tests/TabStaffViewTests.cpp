// The tab staff by mouse and keyboard in the tabs card, over the application's models and a
// real library: the tab file read back after each step.

#include <QKeyEvent>

#include "app/roll/RollNotesMenu.h"
#include "app/shell/PianoRollCommands.h"
#include "app/tabs/views/tests/TabsCardFixture.h"

namespace cadrillo::testsupport {
namespace {

using TabStaff = TabsCardTest;

// The second digit joins the first, 1 then 2 giving 12, yet each is a step of its own: one undo
// goes back to 1, not to an empty string.
TEST_F(TabStaff, AClickPutsTheCursorDownAndDigitsTypeFrets) {
    open();
    click(0, 2, 3);
    EXPECT_TRUE(staff().hasFocus());
    EXPECT_EQ(tabs().states().at(tabID).cursor, (TabCursor{0, 2, 3}));
    EXPECT_EQ(tabs().history(tabID), nullptr) << "a click records nothing";
    type(Qt::Key_1);
    type(Qt::Key_2);
    EXPECT_EQ(storedFret(0, 2, 3), 12);
    EXPECT_EQ(tabs().undoName(tabID), "Type Fret");
    EXPECT_EQ(RollNotesMenu::undoTitle(PianoRollCommands::undoName()), "Undo Type Fret");

    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(storedFret(0, 2, 3), 1);
    type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(storedFret(0, 2, 3), 12);

    // Letters and digits held with Ctrl must not reach the typing of frets and marks, so the
    // number of steps, the prompt and the fret stay as they were.
    const auto steps = tabs().history(tabID)->entries().size();
    type(Qt::Key_L, Qt::ControlModifier);
    type(Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(tabs().history(tabID)->entries().size(), steps);
    EXPECT_EQ(tabs().textPrompt(), std::nullopt);
    EXPECT_EQ(storedFret(0, 2, 3), 12);

    staff().clearFocus();
    pump();
    EXPECT_EQ(PianoRollCommands::undoName(), std::nullopt) << "without focus, no tab step";
}

// The first Shift+click sets the anchor where the cursor was, later ones move only the cursor, and
// a plain click drops the anchor.
TEST_F(TabStaff, ShiftClickAnchorsTheSelectionAtTheOldCursor) {
    open();
    click(0, 1, 1);
    click(0, 3, 2, Qt::ShiftModifier);
    EXPECT_EQ(tabs().states().at(tabID).anchor, (TabCursor{0, 1, 1}));
    click(0, 2, 2, Qt::ShiftModifier);
    EXPECT_EQ(tabs().states().at(tabID).anchor, (TabCursor{0, 1, 1})) << "the anchor stays";
    click(0, 0, 1);
    EXPECT_EQ(tabs().states().at(tabID).anchor, std::nullopt);
}

TEST_F(TabStaff, CtrlBackspaceDeletesTheMeasureAndAHeldArrowMovesOnce) {
    writeTab("| 1\n4 1:1\n4\n4\n4\n| 2\n4 1:2\n4\n4\n4\n");
    open();
    click(0, 0, 1);
    // The events are built by hand because the last argument below marks a key as auto-repeating.
    // One press and five repeats must move the cursor by one beat, not six.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&staff(), &press);
    for (int repeat = 0; repeat < 5; ++repeat) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&staff(), &held);
    }
    pump();
    EXPECT_EQ(tabs().states().at(tabID).cursor, (TabCursor{0, 1, 1}));

    // The cursor is in measure 0, so that one goes and the second moves up to index 0, which the
    // fret 2 read there shows.
    type(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_EQ(stored().measures.size(), 1u);
    EXPECT_EQ(storedFret(0, 0, 1), 2);
    EXPECT_EQ(tabs().undoName(tabID), "Delete Measure");
}

TEST_F(TabStaff, TheEditMenuUndoesInTheFocusedStaff) {
    open();
    click(0, 0, 1);
    type(Qt::Key_7);
    FocusedEditor* editor = FocusedEditor::focused(FocusedEditor::Kind::tabEditor);
    // The cast takes the view's pointer to its FocusedEditor base, so that both sides have the
    // same type.
    ASSERT_EQ(editor, static_cast<FocusedEditor*>(&staff()));
    EXPECT_TRUE(editor->perform(EditAction::undo));
    pump();
    // The typed fret was the only step, so undoing it leaves the string without a note.
    EXPECT_EQ(storedFret(0, 0, 1), std::nullopt);
    EXPECT_EQ(editor->redoName(), "Type Fret");
}

// Asked for a width of 100, the view still lays out at 120, and its height follows from that
// layout rather than from the 200 it was given.
TEST_F(TabStaff, ANarrowStaffLaysOutAtTheLeastWidth) {
    TabStaffView narrow(tabs(), song(), ref(tabID));
    narrow.resize(100, 200);
    narrow.show();
    pump();
    EXPECT_EQ(narrow.layoutWidth(), 120);
    // One row without marks above: the least height, in its focus ring.
    EXPECT_EQ(narrow.height(), 148 + 2 * TabStaffView::ring);
}

}  // namespace
}  // namespace cadrillo::testsupport
