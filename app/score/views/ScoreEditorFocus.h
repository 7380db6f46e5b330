#pragma once

// What the focused score editor offers the window's menus: undo and redo with the names
// of the steps they would take, delete, any score command, starting a text and filling
// chord symbols and lyrics, each for the editor's own part. Made afresh each time it is
// asked for, so the names follow each edit.

#include <functional>
#include <optional>
#include <string>

#include "app/parts/ScoreCommand.h"
#include "app/parts/ScoreTextEntry.h"

namespace cadrillo {

struct ScoreEditorFocus {
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> erase;
    std::function<void(const ScoreCommand&)> run;
    std::function<void(ScoreTextKind)> text;
    std::function<void()> fillChords;
    std::function<void()> fillLyrics;
    std::optional<std::string> undoName;
    std::optional<std::string> redoName;

    // The score editor that holds the keyboard focus; none while no score editor does.
    static std::optional<ScoreEditorFocus> focused();
};

}  // namespace cadrillo
