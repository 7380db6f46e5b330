/*
 * Plays presses, drags and releases into a RollController over a ListHost and checks the tool, the
 * grid, the selection, the preview and the commits that come of them. A press starts an
 * interaction, a drag updates a preview or the selection, and the release commits the preview
 * under a name. Positions are points in the roll's content, computed from the default zoom, so a
 * change to those defaults moves every hit in these tests. Modifiers are passed with each press
 * and drag, and one may differ from the other.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers option = Qt::AltModifier;
// Qt on macOS reports the Control key as Meta and the Command key as Control, hence the crossed
// names here and below.
constexpr Qt::KeyboardModifiers control = Qt::MetaModifier;
constexpr Qt::KeyboardModifiers command = Qt::ControlModifier;

// A roll at the default zoom (36 points a quarter, 13 a row, rows 108 down to 21).
class RollPointer : public ::testing::Test {
  protected:
    // The default notes follow one another without gaps from 0 to 4, at pitches 60, 64 and 67, so
    // tests can refer to them by index.
    explicit RollPointer(
        std::vector<PartNote> notes = {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                                       PartNote(64, QuarterNotes(1), QuarterNotes(1), 90),
                                       PartNote(67, QuarterNotes(2), QuarterNotes(2), 80)},
        double length = 16)
        : host(std::move(notes), length) {
        roll = std::make_unique<RollController>(host, defaults, clock, false);
    }

    // The middle of the row of the pitch, at the quarter note.
    static RollPoint at(double quarter, int pitch) {
        // Pitch 60 gives (108 - 60) * 13 + 6.5 = 630.5, half a row below its top edge.
        return {quarter * 36, (108 - pitch) * 13 + 6.5};
    }
    // The modifiers held at the press and at the drag.
    void gesture(Qt::KeyboardModifiers modifiers, RollPoint from, RollPoint to,
                 std::optional<Qt::KeyboardModifiers> dragging = std::nullopt) {
        roll->gesture().pointerDown(modifiers, from);
        roll->gesture().pointerDragged(dragging.value_or(modifiers), to);
        roll->gesture().pointerUp(to);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& commit : host.commits)
            out.push_back(commit.name);
        return out;
    }

    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host;
    // Declared last, so it is destroyed before the host, defaults and clock it was given.
    std::unique_ptr<RollController> roll;
};

TEST_F(RollPointer, ModifiersChooseTheToolShiftNever) {
    // Two different tools, so that each case shows which of them was picked.
    roll->setTool(RollTool::eraser);
    roll->setCommandTool(RollTool::brush);
    const struct {
        Qt::KeyboardModifiers held;
        RollTool tool;
    } cases[] = {
        {none, RollTool::eraser},
        {shift, RollTool::eraser},
        {option, RollTool::eraser},
        {command, RollTool::brush},
        {command | shift | option, RollTool::brush},
        {control, RollTool::eraser},
        {control | shift, RollTool::eraser},
        {control | option, RollTool::zoom},
        {control | option | command, RollTool::zoom},
        {control | command, RollTool::velocity},
    };
    // Control with Option gives zoom even when Command is held too; Control with Command gives
    // velocity. Control alone changes nothing, and neither does Shift or Option on its own.
    for (const auto& c : cases)
        EXPECT_EQ(roll->gesture().toolInEffect(c.held), c.tool) << c.held.toInt();
}

TEST_F(RollPointer, ControlRefinesTheDragGrid) {
    // Control quarters the step, 0.25 to 0.0625, but not below 1/64: a quarter of 1/32 would be
    // 1/128. With snap off it gives 1/64, and without it 0, which means no grid. Control with
    // Shift goes down to one tick, 1/960.
    const struct {
        double step;
        bool snap;
        Qt::KeyboardModifiers held;
        double grid;
    } cases[] = {
        {0.25, true, none, 0.25},
        {0.25, true, shift | option | command, 0.25},
        {0.25, true, control, 0.0625},
        {1.0 / 32, true, control, 1.0 / 64},  // a quarter of it is below the floor
        {0.25, false, control, 1.0 / 64},
        {0.25, false, none, 0},
        {0.25, true, control | shift, 1.0 / 960},
    };
    for (const auto& c : cases) {
        roll->snap().setStep(c.step);
        roll->snap().setSnapOn(c.snap);
        EXPECT_DOUBLE_EQ(roll->snap().dragGrid(c.held), c.grid) << c.step << " " << c.held.toInt();
    }
    // The one free drag outranks the modifiers, so even Control gives no grid.
    roll->snap().setFineNextDrag(true);
    EXPECT_EQ(roll->snap().dragGrid(control), 0);
}

TEST_F(RollPointer, TheFineDragCommandFreesOneDragEvenACancelledOne) {
    roll->perform(RollCommand::of(RollCommand::Case::fineNextDrag));
    ASSERT_TRUE(roll->snap().fineNextDrag());
    roll->gesture().pointerDown(none, at(0.5, 60));
    roll->gesture().pointerDragged(none, at(0.8, 60));
    roll->gesture().cancelInteraction();
    // The cancelled drag has used up the free one, so the command is given again below.
    EXPECT_FALSE(roll->snap().fineNextDrag());
    EXPECT_TRUE(host.commits.empty());

    roll->perform(RollCommand::of(RollCommand::Case::fineNextDrag));
    gesture(none, at(0.5, 60), at(0.8, 60));
    ASSERT_EQ(host.commits.size(), 1u);
    EXPECT_NEAR(host.notes()[0].start.value(), 0.3, 1.0 / 960) << "free of the grid";
    // The note now starts at 0.3. A drag of 0.3 would put it at 0.6, and the nearest line of the
    // 0.25 grid is 0.5, so the start itself snaps, not the distance.
    gesture(none, at(0.8, 60), at(1.1, 60));
    EXPECT_EQ(host.notes()[0].start.value(), 0.5) << "the next drag snaps again";
}

TEST_F(RollPointer, LimitDraggingFollowsTheLargerDistanceAndShiftFreesIt) {
    const RollPoint diagonal{at(0.5, 60).x + 72, at(0.5, 60).y - 26};  // 2 quarters, 2 rows up
    // Written after the roll was built and still obeyed, so the setting takes effect on an
    // existing roll.
    defaults.setData(RollController::limitDraggingKey, "true");
    host.setNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)});
    // 72 points across against 26 up: time wins and the pitch stays at 60.
    gesture(none, at(0.5, 60), diagonal);
    EXPECT_EQ(host.notes()[0], PartNote(60, QuarterNotes(2), QuarterNotes(1), 100));

    host.setNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)});
    // Shift is held for the drag only, because a press with it changes the selection instead.
    gesture(none, at(0.5, 60), diagonal, shift);
    EXPECT_EQ(host.notes()[0], PartNote(62, QuarterNotes(2), QuarterNotes(1), 100));

    defaults.setData(RollController::limitDraggingKey, "false");
    host.setNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)});
    gesture(none, at(0.5, 60), diagonal, shift);
    EXPECT_EQ(host.notes()[0], PartNote(60, QuarterNotes(2), QuarterNotes(1), 100))
        << "off: Shift limits";
}

TEST_F(RollPointer, ShiftClickOnASelectedNoteOnlyRemovesIt) {
    host.setSelection({0, 1});
    roll->gesture().pointerDown(shift, at(1.5, 64));
    // The press itself takes the note out of the selection and starts no interaction, so the drag
    // that follows has nothing to move.
    EXPECT_EQ(host.selection(), NoteSelection{0});
    EXPECT_EQ(roll->gesture().interaction(), std::nullopt);
    roll->gesture().pointerDragged(shift, at(3, 64));
    roll->gesture().pointerUp(at(3, 64));
    EXPECT_TRUE(host.commits.empty());
    EXPECT_EQ(host.notes()[1].start.value(), 1);
}

TEST_F(RollPointer, ADragReadsOutPositionPitchAndItsChange) {
    roll->gesture().pointerDown(none, at(1.5, 64));
    EXPECT_EQ(roll->gesture().helpTag()->text, "E4");
    // One quarter to the right and 26 points, two rows, up: the start goes from 1 to 2 and the
    // pitch from 64 to 66.
    roll->gesture().pointerDragged(none, RollPoint{at(2.5, 64).x, at(1.5, 64).y - 26});
    EXPECT_EQ(roll->gesture().helpTag()->text,
              roll->snap().gridPosition().label(QuarterNotes(2)) + "   F#4  +2");
    EXPECT_EQ(roll->gesture().ghosts(),
              std::vector<PartNote>{PartNote(64, QuarterNotes(1), QuarterNotes(1), 90)});
    // The press sounds 64 and the change of row 66.
    EXPECT_EQ(host.previews, (std::vector<std::uint8_t>{64, 66}));
    roll->gesture().pointerDragged(none, RollPoint{at(2.6, 64).x, at(1.5, 64).y - 26});
    EXPECT_EQ(host.previews.size(), 2u) << "sounded once per pitch change";
    roll->gesture().pointerUp(at(2.6, 66));
    EXPECT_EQ(names(), std::vector<std::string>{"Move Note"});
    EXPECT_EQ(roll->gesture().helpTag(), std::nullopt);
    EXPECT_TRUE(roll->gesture().ghosts().empty());
}

TEST_F(RollPointer, ATimeHandleStretchesFromTheOtherEnd) {
    roll->snap().setTimeHandles(true);
    host.setSelection({0, 1, 2});  // 0 ..< 4
    // Height 500 falls in the row of pitch 70, which has no note, so the press can only take the
    // handle at the start of the selection.
    roll->gesture().pointerDown(none, RollPoint{3, 500});
    ASSERT_TRUE(roll->gesture().interaction());
    const auto& stretch = std::get<RollInteraction::Stretch>(*roll->gesture().interaction());
    EXPECT_EQ(stretch.anchor, 4);
    EXPECT_EQ(stretch.edge, 0);
    // 72 points are quarter 2, half way to the anchor at 4, so the span shrinks from 4 quarters to
    // 2.
    roll->gesture().pointerDragged(none, RollPoint{72, 500});
    EXPECT_EQ(roll->gesture().helpTag()->text, "Stretch 50%");
    roll->gesture().pointerDragged(none, RollPoint{2, 500});
    EXPECT_EQ(roll->gesture().helpTag()->text, "Stretch 100%");
    // Past the anchor the factor turns negative: (6 - 4) / (0 - 4) = -50%.
    roll->gesture().pointerDragged(none, RollPoint{6 * 36, 500});
    EXPECT_EQ(roll->gesture().helpTag()->text, "Stretch -50%");
    roll->gesture().pointerDragged(none, RollPoint{72, 500});
    roll->gesture().pointerUp(RollPoint{72, 500});
    EXPECT_EQ(names(), std::vector<std::string>{"Time Stretch"});
    // Halved about 4, the start goes to 4 - 4 * 0.5 = 2 and the length from 1 to 0.5.
    EXPECT_EQ(host.notes()[0], PartNote(60, QuarterNotes(2), QuarterNotes(0.5), 100));

    // The end handle anchors the start.
    roll->gesture().pointerDown(none, RollPoint{4 * 36 - 5, 500});
    // After the stretch the selection runs from 2 to 4, so its start is now 2.
    EXPECT_EQ(std::get<RollInteraction::Stretch>(*roll->gesture().interaction()).anchor, 2);
    roll->gesture().cancelInteraction();

    auto touch = std::make_unique<RollController>(host, defaults, clock, true);
    touch->snap().setTimeHandles(true);
    EXPECT_EQ(touch->gesture().timeHandleSpan(), std::nullopt) << "no handles under a finger";
}

TEST_F(RollPointer, TheSelectionBoxSelectsLiveAndShiftAdds) {
    host.setSelection({2});
    roll->gesture().pointerDown(none, at(0.3, 65));
    EXPECT_TRUE(host.selection().empty()) << "cleared at the press";
    EXPECT_EQ(host.cursor(), QuarterNotes(0.25));
    roll->gesture().pointerDragged(none, at(1.5, 59));
    EXPECT_EQ(host.selection(), (NoteSelection{0, 1}));
    // The box is measured anew on each drag: pulled back to 0.9 it no longer reaches the note that
    // starts at 1.
    roll->gesture().pointerDragged(none, at(0.9, 59));
    EXPECT_EQ(host.selection(), NoteSelection{0});
    roll->gesture().pointerUp(at(0.9, 59));
    EXPECT_EQ(roll->gesture().marquee(), std::nullopt);
    EXPECT_EQ(host.selection(), NoteSelection{0});

    host.setSelection({2});
    // The small box touches only the first note; with Shift it joins the note already selected
    // instead of replacing it.
    gesture(shift, at(0.2, 61), at(0.3, 59));
    EXPECT_EQ(host.selection(), (NoteSelection{0, 2}));
    EXPECT_TRUE(host.commits.empty());
}

TEST_F(RollPointer, ATapOnEmptyGridClearsUnderAFingerEvenWithShift) {
    host.setSelection({1});
    roll->gesture().pointerDown(shift, at(8, 80));
    roll->gesture().pointerUp(at(8, 80));
    EXPECT_EQ(host.selection(), NoteSelection{1});

    auto touch = std::make_unique<RollController>(host, defaults, clock, true);
    touch->setTool(RollTool::finger);
    touch->gesture().pointerDown(shift, at(8, 80));
    // Two points of movement still count as a tap.
    touch->gesture().pointerUp(RollPoint{at(8, 80).x + 2, at(8, 80).y});
    EXPECT_TRUE(host.selection().empty());
}

TEST_F(RollPointer, AReleaseWithoutGestureCommitsALeftPreviewAsEdit) {
    // Set without any press, so the release finds a preview but no interaction to name the commit.
    roll->gesture().setPreview(
        NoteEdit{{PartNote(72, QuarterNotes(0), QuarterNotes(1), 100)}, {0}, 0});
    roll->gesture().pointerUp(RollPoint{});
    EXPECT_EQ(names(), std::vector<std::string>{"Edit"});
    EXPECT_EQ(roll->gesture().preview(), std::nullopt);

    roll->setEditable(false);
    roll->gesture().setPreview(
        NoteEdit{{PartNote(73, QuarterNotes(0), QuarterNotes(1), 100)}, {0}, 0});
    roll->gesture().pointerUp(RollPoint{});
    EXPECT_EQ(host.commits.size(), 1u) << "not editable: dropped";
    // On the note committed above, so it is the read-only state, not an empty spot, that keeps a
    // gesture from starting.
    roll->gesture().pointerDown(none, at(0.5, 72));
    EXPECT_EQ(roll->gesture().interaction(), std::nullopt);
}

TEST_F(RollPointer, APressCancelsTheRunningGestureAndClosesMenus) {
    roll->menus().setToolMenuAt(RollPoint{1, 1});
    roll->menus().setShortcutMenuAt(RollPoint{1, 1});
    roll->gesture().pointerDown(none, at(0.5, 60));
    roll->gesture().pointerDragged(none, at(3.5, 60));
    // A second press without a release in between: the first drag's preview is dropped, not
    // committed.
    roll->gesture().pointerDown(none, at(1.5, 64));
    EXPECT_EQ(roll->gesture().preview(), std::nullopt);
    EXPECT_EQ(roll->menus().toolMenuAt(), std::nullopt);
    EXPECT_EQ(roll->menus().shortcutMenuAt(), std::nullopt);
    // Released without a drag, so the second press commits nothing either.
    roll->gesture().pointerUp(at(1.5, 64));
    EXPECT_TRUE(host.commits.empty());
}

}  // namespace
}  // namespace cadrillo
