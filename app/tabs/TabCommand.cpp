/*
 * Turns one key press into a tab editor command, or into none. Named keys such as the arrows are
 * settled first; for the rest, the key's lowercased text is looked up in one of two tables, chosen
 * by whether Ctrl is held. A few Ctrl letters depend on Shift and are decided before the table.
 * Nothing is kept between presses, so the same press gives the same command whatever the editor's
 * state.
 */
#include "app/tabs/TabCommand.h"

#include <map>

namespace cadrillo {

namespace {

using Kind = TabCommand::Kind;

// Keys must be lowercase, as the text is lowercased before the lookup. Plus and equals share a key
// on many keyboards, as do minus and underscore, so both texts are listed and Shift makes no
// difference there.
const std::map<QString, TabCommand>& plainKeys() {
    static const std::map<QString, TabCommand> keys = {
        {QStringLiteral("+"), TabCommand::of(Kind::longer)},
        {QStringLiteral("="), TabCommand::of(Kind::longer)},
        {QStringLiteral("-"), TabCommand::of(Kind::shorter)},
        {QStringLiteral("_"), TabCommand::of(Kind::shorter)},
        {QStringLiteral("."), TabCommand::of(Kind::dot)},
        {QStringLiteral("t"), TabCommand::of(Kind::triplet)},
        {QStringLiteral("r"), TabCommand::of(Kind::rest)},
        {QStringLiteral("l"), TabCommand::of(Kind::tie)},
        {QStringLiteral("h"), TabCommand::techniqueOf(TabTechnique::legato)},
        {QStringLiteral("s"), TabCommand::techniqueOf(TabTechnique::slide)},
        {QStringLiteral("b"), TabCommand::of(Kind::bend)},
        {QStringLiteral("v"), TabCommand::techniqueOf(TabTechnique::vibrato)},
        {QStringLiteral("x"), TabCommand::techniqueOf(TabTechnique::dead)},
        {QStringLiteral("o"), TabCommand::techniqueOf(TabTechnique::ghost)},
        {QStringLiteral("n"), TabCommand::techniqueOf(TabTechnique::harmonic)},
        {QStringLiteral("a"), TabCommand::techniqueOf(TabTechnique::tap)},
        {QStringLiteral("p"), TabCommand::effectOf(TabBeatEffect::palmMute)},
        {QStringLiteral("i"), TabCommand::effectOf(TabBeatEffect::letRing)},
    };
    return keys;
}

// Letters can mean something else here than in the plain table: x is cut, not a dead note. Shift
// is not looked at for these.
const std::map<QString, TabCommand>& commandKeys() {
    static const std::map<QString, TabCommand> keys = {
        {QStringLiteral("c"), TabCommand::of(Kind::copy)},
        {QStringLiteral("x"), TabCommand::of(Kind::cut)},
        {QStringLiteral("v"), TabCommand::of(Kind::paste)},
        {QStringLiteral("d"), TabCommand::of(Kind::duplicate)},
        {QStringLiteral("a"), TabCommand::of(Kind::selectAll)},
        {QStringLiteral("i"), TabCommand::of(Kind::insertMeasure)},
    };
    return keys;
}

// Ctrl with a letter gives a control character as text; the key itself names the letter.
QString characters(int key, const QString& text) {
    // Qt numbers its letter keys in alphabetical order, so Key_C is 2 past Key_A and gives "c".
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar('a' + (key - Qt::Key_A)));
    return text.toLower();
}

}  // namespace

std::optional<TabCommand> TabCommand::fromKeyPress(int key, Qt::KeyboardModifiers modifiers,
                                                   const QString& text) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
        case Qt::Key_Up:
            return of(Kind::up);
        case Qt::Key_Down:
            return of(Kind::down);
        // Ctrl is ignored for the arrows, and Shift for Delete and Backspace.
        case Qt::Key_Left:
            return of(shift ? Kind::extendLeft : Kind::left);
        case Qt::Key_Right:
            return of(shift ? Kind::extendRight : Kind::right);
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return of(command ? Kind::deleteMeasure : Kind::remove);
        case Qt::Key_Space:
            return of(Kind::playStop);
        default:
            break;
    }
    // Without Ctrl the text decides, so the keyboard layout and Shift have already had their say.
    const QString chars = command ? characters(key, text) : text.toLower();
    if (command) {
        if (chars == QStringLiteral("z")) return of(shift ? Kind::redo : Kind::undo);
        // Returns even without Shift, so Ctrl+L never falls through to the plain l, a tie.
        if (chars == QStringLiteral("l"))
            return shift ? std::optional(of(Kind::sectionLabel)) : std::nullopt;
        if (chars == QStringLiteral("k"))
            return shift ? std::optional(of(Kind::chordName)) : std::nullopt;
        const auto found = commandKeys().find(chars);
        return found == commandKeys().end() ? std::nullopt : std::optional(found->second);
    }
    // The size check also keeps empty text, as from a lone modifier key, away from chars[0]. "7"
    // is 55 - 48 = 7.
    if (chars.size() == 1 && chars[0] >= QChar('0') && chars[0] <= QChar('9'))
        return digit(chars[0].unicode() - '0');
    const auto found = plainKeys().find(chars);
    return found == plainKeys().end() ? std::nullopt : std::optional(found->second);
}

}  // namespace cadrillo
