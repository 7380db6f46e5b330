// The roll's keyboard commands: the command a key press stands for, or none.

#include <array>

#include "app/roll/RollController.h"
#include "app/roll/RollKeyPress.h"

namespace cadrillo {

namespace {

using Key = RollKeyPress::Key;
using Case = RollCommand::Case;

// Empty text counts as a control character, so a key that types nothing is treated like one that
// does. Ctrl+A, for instance, arrives as U+0001, below 0x20; 0x7f is DEL.
bool isControlCharacter(const QString& text) {
    return text.isEmpty() || text.front().unicode() < 0x20 || text.front().unicode() == 0x7f;
}

// Which of the two characters the press's character is.
bool is(const QString& c, std::u16string_view one, std::u16string_view other = {}) {
    // Views the string's own UTF-16 buffer without copying, so it is valid only while `c` lives
    // unchanged.
    const std::u16string_view have(reinterpret_cast<const char16_t*>(c.utf16()),
                                   static_cast<std::size_t>(c.size()));
    // An empty `other` means there is no second choice. Without the test, an empty `c` would match
    // the default.
    return have == one || (!other.empty() && have == other);
}

// Keys held with Command. What is not listed here gives none, and handleKey returns that as it
// stands, so Command-Space does not fall through to togglePlay.
std::optional<RollCommand> withCommand(const RollKeyPress& press, const QString& c) {
    if (RollKeys::option(press.modifiers) && is(c, u"q", u"œ"))
        return RollCommand::of(Case::dequantize);
    switch (press.key) {
        case Key::left:
            // Opposite arrows have reciprocal factors (5/7 × 1.4 = 1 and 0.8 × 1.25 = 1), so a
            // step back cancels a step forward. Change them in pairs.
            return RollCommand::zoomHorizontally(5.0 / 7.0);
        case Key::right:
            return RollCommand::zoomHorizontally(1.4);
        case Key::up:
            return RollCommand::zoomVertically(0.8);
        case Key::down:
            return RollCommand::zoomVertically(1.25);
        default:
            return std::nullopt;
    }
}

// The named keys' commands, or none; `decided` says whether the key was a named one.
std::optional<RollCommand> namedKey(const RollKeyPress& press, bool& decided) {
    const bool shift = RollKeys::shift(press.modifiers);
    const bool option = RollKeys::option(press.modifiers);
    // By modifiers: none, Shift, Option, Option and Shift.
    auto pick = [&](std::array<std::optional<RollCommand>, 4> row) {
        // Option adds 2 and Shift adds 1: Option-Shift-Left reads place 3, nudgeLength(-1).
        // Control plays no part in the choice.
        return row[(option ? 2 : 0) + (shift ? 1 : 0)];
    };
    const auto of = [](Case kind) { return std::optional<RollCommand>(RollCommand::of(kind)); };
    // Set before the switch so that each return inside it counts as decided, even one without a
    // command. Plain Up gives none and must still keep handleKey from going on to characterKey.
    decided = true;
    switch (press.key) {
        case Key::left:
            return pick({of(Case::selectPrevious), of(Case::extendSelectionPrevious),
                         RollCommand::nudge(-1), RollCommand::nudgeLength(-1)});
        case Key::right:
            return pick({of(Case::selectNext), of(Case::extendSelectionNext), RollCommand::nudge(1),
                         RollCommand::nudgeLength(1)});
        case Key::up:
            // No command without a modifier. Option moves by 1 and Option-Shift by 12, an octave
            // in semitones.
            return pick({std::nullopt, of(Case::selectHighest), RollCommand::transpose(1),
                         RollCommand::transpose(12)});
        case Key::down:
            return pick({std::nullopt, of(Case::selectLowest), RollCommand::transpose(-1),
                         RollCommand::transpose(-12)});
        case Key::home:
            // Places 1 and 3 are the rows with Shift, so Option makes no difference here.
            return pick({std::nullopt, of(Case::selectFirst), std::nullopt, of(Case::selectFirst)});
        case Key::end:
            return pick({std::nullopt, of(Case::selectLast), std::nullopt, of(Case::selectLast)});
        case Key::deleteBackward:
        case Key::deleteForward:
            // Both Shift and Control are needed for the reset; with just one of them the key still
            // deletes the selection.
            return shift && RollKeys::control(press.modifiers) ? of(Case::resetBrushPattern)
                                                               : of(Case::deleteSelected);
        case Key::escape:
            return of(Case::deselectAll);
        case Key::space:
            return of(Case::togglePlay);
        case Key::returnKey:
            return of(Case::returnToStart);
        // The one case that leaves the switch, so that `decided` is taken back below and the
        // character tables get their turn.
        case Key::character:
            break;
    }
    decided = false;
    return std::nullopt;
}

// Tests the modifiers from the most specific combination to none, and each block returns by
// itself. A key missing from its block therefore gives none instead of the command of a weaker
// combination. `c` is lower-cased, so the letters here must be too.
std::optional<RollCommand> characterKey(const RollKeyPress& press, const QString& c) {
    const bool shift = RollKeys::shift(press.modifiers);
    const bool option = RollKeys::option(press.modifiers);
    const bool control = RollKeys::control(press.modifiers);
    const auto of = [](Case kind) { return std::optional<RollCommand>(RollCommand::of(kind)); };
    // Must come before the test for Control alone: Control-Option-M sets the nudge value to a bar,
    // while Control-M toggles mute.
    if (control && option) {
        if (c == u"m") return RollCommand::setNudgeValue(RollNudgeValue::bar);
        if (c == u"b") return RollCommand::setNudgeValue(RollNudgeValue::beat);
        if (c == u"d") return RollCommand::setNudgeValue(RollNudgeValue::division);
        if (c == u"t") return RollCommand::setNudgeValue(RollNudgeValue::tick);
        return std::nullopt;
    }
    if (control) {
        if (c == u"m") return of(Case::toggleMute);
        // Shift is required here and for the brush pattern; Control-F alone gives none. The mute
        // and follow keys work with or without Shift.
        if (c == u"f" && shift) return of(Case::selectFollowingSamePitch);
        if (c == u"b" && shift) return of(Case::defineBrushPattern);
        if (c == u"`") return of(Case::toggleFollow);
        return std::nullopt;
    }
    if (option) {
        // The character as typed: Option-Shift-D types another one on some layouts.
        const QString typed = press.text.left(1);
        // Each pair is the plain character and the one Option types in its place on a Mac layout,
        // so the command is found whichever of them arrives.
        if (is(typed, u"d", u"∂")) return of(Case::deleteDuplicates);
        if (is(typed, u"[", u"“")) return of(Case::shuffleLeft);
        if (is(typed, u"]", u"‘")) return of(Case::shuffleRight);
        return std::nullopt;
    }
    if (shift) {
        // Punctuation is listed in both its shifted and unshifted forms, since the text may hold
        // either. The array size must match the rows: with fewer rows, the rest would be
        // zero-filled entries.
        static constexpr std::array<std::pair<char16_t, Case>, 14> shifted{{
            {u'f', Case::selectFollowing},
            {u'l', Case::selectInsideCycle},
            {u'o', Case::selectOverlapped},
            {u'e', Case::selectEqual},
            {u's', Case::selectSimilar},
            {u'p', Case::selectSameSubpositions},
            {u'm', Case::selectMuted},
            {u'~', Case::scrollToNotes},
            {u'`', Case::scrollToNotes},
            {u':', Case::moveToPlayheadAndSelectNext},
            {u';', Case::moveToPlayheadAndSelectNext},
            {u't', Case::toggleTimeHandles},
            {u'|', Case::removeOverlaps},
            {u'\\', Case::removeOverlaps},
        }};
        // No match ends here and does not try the plain table, so Shift-Q does not quantize.
        for (const auto& [character, kind] : shifted)
            if (c == QChar(character)) return of(kind);
        return std::nullopt;
    }
    // Reached only without Command, Control, Option or Shift. The same letter may mean something
    // else above: T opens the tool menu here and toggles the time handles with Shift.
    static constexpr std::array<std::pair<char16_t, Case>, 6> plain{{
        {u't', Case::toggleToolMenu},
        {u'z', Case::zoomToFit},
        {u';', Case::moveToPlayhead},
        {u'q', Case::quantize},
        {u'a', Case::toggleLane},
        {u'\\', Case::legato},
    }};
    for (const auto& [character, kind] : plain)
        if (c == QChar(character)) return of(kind);
    return std::nullopt;
}

}  // namespace

// The key code alone decides whether a key is a named one; the text is kept in either case and
// replaced only for character keys whose text is unusable.
RollKeyPress RollKeyPress::from(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers) {
    RollKeyPress press;
    press.modifiers = modifiers;
    press.text = text;
    switch (qtKey) {
        case Qt::Key_Left:
            press.key = Key::left;
            break;
        case Qt::Key_Right:
            press.key = Key::right;
            break;
        case Qt::Key_Up:
            press.key = Key::up;
            break;
        case Qt::Key_Down:
            press.key = Key::down;
            break;
        case Qt::Key_Home:
            press.key = Key::home;
            break;
        case Qt::Key_End:
            press.key = Key::end;
            break;
        case Qt::Key_Backspace:
            press.key = Key::deleteBackward;
            break;
        case Qt::Key_Delete:
            press.key = Key::deleteForward;
            break;
        case Qt::Key_Escape:
            press.key = Key::escape;
            break;
        case Qt::Key_Space:
            press.key = Key::space;
            break;
        // Qt reports the main Return key and the keypad's Enter as different codes; both mean the
        // same here.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            press.key = Key::returnKey;
            break;
        default:
            press.key = Key::character;
            // In this range Qt's key codes equal the ASCII characters, with letters in upper case.
            // Ctrl+J brings the text U+000A and the code 0x4A, which becomes "j". Codes outside
            // the range, such as function keys, keep their text because they have no character to
            // convert to.
            if (isControlCharacter(text) && qtKey > Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
                press.text = QString(QChar(qtKey)).toLower();
            break;
    }
    return press;
}

QString RollKeyPress::character() const {
    const QString lower = text.toLower();
    // The blank is in none of the character tables above, so a key without text finds no command
    // there.
    if (lower.isEmpty()) return QStringLiteral(" ");
    // A character beyond U+FFFF takes two UTF-16 units, and cutting after the first would leave
    // half of it. The size test covers a high surrogate that stands alone.
    const int length = lower.front().isHighSurrogate() && lower.size() > 1 ? 2 : 1;
    return lower.left(length);
}

// Asks in order of precedence: Command combinations, the open tool menu, named keys, then
// characters. It hands the command back without performing it; the one thing it changes itself is
// closing the tool menu on Escape.
std::optional<RollCommand> RollController::handleKey(const RollKeyPress& press) {
    const QString c = press.character();
    if (RollKeys::command(press.modifiers)) return withCommand(press, c);
    // While the menu is open its tool keys win over the normal ones, whatever Shift, Option or
    // Control say. Keys that choose no tool go on to the normal mapping, so the arrows still work.
    if (menus().toolMenuAt()) {
        // Returns none so that this Escape only closes the menu; going on would also deselect all
        // notes.
        if (press.key == Key::escape) {
            menus().setToolMenuAt(std::nullopt);
            return std::nullopt;
        }
        // T opened the menu through toggleToolMenu, so T twice chooses the pointer. It is tested
        // before the tools' own keys and wins over them.
        if (c == u"t") return RollCommand::chooseTool(RollTool::pointer);
        for (const auto& [tool, name] : EnumNames<RollTool>::cases) {
            const auto key = RollTools::facts(tool).key;
            if (key && c == QChar(*key)) return RollCommand::chooseTool(tool);
        }
    }
    // An empty result from namedKey can mean "named key without a command" or "not a named key";
    // this flag tells them apart.
    bool decided = false;
    std::optional<RollCommand> named = namedKey(press, decided);
    if (decided) return named;
    return characterKey(press, c);
}

}  // namespace cadrillo
