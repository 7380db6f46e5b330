/*
 * Checks which command the roll picks for a key press, as tables of presses and expected commands.
 * A row's key, text and modifiers become a RollKeyPress, handleKey() returns a command or nothing,
 * and describe() turns that into text to compare. Picking and carrying out are separate steps:
 * handleKey() only names the command, and perform() must be called to apply it, as the last test
 * does. An open tool menu changes the choice, so the second test sets that state before each row.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/RollKeyPress.h"
#include "app/testing/ListHost.h"
#include "core/model/EnumCoding.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;
using Case = RollCommand::Case;

// These are single enum values; joining two with | gives the flag set that a Row holds.
constexpr auto shift = Qt::ShiftModifier;
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto meta = Qt::MetaModifier;
constexpr auto none = Qt::NoModifier;

// The command as text, payload included, so a table row reads as what it expects.
std::string describe(const std::optional<RollCommand>& command) {
    // Kinds are printed as numbers, so this word cannot be mistaken for a command.
    if (!command) return "none";
    std::string text = std::to_string(static_cast<int>(command->kind));
    // get_if gives null unless the payload holds that very type, so at most one of these lines
    // adds text, and a command without a payload stays a bare number.
    if (auto* n = std::get_if<std::int64_t>(&command->payload)) text += " " + std::to_string(*n);
    // to_string keeps six decimals, so a factor of 5.0 / 7.0 reads 0.714286 and smaller
    // differences do not show.
    if (auto* d = std::get_if<double>(&command->payload)) text += " " + std::to_string(*d);
    if (auto* t = std::get_if<RollTool>(&command->payload)) text += " " + std::string(enumName(*t));
    if (auto* v = std::get_if<RollNudgeValue>(&command->payload))
        text += " " + std::string(enumName(*v));
    return text;
}
// For commands without a payload; the others go through describe() with their own factory call.
std::string of(Case kind) {
    return describe(RollCommand::of(kind));
}

// Presses as Qt gives them on Linux: Ctrl is Command, Alt is Option, Meta is Control,
// and Ctrl or Meta turn the text into a control character.
struct Row {
    const char* what;
    int key;
    // Empty where the press types nothing, as with the arrows.
    QString text;
    Qt::KeyboardModifiers modifiers;
    // Built by describe() or of(), or the plain word none where the key must be left alone.
    std::string expected;
};

class RollKeyMap : public ::testing::Test {
  protected:
    // Returns the choice without performing it, so a press of t in a table does not open the menu
    // for the rows after it.
    std::optional<RollCommand> press(int key, const QString& text, Qt::KeyboardModifiers mods) {
        return roll.handleKey(RollKeyPress::from(key, text, mods));
    }

    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host;
    // Has to stay below the three members it is built from, since members are initialised in the
    // order they are declared.
    RollController roll{host, defaults, clock, false};
};

TEST_F(RollKeyMap, ChoosesTheCommandOfEachKey) {
    // Ctrl with a letter types the letter's place in the alphabet: Q is the 17th, 0x11, and M the
    // 13th, 0x0d. The latter is also a carriage return, so Meta+M must be told from Return by its
    // key code.
    const QString ctrlQ(QChar(0x11));
    const QString ctrlM(QChar(0x0d));
    // Near neighbours stand together to pin down the modifiers: Ctrl+Q is left alone but
    // Ctrl+Alt+Q dequantizes, and Meta+M mutes while Meta+Alt+M sets the nudge value to a bar.
    // Alt+D must work whether the layout types d or ∂, so there the key decides and not the text.
    const Row rows[] = {
        {"Up", Qt::Key_Up, {}, none, "none"},
        {"Down", Qt::Key_Down, {}, none, "none"},
        {"Home", Qt::Key_Home, {}, none, "none"},
        {"End", Qt::Key_End, {}, none, "none"},
        {"Shift+Home", Qt::Key_Home, {}, shift, of(Case::selectFirst)},
        {"Alt+Home", Qt::Key_Home, {}, alt, "none"},
        {"Alt+Shift+End", Qt::Key_End, {}, alt | shift, of(Case::selectLast)},
        {"Left", Qt::Key_Left, {}, none, of(Case::selectPrevious)},
        {"Meta+Left ignores Control", Qt::Key_Left, {}, meta, of(Case::selectPrevious)},
        {"Shift+Right", Qt::Key_Right, {}, shift, of(Case::extendSelectionNext)},
        {"Alt+Left", Qt::Key_Left, {}, alt, describe(RollCommand::nudge(-1))},
        {"Alt+Shift+Right", Qt::Key_Right, {}, alt | shift, describe(RollCommand::nudgeLength(1))},
        {"Alt+Up", Qt::Key_Up, {}, alt, describe(RollCommand::transpose(1))},
        {"Alt+Shift+Up", Qt::Key_Up, {}, alt | shift, describe(RollCommand::transpose(12))},
        {"Alt+Shift+Down", Qt::Key_Down, {}, alt | shift, describe(RollCommand::transpose(-12))},
        {"Shift+Up", Qt::Key_Up, {}, shift, of(Case::selectHighest)},
        {"Ctrl+Alt+Q", Qt::Key_Q, ctrlQ, ctrl | alt, of(Case::dequantize)},
        {"Ctrl+Q", Qt::Key_Q, ctrlQ, ctrl, "none"},
        {"Ctrl+Backspace", Qt::Key_Backspace, QString(QChar(8)), ctrl, "none"},
        {"Ctrl+Left", Qt::Key_Left, {}, ctrl, describe(RollCommand::zoomHorizontally(5.0 / 7.0))},
        {"Ctrl+Down", Qt::Key_Down, {}, ctrl, describe(RollCommand::zoomVertically(1.25))},
        {"Backspace", Qt::Key_Backspace, QString(QChar(8)), none, of(Case::deleteSelected)},
        {"Delete", Qt::Key_Delete, QString(QChar(0x7f)), none, of(Case::deleteSelected)},
        {"Meta+Backspace", Qt::Key_Backspace, {}, meta, of(Case::deleteSelected)},
        {"Shift+Backspace", Qt::Key_Backspace, {}, shift, of(Case::deleteSelected)},
        {"Shift+Meta+Backspace", Qt::Key_Backspace, {}, shift | meta, of(Case::resetBrushPattern)},
        {"Escape", Qt::Key_Escape, {}, none, of(Case::deselectAll)},
        {"Shift+Space", Qt::Key_Space, " ", shift, of(Case::togglePlay)},
        {"Enter", Qt::Key_Enter, "\r", none, of(Case::returnToStart)},
        {"q", Qt::Key_Q, "q", none, of(Case::quantize)},
        {"Shift+Q", Qt::Key_Q, "Q", shift, "none"},
        {"t", Qt::Key_T, "t", none, of(Case::toggleToolMenu)},
        {"Shift+T", Qt::Key_T, "T", shift, of(Case::toggleTimeHandles)},
        {"\\", Qt::Key_Backslash, "\\", none, of(Case::legato)},
        {"Shift+|", Qt::Key_Bar, "|", shift, of(Case::removeOverlaps)},
        {"Shift+~", Qt::Key_AsciiTilde, "~", shift, of(Case::scrollToNotes)},
        {"Shift+:", Qt::Key_Colon, ":", shift, of(Case::moveToPlayheadAndSelectNext)},
        {"Meta+Alt+M", Qt::Key_M, ctrlM, meta | alt,
         describe(RollCommand::setNudgeValue(RollNudgeValue::bar))},
        {"Meta+Alt+B",
         Qt::Key_B,
         {},
         meta | alt,
         describe(RollCommand::setNudgeValue(RollNudgeValue::beat))},
        {"Meta+Alt+D",
         Qt::Key_D,
         {},
         meta | alt,
         describe(RollCommand::setNudgeValue(RollNudgeValue::division))},
        {"Meta+Alt+T",
         Qt::Key_T,
         {},
         meta | alt,
         describe(RollCommand::setNudgeValue(RollNudgeValue::tick))},
        {"Meta+M", Qt::Key_M, ctrlM, meta, of(Case::toggleMute)},
        {"Meta+F", Qt::Key_F, {}, meta, "none"},
        {"Shift+Meta+F", Qt::Key_F, {}, shift | meta, of(Case::selectFollowingSamePitch)},
        {"Shift+Meta+B", Qt::Key_B, {}, shift | meta, of(Case::defineBrushPattern)},
        {"Meta+`", Qt::Key_QuoteLeft, {}, meta, of(Case::toggleFollow)},
        {"Alt+D", Qt::Key_D, "d", alt, of(Case::deleteDuplicates)},
        {"Alt+D typing ∂", Qt::Key_D, "∂", alt, of(Case::deleteDuplicates)},
        {"Alt+Shift+D typing Î", Qt::Key_D, "Î", alt | shift, "none"},
        {"Alt+[", Qt::Key_BracketLeft, "[", alt, of(Case::shuffleLeft)},
        {"Alt+]", Qt::Key_BracketRight, "‘", alt, of(Case::shuffleRight)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(describe(press(row.key, row.text, row.modifiers)), row.expected) << row.what;
}

TEST_F(RollKeyMap, TheOpenToolMenuTakesToolLettersAndEscape) {
    const Row rows[] = {
        {"t", Qt::Key_T, "t", none, describe(RollCommand::chooseTool(RollTool::pointer))},
        {"p", Qt::Key_P, "p", none, describe(RollCommand::chooseTool(RollTool::pencil))},
        {"Shift+P", Qt::Key_P, "P", shift, describe(RollCommand::chooseTool(RollTool::pencil))},
        {"v", Qt::Key_V, "v", none, describe(RollCommand::chooseTool(RollTool::velocity))},
        {"x goes on to the other keys", Qt::Key_X, "x", none, "none"},
        {"Space goes on", Qt::Key_Space, " ", none, of(Case::togglePlay)},
    };
    for (const Row& row : rows) {
        // Set again for each row, so that no row depends on what the one before did to the menu.
        // While it is open, t chooses the pointer instead of toggling the menu, and a letter works
        // with or without Shift.
        roll.menus().setToolMenuAt(RollPoint{10, 10});
        EXPECT_EQ(describe(press(row.key, row.text, row.modifiers)), row.expected) << row.what;
        EXPECT_TRUE(roll.menus().toolMenuAt()) << row.what << " closed the menu by itself";
    }

    // The menu is still open from the last row. The first Escape closes it inside handleKey() and
    // yields no command; only the second reaches the usual binding and deselects.
    EXPECT_EQ(describe(press(Qt::Key_Escape, {}, none)), "none");
    EXPECT_FALSE(roll.menus().toolMenuAt());
    EXPECT_EQ(describe(press(Qt::Key_Escape, {}, none)), of(Case::deselectAll));
}

TEST_F(RollKeyMap, ZoomingOutAndInByKeyReturnsToTheSameWidth) {
    ASSERT_EQ(roll.zoom().quarterWidth(), 36);
    // Dereferencing needs a command to be there, which the table above establishes for Ctrl+Left.
    // This one narrows a quarter from 36 to 36 * 5 / 7, about 25.7 points.
    roll.perform(*press(Qt::Key_Left, {}, ctrl));
    roll.perform(*press(Qt::Key_Right, {}, ctrl));
    // Zooming in has to undo the factor 5 / 7, that is multiply by 1.4. A step of 1.25, as the
    // vertical zoom uses, would end near 32.1.
    EXPECT_EQ(roll.zoom().quarterWidth(), 36);
}

}  // namespace
}  // namespace cadrillo
