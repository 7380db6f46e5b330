#pragma once

// A key press as the roll's key map sees it: a named key or a character key, the
// character typed, and the modifiers under the Mac's names (RollKeys). Made from the
// parts of a Qt key event, so the map needs no widgets.

#include <QString>
#include <Qt>

namespace cadrillo {

struct RollKeyPress {
    enum class Key {
        left,
        right,
        up,
        down,
        home,
        end,
        deleteBackward,  // Backspace
        deleteForward,   // Delete
        escape,
        space,
        returnKey,
        character,
    };

    Key key = Key::character;
    // As typed, with the layout's Shift and Option characters.
    QString text;
    Qt::KeyboardModifiers modifiers;

    // From a key event's key code, text and modifiers. Ctrl and Meta turn the text into a
    // control character (or none), so the character then comes from the key code.
    static RollKeyPress from(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers);

    // The character lower-cased, its first character only; a blank without one.
    QString character() const;
};

}  // namespace cadrillo
