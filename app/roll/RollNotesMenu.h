#pragma once

// What the menu bar reaches of the note editors: where Undo, Redo and the pasteboard items
// go, and the Notes menu's items with their titles, shortcuts (as Qt writes them) and roll
// commands. The window builds its menus from these tables once; each item reads the
// focused editor again when it is chosen.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/roll/EditAction.h"
#include "app/roll/RollCommand.h"

namespace cadrillo {

class RollController;

namespace RollNotesMenu {

using Action = EditAction;

// The first focused editor that takes an action, in this order; the focused widget (a
// text field keeps its own undo and pasteboard) when none does.
enum class Target { roll, tab, score, daw, widget };

struct Focus {
    bool roll = false;
    bool tab = false;
    bool score = false;
    bool daw = false;
};

Target target(Action action, const Focus& focus);
// The roll's command for the action.
RollCommand::Case rollCommand(Action action);
// The widget slot the action calls when no editor takes it.
std::string_view widgetSlot(Action action);

// "Undo" followed by the name, or "Undo" alone without one; the same for "Redo".
std::string undoTitle(const std::optional<std::string>& name);
std::string redoTitle(const std::optional<std::string>& name);

inline constexpr std::string_view pasteReplaceTitle = "Paste Replace";
inline constexpr std::string_view pasteReplaceShortcut = "Ctrl+Shift+V";

struct Item {
    enum class Kind {
        command,      // performs `command` on the focused roll
        showHistory,  // opens the roll's history list
        askRepeat,    // opens the roll's repeat sheet
        divider,
        submenu,  // filled by the roll's views; "Delete" from deleteItems
    };
    Kind kind = Kind::divider;
    std::string_view title;
    std::string_view shortcut;  // empty: none
    RollCommand::Case command = RollCommand::Case::selectAll;
};

// The Notes menu, top to bottom.
std::span<const Item> items();
// Its "Delete" submenu.
std::span<const Item> deleteItems();

// Carries out a chosen item on the roll; nothing for dividers and submenus.
void run(const Item& item, RollController& roll);

}  // namespace RollNotesMenu

}  // namespace cadrillo
