#pragma once

// The Edit menu's actions that a note editor may take in place of the focused widget.

namespace cadrillo {

enum class EditAction { undo, redo, cut, copy, paste, erase, selectAll };

}  // namespace cadrillo
