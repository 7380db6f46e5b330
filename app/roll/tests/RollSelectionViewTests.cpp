/*
 * Sends commands through RollController::perform and checks where they land: the host's selection
 * and cursor, previewed pitches, toasts, scroll requests and stored defaults. A test builds a
 * ListHost, makes a controller on it and then changes either one between commands. The controller
 * sees later changes to the host, such as a new selection or key, without being made again. Scroll
 * requests are worked out from the viewport, so it is set before the command that scrolls.
 */
#include <gtest/gtest.h>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;
using testsupport::run;
using C = RollCommand::Case;

// GoogleTest makes a new fixture for each test, so stored defaults do not pass from one test to
// another, though controllers within one test share them.
class RollSelectionView : public ::testing::Test {
  protected:
    MemoryDefaults defaults;
    ManualClock clock;
};

TEST_F(RollSelectionView, SelectionCommandsSetTheHostsSelection) {
    struct Case {
        C command;
        NoteSelection before;
        NoteSelection after;
    };
    // With nothing selected, next takes the first note and previous the last; at either end they
    // stay put and do not wrap. Extending works from the outer edge of the selection: {2, 5} grows
    // to 6 or to 1, leaving the gap between 2 and 5 alone. Following keeps the selected note
    // itself, so {5} gives {5, 6, 7}.
    const Case cases[] = {
        {C::selectNext, {}, {0}},
        {C::selectNext, {7}, {7}},
        {C::selectPrevious, {}, {7}},
        {C::selectPrevious, {0}, {0}},
        {C::extendSelectionNext, {2, 5}, {2, 5, 6}},
        {C::extendSelectionPrevious, {2, 5}, {1, 2, 5}},
        {C::invertSelection, {0, 1, 2, 3}, {4, 5, 6, 7}},
        {C::selectFirst, {4}, {0}},
        {C::selectLast, {}, {7}},
        {C::deselectAll, {1, 2}, {}},
        {C::selectFollowing, {5}, {5, 6, 7}},
    };
    for (const Case& c : cases) {
        ListHost host(run(8), 16);
        host.setSelection(c.before);
        RollController roll(host, defaults, clock, false);
        roll.perform(RollCommand::of(c.command));
        EXPECT_EQ(host.selection(), c.after) << static_cast<int>(c.command);
        // A change of selection is not an edit and must not reach the host as a commit.
        EXPECT_TRUE(host.commits.empty());
    }
    // Index 3 points at no note in an empty part; the step clears it instead of keeping or moving
    // it.
    ListHost empty;
    empty.setSelection({3});
    RollController roll(empty, defaults, clock, false);
    roll.perform(RollCommand::of(C::selectNext));
    EXPECT_TRUE(empty.selection().empty());
}

// With no selection, following starts from the cursor at 4.0. The note at 3.9999995 is half a
// millionth early and still counts, while 3.99 is a hundredth early and does not.
TEST_F(RollSelectionView, FollowingFromTheCursorAllowsAMillionthOfAQuarter) {
    ListHost host({PartNote(60, QuarterNotes(3.99), QuarterNotes(0.5), 100),
                   PartNote(62, QuarterNotes(3.9999995), QuarterNotes(0.5), 100),
                   PartNote(64, QuarterNotes(5), QuarterNotes(0.5), 100)},
                  16);
    host.setCursor(QuarterNotes(4.0));
    RollController roll(host, defaults, clock, false);
    roll.perform(RollCommand::of(C::selectFollowing));
    EXPECT_EQ(host.selection(), (NoteSelection{1, 2}));
}

