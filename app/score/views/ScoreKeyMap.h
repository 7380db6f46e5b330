#pragma once

// The notation editor's keys: one key press on the score turned into a score command, or
// none, so the press goes on to the window's menus and shortcuts. Ctrl stands where the
// keys' original layout has Command, Alt for Option and Meta for Control. Pure: it reads
// nothing but the press.

#include <QString>
#include <Qt>

#include <optional>

#include "app/parts/ScoreCommand.h"

namespace cadrillo {

struct ScoreKeyPress {
    int key = 0;  // a Qt::Key
    Qt::KeyboardModifiers modifiers;
    // What the press typed as the layout gave it; Caps Lock shows only here, as upper case.
    QString text;
};

std::optional<ScoreCommand> scoreCommand(const ScoreKeyPress& press);

}  // namespace cadrillo
