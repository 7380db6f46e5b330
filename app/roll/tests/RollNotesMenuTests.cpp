/*
 * Checks what stands behind the roll's notes menu: which focused editor an edit action goes to,
 * how undo and redo are titled, and what the menu items do. The first two tests call free
 * functions and need no roll. The third finds items by title and runs them on one RollController
 * over a ListHost, so each step starts from the state the step before it left.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/RollNotesMenu.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using namespace RollNotesMenu;
using testsupport::ListHost;
using testsupport::MemoryDefaults;

// Focus lists its flags as roll, tab, score, daw, and that is also the order of preference. An
// editor that does not take the action is passed over: copy with score and daw focused skips score
// and reaches daw, while selectAll there passes both and falls to the widget.
TEST(RollNotesMenu, EachActionReachesTheFirstFocusedEditorThatTakesIt) {
    const Focus none;
    const Focus all{true, true, true, true};
    const Focus score{false, false, true, false};
    const Focus scoreAndDaw{false, false, true, true};
    const Focus daw{false, false, false, true};
    const struct {
        Action action;
        Focus focus;
        Target target;
    } cases[] = {
        {Action::undo, all, Target::roll},
        {Action::undo, {false, true, true, true}, Target::tab},
        {Action::undo, score, Target::score},
        {Action::redo, scoreAndDaw, Target::score},
        {Action::erase, scoreAndDaw, Target::score},
        // The score editor takes no pasteboard action.
        {Action::cut, score, Target::widget},
        {Action::copy, scoreAndDaw, Target::daw},
        {Action::paste, scoreAndDaw, Target::daw},
        {Action::selectAll, scoreAndDaw, Target::widget},
        {Action::selectAll, daw, Target::widget},
        {Action::selectAll, {false, true, false, false}, Target::tab},
        {Action::undo, none, Target::widget},
        {Action::paste, none, Target::widget},
    };
    for (const auto& c : cases)
        EXPECT_EQ(target(c.action, c.focus), c.target)
            << static_cast<int>(c.action) << " " << c.focus.tab << c.focus.score << c.focus.daw;

    // The same action can carry a different name at each destination: erase is deleteSelected for
    // the roll but "delete" as a widget slot.
    EXPECT_EQ(rollCommand(Action::erase), RollCommand::Case::deleteSelected);
    EXPECT_EQ(rollCommand(Action::selectAll), RollCommand::Case::selectAll);
    EXPECT_EQ(widgetSlot(Action::erase), "delete");
    EXPECT_EQ(widgetSlot(Action::selectAll), "selectAll");
}

TEST(RollNotesMenu, UndoNamesTheStepOrStandsAlone) {
    EXPECT_EQ(undoTitle("Move Note"), "Undo Move Note");
    EXPECT_EQ(undoTitle(std::nullopt), "Undo");
    EXPECT_EQ(redoTitle("Add Notes"), "Redo Add Notes");
    EXPECT_EQ(redoTitle(std::nullopt), "Redo");
}

TEST(RollNotesMenu, ItemsActOnTheRoll) {
    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host({PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                   PartNote(60, QuarterNotes(1), QuarterNotes(1), 100),
                   PartNote(64, QuarterNotes(0), QuarterNotes(1), 100)});
    RollController roll(host, defaults, clock, false);
    // ADD_FAILURE is used because ASSERT macros need a function returning void. The test goes on
    // after a missing title, running a blank Item.
    const auto named = [](std::span<const Item> list, std::string_view title) {
        for (const Item& item : list)
            if (item.title == title) return item;
        ADD_FAILURE() << "no item " << title;
        return Item{};
    };

    run(named(items(), "Repeat…"), roll);
    EXPECT_TRUE(roll.menus().askingRepeat());
    run(named(items(), "Undo History…"), roll);
    EXPECT_TRUE(roll.menus().showingHistory());
    // The two notes of pitch 60 meet at quarter 1, so joining turns three notes into two. The
    // commit count of 1 also shows that the two items run before this one committed nothing.
    host.setSelection({0, 1});
    run(named(items(), "Join Notes"), roll);
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_EQ(host.notes().size(), 2u);
    run(named(items(), "Snap to Grid"), roll);
    EXPECT_FALSE(roll.snap().snapOn());
    host.setNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                   PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)});
    run(named(deleteItems(), "Duplicates"), roll);
    EXPECT_EQ(host.notes().size(), 1u);

    // The shortcuts the menu bar binds, one item each.
    std::set<std::string_view> shortcuts;
    for (const Item& item : items())
        if (!item.shortcut.empty()) {
            // Insertion reports a repeated shortcut here, since the set compared below would
            // silently merge it.
            EXPECT_TRUE(shortcuts.insert(item.shortcut).second) << item.shortcut;
        }
    EXPECT_EQ(shortcuts, (std::set<std::string_view>{"Ctrl+Alt+Z", "Ctrl+R", "Ctrl+J", "Ctrl+T",
                                                     "Ctrl+Shift+I", "Ctrl+G"}));
}

}  // namespace
}  // namespace cadrillo
