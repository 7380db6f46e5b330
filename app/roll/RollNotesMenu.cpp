/*
 * Decides which editor an edit action goes to and supplies the Notes menu as constant tables. An
 * action is looked up in one routing table, which gives the editors that take it, the roll's
 * command and the widget slot to fall back on. The menu's items are rows of plain data, and a
 * chosen row comes back through run, which either performs its command on the roll or opens a
 * panel. Nothing here keeps state, so the focus and the roll are passed in on each call.
 */
#include "app/roll/RollNotesMenu.h"

#include <array>

#include "app/roll/RollController.h"

namespace cadrillo::RollNotesMenu {

namespace {

using C = RollCommand::Case;
using K = Item::Kind;

// There is no flag for the roll because target sends it every action before reading a row.
struct Route {
    Action action;
    C roll;
    bool tab;
    bool score;
    bool daw;
    std::string_view slot;
};

// Who takes each action; a roll and the tab editor take them all.
constexpr std::array<Route, 7> routes{{
    {Action::undo, C::undo, true, true, true, "undo"},
    {Action::redo, C::redo, true, true, true, "redo"},
    {Action::cut, C::cut, true, false, true, "cut"},
    {Action::copy, C::copy, true, false, true, "copy"},
    {Action::paste, C::paste, true, false, true, "paste"},
    {Action::erase, C::deleteSelected, true, true, true, "delete"},
    {Action::selectAll, C::selectAll, true, false, false, "selectAll"},
}};

// The action's numeric value is the row's place, so the rows must stay in EditAction's order and a
// new action needs its row there. The row's own `action` is not compared.
const Route& route(Action action) {
    return routes[static_cast<std::size_t>(action)];
}

// The command is only a filler, since run ignores it for dividers and submenus.
constexpr Item divider{K::divider, "", "", C::selectAll};
constexpr Item command(std::string_view title, C kind, std::string_view shortcut = "") {
    return {K::command, title, shortcut, kind};
}
constexpr Item submenu(std::string_view title) {
    return {K::submenu, title, "", C::selectAll};
}

// The size must match the rows: too few would leave default Items at the end, which are dividers.
// The history and repeat rows carry selectAll as a filler too.
constexpr std::array<Item, 26> notes{{
    {K::showHistory, "Undo History…", "Ctrl+Alt+Z", C::selectAll},
    divider,
    {K::askRepeat, "Repeat…", "Ctrl+R", C::selectAll},
    command("Join Notes", C::join, "Ctrl+J"),
    command("Split at Playhead", C::splitAtPlayhead, "Ctrl+T"),
    command("Split at Cycle Range", C::splitAtCycle),
    command("Mute / Unmute", C::toggleMute),
    divider,
    command("Move to Playhead", C::moveToPlayhead),
    command("Set Note Start to Playhead", C::setNoteStart),
    command("Set Note End to Playhead", C::setNoteEnd),
    command("Shuffle Left", C::shuffleLeft),
    command("Shuffle Right", C::shuffleRight),
    divider,
    submenu("Timing"),
    submenu("Velocity & Pitch"),
    submenu("View"),
    divider,
    submenu("Select"),
    command("Invert Selection", C::invertSelection, "Ctrl+Shift+I"),
    divider,
    submenu("Delete"),
    divider,
    command("Snap to Grid", C::toggleSnap, "Ctrl+G"),
    command("Zoom to Fit", C::zoomToFit),
    command("Scroll to Selection", C::scrollToNotes),
}};

constexpr std::array<Item, 6> deleting{{
    command("Duplicates", C::deleteDuplicates),
    command("Inside Cycle Range", C::deleteInsideCycle),
    command("Outside Cycle Range", C::deleteOutsideCycle),
    command("Past the Loop's End", C::deleteOutsideLoop),
    command("Unselected Within Selection", C::deleteUnselected),
    command("Delete and Select Next", C::deleteAndSelectNext),
}};

std::string titled(std::string_view word, const std::optional<std::string>& name) {
    return name ? std::string(word) + " " + *name : std::string(word);
}

}  // namespace

// Several editors may be marked as focused; the first in this order that takes the action gets it.
// Cut with score and daw both set skips the score, whose flag is false, and goes to the daw.
// Select All with only the daw set ends at the widget.
Target target(Action action, const Focus& focus) {
    const Route& r = route(action);
    if (focus.roll) return Target::roll;
    if (focus.tab && r.tab) return Target::tab;
    if (focus.score && r.score) return Target::score;
    if (focus.daw && r.daw) return Target::daw;
    return Target::widget;
}

RollCommand::Case rollCommand(Action action) {
    return route(action).roll;
}

std::string_view widgetSlot(Action action) {
    return route(action).slot;
}

std::string undoTitle(const std::optional<std::string>& name) {
    return titled("Undo", name);
}
std::string redoTitle(const std::optional<std::string>& name) {
    return titled("Redo", name);
}

// The span points into a table that lives as long as the program, so callers may keep it.
std::span<const Item> items() {
    return notes;
}
std::span<const Item> deleteItems() {
    return deleting;
}

// The history and repeat items only open their panels and change no notes. The switch has no
// default, which lets a compiler warn when a new kind is not handled.
void run(const Item& item, RollController& roll) {
    switch (item.kind) {
        case K::command:
            roll.perform(RollCommand::of(item.command));
            return;
        case K::showHistory:
            roll.menus().setShowingHistory(true);
            return;
        case K::askRepeat:
            roll.menus().setAskingRepeat(true);
            return;
        case K::divider:
        case K::submenu:
            return;
    }
}

}  // namespace cadrillo::RollNotesMenu