TEST_F(RollSelectionView, StepsAuditionUpToSixSelectedNotes) {
    ListHost host(run(8), 16);
    RollController roll(host, defaults, clock, false);
    // From an empty selection this lands on note 0, whose pitch 60 is then previewed.
    roll.perform(RollCommand::of(C::selectNext));
    EXPECT_EQ(host.previews, std::vector<std::uint8_t>{60});
    host.previews.clear();
    // Index 40 lies past the eight notes and is ignored. Of the eight left, the first six are
    // heard, pitches 60 to 65.
    host.setSelection({0, 1, 2, 3, 4, 5, 6, 7, 40});
    roll.audition().auditionSelection();
    EXPECT_EQ(host.previews, (std::vector<std::uint8_t>{60, 61, 62, 63, 64, 65}));
    host.previews.clear();
    // With MIDI out off, a step still goes through perform but previews nothing.
    roll.audition().setMidiOut(false);
    roll.perform(RollCommand::of(C::selectPrevious));
    EXPECT_TRUE(host.previews.empty());
}

// Without a cycle the command explains itself in a toast and leaves the selection as it was. A
// cycle from 2 to 4 takes notes 2 and 3 but not note 4.
TEST_F(RollSelectionView, InsideTheCycleNeedsACycle) {
    ListHost host(run(8), 16);
    host.setSelection({1});
    RollController roll(host, defaults, clock, false);
    roll.perform(RollCommand::of(C::selectInsideCycle));
    EXPECT_EQ(roll.menus().toast(), "Drag in the ruler to set a cycle range first");
    EXPECT_EQ(host.selection(), NoteSelection{1});
    roll.snap().setCycle(RollSnap::CycleRange{2, 4});
    roll.perform(RollCommand::of(C::selectInsideCycle));
    EXPECT_EQ(host.selection(), (NoteSelection{2, 3}));
}

TEST_F(RollSelectionView, CycleLaneWrapsThroughTheLanesTheHostOffers) {
    ListHost song(run(2), 16);
    song.songPart = true;
    RollController roll(song, defaults, clock, false);
    // A laneKind of nullopt is the velocity lane. One step back from it wraps to the last lane,
    // channel pressure; two steps on from there pass velocity and arrive at controller 1.
    roll.perform(RollCommand::cycleLane(-1));
    EXPECT_EQ(roll.display().laneKind(), ControllerKind::channelPressure());
    EXPECT_EQ(roll.display().laneKind()->label(), "Aftertouch");
    EXPECT_TRUE(roll.display().showLane());
    roll.perform(RollCommand::cycleLane(2));
    EXPECT_EQ(roll.display().laneKind(), ControllerKind::cc(1));

    // This host is not a song part and offers velocity alone, so cycling has nowhere to go, yet
    // the lane still ends up shown.
    ListHost clip(run(2), 16);
    RollController region(clip, defaults, clock, false);
    region.perform(RollCommand::cycleLane(-1));
    EXPECT_EQ(region.display().laneKind(), std::nullopt) << "velocity only";
    EXPECT_TRUE(region.display().showLane());
}

TEST_F(RollSelectionView, CollapseSaysWhatItShowsAndScrolls) {
    ListHost empty({}, 16);
    RollController roll(empty, defaults, clock, false);
    // Both scroll requests below keep this x of 120. The height of 300 supplies the 150 that
    // centres the middle row once the collapse ends.
    roll.zoom().setViewport(RollRect{120, 400, 600, 300});
    roll.perform(RollCommand::of(C::toggleCollapse));
    EXPECT_TRUE(roll.zoom().collapse());
    EXPECT_EQ(roll.menus().toast(), "Collapse: no notes yet, every row shown");
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{120, 0}));
    roll.perform(RollCommand::of(C::toggleCollapse));
    EXPECT_EQ(roll.menus().toast(), "Every row");
    // Pitch 66 in the middle: row 42 of 13 points, less half the view.
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{120, 42 * 13 - 150}));

    ListHost notes(run(3), 16);
    RollController some(notes, defaults, clock, false);
    some.perform(RollCommand::of(C::toggleCollapse));
    EXPECT_EQ(some.menus().toast(), "Collapse: only rows with notes");
}

