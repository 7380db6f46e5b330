/*
 * Follows the score's keyboard and menu commands from key press to stored mark. The first tests
 * need no window: they feed keys to the key map and compare the resulting commands, and check the
 * names and key hints shown for marks. The others run a whole window with the markings menu
 * attached to a focused score, press shortcuts or trigger items, and read the result back from the
 * part's settings or from its text entry. Focus is the state they share: without a focused score
 * the items are disabled.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartScores.h"
#include "app/score/views/ScoreKeyMap.h"
#include "app/score/views/ScoreMarkNames.h"
#include "app/score/views/ScoreMarkings.h"
#include "app/score/views/tests/ScoreViewFixture.h"
#include "app/shell/ScoreMarkingCommands.h"

namespace cadrillo {
namespace {

TEST(ScoreKeyMap, TurnsKeysIntoScoreCommands) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        // The text is what the key types, and its case may disagree with the Shift key while Caps
        // Lock is on.
        QString text;
        // Empty where the key is no score command and has to be left for others to handle.
        std::optional<ScoreCommand> command;
    };
    // Letters are numbered from C, so C is 0 and B is 6. Shift decides, not the case of the text:
    // S with Shift is staccato, while a capital S without it is still a slur. Up and Down move by
    // 12 with Ctrl and by 1 otherwise, and the keypad flag changes nothing for arrows. Ctrl, Alt
    // or Meta with a letter gives no command, which leaves such combinations to shortcuts. Of the
    // digits, 1 and 5 set note lengths, while 0, 6 and 9 do nothing.
    const Case cases[] = {
        {Qt::Key_C, shift, "C", ScoreCommand::letter(0, true)},
        // Caps Lock: upper case without Shift.
        {Qt::Key_C, none, "C", ScoreCommand::letter(0, false)},
        {Qt::Key_B, none, "b", ScoreCommand::letter(6, false)},
        {Qt::Key_S, shift, "S", ScoreCommand::articulation(Articulation::staccato)},
        {Qt::Key_S, none, "s", ScoreCommand::slur()},
        {Qt::Key_S, none, "S", ScoreCommand::slur()},
        {Qt::Key_N, shift, "N", ScoreCommand::articulation(Articulation::tenuto)},
        {Qt::Key_N, none, "n", ScoreCommand::toggleWriting()},
        {Qt::Key_V, shift, "V", ScoreCommand::articulation(Articulation::accent)},
        {Qt::Key_O, shift, "O", ScoreCommand::articulation(Articulation::marcato)},
        {Qt::Key_Up, ctrl, "", ScoreCommand::transpose(12)},
        {Qt::Key_Up, shift, "", ScoreCommand::transpose(1)},
        {Qt::Key_Up, alt, "", ScoreCommand::transpose(1)},
        {Qt::Key_Down, ctrl | alt, "", ScoreCommand::transpose(-12)},
        {Qt::Key_Down, Qt::KeypadModifier, "", ScoreCommand::transpose(-1)},
        {Qt::Key_Left, none, "", ScoreCommand::step(false)},
        {Qt::Key_Right, Qt::KeypadModifier, "", ScoreCommand::step(true)},
        {Qt::Key_Left, shift, "", std::nullopt},
        {Qt::Key_Left, ctrl, "", std::nullopt},
        {Qt::Key_C, ctrl, "\x03", std::nullopt},
        {Qt::Key_E, alt, "e", std::nullopt},
        {Qt::Key_R, Qt::MetaModifier, "r", std::nullopt},
        {Qt::Key_Backspace, ctrl, "", ScoreCommand::deleteSelection()},
        {Qt::Key_Delete, none, "", ScoreCommand::deleteSelection()},
        {Qt::Key_Escape, shift, "", ScoreCommand::stopWriting()},
        {Qt::Key_6, none, "6", std::nullopt},
        {Qt::Key_0, none, "0", std::nullopt},
        {Qt::Key_9, none, "9", std::nullopt},
        {Qt::Key_5, none, "5", ScoreCommand::length(NoteValue::sixteenth)},
        {Qt::Key_1, Qt::KeypadModifier, "1", ScoreCommand::length(NoteValue::whole)},
        {Qt::Key_Greater, shift, ">", ScoreCommand::hairpin(HairpinKind::dim)},
        {Qt::Key_Less, shift, "<", ScoreCommand::hairpin(HairpinKind::cresc)},
        {Qt::Key_Equal, none, "=", ScoreCommand::spell(true)},
        {Qt::Key_Plus, shift, "+", ScoreCommand::spell(true)},
        {Qt::Key_Underscore, shift, "_", ScoreCommand::spell(false)},
        {Qt::Key_Period, none, ".", ScoreCommand::dot()},
        {Qt::Key_Comma, none, ",", ScoreCommand::tie()},
        {Qt::Key_R, shift, "R", ScoreCommand::rest()},
        {Qt::Key_T, none, "t", ScoreCommand::triplet()},
        {Qt::Key_Shift, shift, "", std::nullopt},
    };
    // The cases have no names, so a failure prints the key code, modifiers and text to find the
    // row by.
    for (const Case& c : cases)
        EXPECT_EQ(scoreCommand({c.key, c.modifiers, c.text}), c.command)
            << c.key << " " << c.modifiers.toInt() << " " << c.text.toStdString();
}

TEST(ScoreMarkNames, DynamicsAndArticulationsWithTheirKeys) {
    EXPECT_EQ(dynamicNameWithKey(Dynamic::pp), QStringLiteral("Pianissimo (Ctrl+Alt+2)"));
    EXPECT_EQ(dynamicNameWithKey(Dynamic::fp), QStringLiteral("Fortepiano (Ctrl+Alt+0)"));
    // Marks without a shortcut get the bare name, with no empty brackets after it.
    EXPECT_EQ(dynamicNameWithKey(Dynamic::sf), QStringLiteral("Sforzando"));
    EXPECT_EQ(dynamicNameWithKey(Dynamic::fz), QStringLiteral("Forzando"));
    EXPECT_EQ(articulationHelp(Articulation::staccato), QStringLiteral("Staccato (\u21E7S)"));
    EXPECT_EQ(articulationHelp(Articulation::fermata), QStringLiteral("Fermata"));
    EXPECT_EQ(articulationHelp(Articulation::staccatissimo), QStringLiteral("Staccatissimo"));
}

class Markings : public testsupport::ScoreViewTest {
  protected:
    // The order matters: the view has to be open and the commands' menu has to exist before
    // ScoreMarkings gets it. The window is then activated and the score focused, because shortcuts
    // work only in the active window and the items only with a focused score.
    void SetUp() override {
        ScoreViewTest::SetUp();
        open();
        commands = new ScoreMarkingCommands(*window);
        markings = new ScoreMarkings(*commands->menu());
        window->activateWindow();
        view->setFocus();
        settleView();
    }
    // Compares the whole text, including the key hint that some titles carry after two spaces. A
    // title that isn't found is recorded as a failure and gives null.
    QAction* item(const QString& title) {
        for (QAction* action : markings->items())
            if (action->text() == title) return action;
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }
    // Read afresh from the part's settings at each call, so it shows what was stored and not what
    // the menu believes.
    ScoreMarks marks() { return parts->scores().scoreSettings(part("Lead"), song()).marks; }

    ScoreMarkingCommands* commands = nullptr;
    ScoreMarkings* markings = nullptr;
};

TEST_F(Markings, TwentyNineItemsWithTheirShortcuts) {
    QStringList titles, shortcuts;
    int dividers = 0;
    for (QAction* action : markings->items()) {
        // Separators are actions too; they are counted apart so that they don't shift the title
        // positions checked below.
        if (action->isSeparator()) {
            ++dividers;
            continue;
        }
        titles << action->text();
        if (!action->shortcut().isEmpty())
            shortcuts << action->shortcut().toString(QKeySequence::PortableText);
    }
    EXPECT_EQ(titles.size(), 29);
    EXPECT_EQ(dividers, 5);
    // Twelve titles come before Crescendo. The keys of these three are part of the title and not
    // real shortcuts, so they are missing from the list below.
    EXPECT_EQ(titles.mid(12, 3),
              (QStringList{QStringLiteral("Crescendo  <"), QStringLiteral("Diminuendo  >"),
                           QStringLiteral("Staccato  \u21E7S")}));
    // Fifteen of the 29 items have a shortcut, listed in menu order. The portable form spells the
    // keys the same on every platform.
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3", "Ctrl+Alt+4",
                                      "Ctrl+Alt+5", "Ctrl+Alt+6", "Ctrl+Alt+7", "Ctrl+Alt+8",
                                      "Ctrl+Alt+9", "Ctrl+Alt+0", "Ctrl+Shift+K", "Ctrl+L",
                                      "Ctrl+Shift+M", "Ctrl+Alt+Shift+T", "Ctrl+Shift+T"}));
}

TEST_F(Markings, AShortcutPlacesADynamicBeforeTheMenuWasOpened) {
    ASSERT_TRUE(item(QStringLiteral("Pianissimo"))->isEnabled());
    // The key goes to the view and no menu has been opened, so the items must be enabled and up to
    // date without a menu having to show first.
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    settleView();
    ASSERT_EQ(marks().dynamics.size(), 1u);
    EXPECT_EQ(marks().dynamics.front().dynamic, Dynamic::pp);
}

TEST_F(Markings, TextItemsStartTypingTheirKind) {
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    settleView();
    ASSERT_TRUE(parts->scoreTextEditing().scoreTextEntry());
    EXPECT_EQ(parts->scoreTextEditing().scoreTextEntry()->kind, ScoreTextKind::staffText);
    // Returns the focus to the score while the staff text is still being entered. The second
    // shortcut must then start a tempo text in place of the first entry.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    settleView();
    ASSERT_TRUE(parts->scoreTextEditing().scoreTextEntry());
    EXPECT_EQ(parts->scoreTextEditing().scoreTextEntry()->kind, ScoreTextKind::tempo);
}

TEST_F(Markings, DisabledWithoutAFocusedScore) {
    // Takes the focus away and hides the view, so that no score is left for the items to act on.
    window->setFocus();
    view->hide();
    settleView();
    for (QAction* action : markings->items()) {
        if (action->isSeparator()) continue;
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_FALSE(commands->menu()->isEnabled());
    // Triggered from code, a disabled item must leave the marks alone as well.
    item(QStringLiteral("Pianissimo"))->trigger();
    EXPECT_TRUE(marks().dynamics.empty());
}

TEST_F(Markings, TheMenuKeepsItsItemsWhenItOpens) {
    QMenu& menu = *commands->menu();
    menu.popup(view->mapToGlobal(QPoint(40, 40)));
    settleView();
    // The 29 items and 5 dividers counted above. Showing the menu must neither add to them nor
    // build them a second time.
    EXPECT_EQ(menu.actions().size(), 34);
    picture(menu, "score-markings-menu");
    menu.close();
}

}  // namespace
}  // namespace cadrillo
