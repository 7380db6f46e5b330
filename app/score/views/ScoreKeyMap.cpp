/*
 * Maps one key press to a score command, or to none when the key has no meaning here. Keys with
 * codes of their own, such as arrows and Delete, are tried first, then the first character of the
 * typed text. The order of the tests matters: Shift articulations come before note letters, and
 * those before the remaining characters.
 */
#include "app/score/views/ScoreKeyMap.h"

namespace cadrillo {

std::optional<ScoreCommand> scoreCommand(const ScoreKeyPress& press) {
    // The keypad flag is dropped, or digits typed there would fail the modifier test below.
    const Qt::KeyboardModifiers m = press.modifiers & ~Qt::KeypadModifier;
    switch (press.key) {
        case Qt::Key_Up:
            // Control turns a step of 1 into one of 12; other modifiers change nothing.
            return ScoreCommand::transpose(m & Qt::ControlModifier ? 12 : 1);
        case Qt::Key_Down:
            return ScoreCommand::transpose(m & Qt::ControlModifier ? -12 : -1);
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (m != Qt::NoModifier) return std::nullopt;
            return ScoreCommand::step(press.key == Qt::Key_Right);
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return ScoreCommand::deleteSelection();
        case Qt::Key_Escape:
            return ScoreCommand::stopWriting();
        default:
            break;
    }
    // Character keys pressed with Control, Alt or Meta give no command, which leaves them free for
    // shortcuts.
    if (m & ~Qt::ShiftModifier) return std::nullopt;
    if (press.text.isEmpty()) return std::nullopt;
    const QChar character = press.text.front();
    const QChar lower = character.toLower();
    const bool shift = m & Qt::ShiftModifier;
    if (shift) {
        // Shift+S and Shift+N end here, so the capital S and N further down are reached only
        // without Shift, as with Caps Lock.
        switch (lower.unicode()) {
            case u's':
                return ScoreCommand::articulation(Articulation::staccato);
            case u'v':
                return ScoreCommand::articulation(Articulation::accent);
            case u'n':
                return ScoreCommand::articulation(Articulation::tenuto);
            case u'o':
                return ScoreCommand::articulation(Articulation::marcato);
            default:
                break;
        }
    }
    // The index is the letter's number: C is 0, E is 2, B is 6. Shift travels along, so Shift+E
    // gives letter(2, true).
    if (const qsizetype letter = QStringLiteral("cdefgab").indexOf(lower); letter >= 0)
        return ScoreCommand::letter(static_cast<int>(letter), shift);
    switch (character.unicode()) {
        case u'1':
            return ScoreCommand::length(NoteValue::whole);
        case u'2':
            return ScoreCommand::length(NoteValue::half);
        case u'3':
            return ScoreCommand::length(NoteValue::quarter);
        case u'4':
            return ScoreCommand::length(NoteValue::eighth);
        case u'5':
            return ScoreCommand::length(NoteValue::sixteenth);
        case u'.':
            return ScoreCommand::dot();
        case u',':
            return ScoreCommand::tie();
        case u'r':
        case u'R':
            return ScoreCommand::rest();
        case u't':
        case u'T':
            return ScoreCommand::triplet();
        case u'n':
        case u'N':
            return ScoreCommand::toggleWriting();
        case u's':
        case u'S':
            return ScoreCommand::slur();
        case u'<':
            return ScoreCommand::hairpin(HairpinKind::cresc);
        case u'>':
            return ScoreCommand::hairpin(HairpinKind::dim);
        // Matching by text lets + and = share a meaning, whichever of them a keyboard layout puts
        // under Shift.
        case u'+':
        case u'=':
            return ScoreCommand::spell(true);
        case u'-':
        case u'_':
            return ScoreCommand::spell(false);
        default:
            return std::nullopt;
    }
}

}  // namespace cadrillo