// One roll goes through the whole sequence, so the order matters: each toggle starts from the
// value the last one left, and each toast replaces the one before.
TEST_F(RollSelectionView, SettingsCommandsToggleAndSay) {
    ListHost host(run(3), 16);
    RollController roll(host, defaults, clock, false);
    roll.perform(RollCommand::of(C::toggleSnap));
    EXPECT_FALSE(roll.snap().snapOn());
    EXPECT_EQ(roll.menus().toast(), "Snap off");
    roll.perform(RollCommand::of(C::toggleRelativeSnap));
    EXPECT_EQ(roll.menus().toast(), "Snap to relative value");
    EXPECT_EQ(defaults.data(RollSnap::relativeSnapKey), "true");
    roll.perform(RollCommand::of(C::toggleKeyRows));
    EXPECT_EQ(defaults.data(RollDisplay::keyRowsKey), "false");

    // Neither a song key nor a chosen scale exists yet, so the command refuses to switch on. The
    // setter below has no such check, which lets the test reach the on state and switch it off by
    // command.
    roll.perform(RollCommand::of(C::toggleSnapToScale));
    EXPECT_EQ(roll.menus().toast(), "Set the song's key (or choose a scale) first");
    EXPECT_FALSE(roll.snap().snapToScale());
    roll.snap().setSnapToScale(true);
    roll.perform(RollCommand::of(C::toggleSnapToScale));
    EXPECT_EQ(roll.menus().toast(), "Snap to Scale off") << "switching off needs no scale";
    // The key is set long after the roll was made and is still found, so it is read from the host
    // when the command runs.
    host.key = "F#m";
    roll.perform(RollCommand::of(C::toggleSnapToScale));
    EXPECT_EQ(roll.menus().toast(), "New notes snap to F# Minor");

    roll.perform(RollCommand::of(C::defineBrushPattern));
    EXPECT_EQ(roll.menus().toast(), "Select notes to make a brush pattern");
    host.setSelection({0, 1, 2});
    // The pattern's span is counted in this grid: three notes cover 2.5 quarters, which is five
    // eighths exactly, so nothing is rounded.
    host.settings = QuantizeSettings{QuantizeGrid{QuantizeGrid::Kind::eighth}};
    roll.perform(RollCommand::of(C::defineBrushPattern));
    EXPECT_EQ(roll.menus().toast(), "Brush pattern: 3 notes");
    ASSERT_TRUE(roll.snap().brushPattern());
    EXPECT_EQ(roll.snap().brushPattern()->span, QuarterNotes(2.5))
        << "2.5 quarters of notes in whole eighths";
    roll.perform(RollCommand::of(C::resetBrushPattern));
    EXPECT_EQ(roll.snap().brushPattern(), std::nullopt);

    // The tool menu opens at the hover point. Calling the command again while it is open closes it
    // and picks the pointer, here replacing the eraser set in between.
    roll.gesture().setHoverPoint(RollPoint{30, 40});
    roll.perform(RollCommand::of(C::toggleToolMenu));
    EXPECT_EQ(roll.menus().toolMenuAt(), (RollPoint{30, 40}));
    roll.setTool(RollTool::eraser);
    roll.perform(RollCommand::of(C::toggleToolMenu));
    EXPECT_EQ(roll.menus().toolMenuAt(), std::nullopt);
    EXPECT_EQ(roll.tool(), RollTool::pointer);
    // Choosing a tool by command also stores it as the left tool, under the key a later roll
    // starts from.
    roll.perform(RollCommand::chooseTool(RollTool::brush));
    EXPECT_EQ(defaults.data(RollController::leftToolKey), "brush");
}

// Only x goes to the start; y stays at the viewport's 220, so the same pitches remain in view.
TEST_F(RollSelectionView, ReturnToStartScrollsToTheStartKeepingTheHeight) {
    ListHost host(run(3), 16);
    host.setCursor(QuarterNotes(6));
    RollController roll(host, defaults, clock, false);
    roll.zoom().setViewport(RollRect{300, 220, 600, 300});
    roll.perform(RollCommand::of(C::returnToStart));
    EXPECT_EQ(host.cursor(), QuarterNotes(0));
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{0, 220}));
}

}  // namespace
}  // namespace cadrillo
