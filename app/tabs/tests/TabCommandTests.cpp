// The staff's key map: named keys first, then the key's text lowercased, Ctrl as Command.

#include <gtest/gtest.h>

#include "app/tabs/TabCommand.h"

namespace cadrillo {
namespace {

using Kind = TabCommand::Kind;

// Each row pairs a key press with the command it must give; a row with nullopt checks that the
// press gives none.
TEST(TabCommandKeys, KeysMapToCommandsAndTheRestToNone) {
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<TabCommand> command;
    };
    // Shift changes some presses and not others: with Left it extends, with Space it still plays
    // or stops. Several Ctrl rows carry control characters as text, such as 0x1a for Z, the 26th
    // letter, and a tab for I, so the letter has to come from the key code. Ctrl with L or K gives
    // a command only when Shift is held too, and Ctrl with 7 is not a digit.
    const std::vector<Case> cases = {
        {Qt::Key_Up, {}, {}, TabCommand::of(Kind::up)},
        {Qt::Key_Left, shift, {}, TabCommand::of(Kind::extendLeft)},
        {Qt::Key_Right, {}, {}, TabCommand::of(Kind::right)},
        {Qt::Key_Backspace, {}, {}, TabCommand::of(Kind::remove)},
        {Qt::Key_Backspace, ctrl, {}, TabCommand::of(Kind::deleteMeasure)},
        {Qt::Key_Delete, ctrl, {}, TabCommand::of(Kind::deleteMeasure)},
        {Qt::Key_Space, shift, " ", TabCommand::of(Kind::playStop)},
        {Qt::Key_7, {}, "7", TabCommand::digit(7)},
        {Qt::Key_7, ctrl, "7", std::nullopt},
        {Qt::Key_Plus, shift, "+", TabCommand::of(Kind::longer)},
        {Qt::Key_Underscore, shift, "_", TabCommand::of(Kind::shorter)},
        {Qt::Key_T, shift, "T", TabCommand::of(Kind::triplet)},
        {Qt::Key_X, {}, "x", TabCommand::techniqueOf(TabTechnique::dead)},
        {Qt::Key_P, {}, "p", TabCommand::effectOf(TabBeatEffect::palmMute)},
        {Qt::Key_Q, {}, "q", std::nullopt},
        {Qt::Key_Z, ctrl, "\x1a", TabCommand::of(Kind::undo)},
        {Qt::Key_Z, ctrl | shift, "\x1a", TabCommand::of(Kind::redo)},
        {Qt::Key_X, ctrl, "\x18", TabCommand::of(Kind::cut)},
        {Qt::Key_I, ctrl, "\t", TabCommand::of(Kind::insertMeasure)},
        {Qt::Key_L, ctrl, "\x0c", std::nullopt},
        {Qt::Key_L, ctrl | shift, "\x0c", TabCommand::of(Kind::sectionLabel)},
        {Qt::Key_K, ctrl, "\x0b", std::nullopt},
        {Qt::Key_K, ctrl | shift, "\x0b", TabCommand::of(Kind::chordName)},
        {Qt::Key_B, ctrl, "\x02", std::nullopt},
    };
    // EXPECT_EQ does not end the loop and reports the same source line for each row, so the key,
    // modifiers and text are printed to tell which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(TabCommand::fromKeyPress(c.key, c.modifiers, c.text), c.command)
            << c.key << " " << c.modifiers.toInt() << " " << c.text.toStdString();
}

}  // namespace
}  // namespace cadrillo
