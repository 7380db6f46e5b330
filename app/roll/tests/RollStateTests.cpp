/*
 * Covers the state a RollController holds through its snap, zoom, display, gesture and audition
 * parts: starting values, stored preferences, change signals, and values derived from zoom, meter,
 * key and notes. Tools and display preferences are read once, when the roll is made, so tests
 * store them before calling make(). The side button choices and limitDragging are read at each use
 * instead. The host is consulted live, so a key changed later takes effect on the same roll.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/base/ManualClock.h"
#include "app/base/SideButtonActions.h"
#include "app/roll/RollController.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;

class RollState : public ::testing::Test {
  protected:
    // The roll works on the host, defaults and clock it is given, so these must outlive it. The
    // rolls here are locals of a test and are gone before the fixture's members.
    std::unique_ptr<RollController> make(ListHost& on, bool touch = false) {
        return std::make_unique<RollController>(on, defaults, clock, touch);
    }

    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host;
};

TEST_F(RollState, StartsFromTheTableAndTheStoredPreferences) {
    auto roll = make(host);
    EXPECT_TRUE(roll->editable());
    EXPECT_EQ(roll->tool(), RollTool::pointer);
    EXPECT_EQ(roll->commandTool(), RollTool::pencil);
    EXPECT_TRUE(roll->audition().midiOut());
    EXPECT_EQ(roll->snap().step(), 0.25);
    EXPECT_TRUE(roll->snap().snapOn());
    EXPECT_EQ(roll->snap().snapMode(), RollSnapMode::division);
    EXPECT_EQ(roll->snap().nudgeValue(), RollNudgeValue::division);
    EXPECT_EQ(roll->zoom().quarterWidth(), 36);
    EXPECT_EQ(roll->zoom().rowHeight(), 13);
    EXPECT_TRUE(roll->display().showKeyRows());
    EXPECT_FALSE(roll->snap().relativeSnap());
    // This is the viewport before any view has set one; the signal test below relies on the same
    // value.
    EXPECT_EQ(roll->zoom().viewport(), (RollRect{0, 0, 600, 300}));

    // The same defaults serve both rolls, yet the touch roll gets its own tool. Making a roll
    // therefore does not store its starting tool; otherwise the pointer of the first would show up
    // here.
    auto touch = make(host, true);
    EXPECT_EQ(touch->tool(), RollTool::pencil);
    EXPECT_EQ(touch->zoom().quarterWidth(), 44);
    EXPECT_EQ(touch->zoom().rowHeight(), 18);

    // Stored values win over the built-in ones, and each one here differs from its default so that
    // a value left unread would fail the test.
    defaults.setData(RollController::leftToolKey, "eraser");
    defaults.setData(RollController::commandToolKey, "brush");
    defaults.setData(RollAudition::midiOutKey, "false");
    defaults.setData(RollDisplay::keyRowsKey, "false");
    defaults.setData(RollDisplay::noteLabelsKey, "true");
    auto stored = make(host);
    EXPECT_EQ(stored->tool(), RollTool::eraser);
    EXPECT_EQ(stored->commandTool(), RollTool::brush);
    EXPECT_FALSE(stored->audition().midiOut());
    EXPECT_FALSE(stored->display().showKeyRows());
    EXPECT_TRUE(stored->display().noteLabels());
}

// A value that cannot be read gives the field its own default, not a fixed true or false: "yes"
// leaves midiOut true but colorByVelocity false. Tool names must match in case, so "Pointer" is
// not a tool.
TEST_F(RollState, MalformedPreferencesTakeTheirDefaults) {
    defaults.setData(RollController::leftToolKey, "Pointer");
    defaults.setData(RollController::commandToolKey, "");
    defaults.setData(RollAudition::midiOutKey, "yes");
    defaults.setData(RollDisplay::keyRowsKey, "1");
    defaults.setData(RollDisplay::colorByVelocityKey, "yes");
    auto roll = make(host, true);
    EXPECT_EQ(roll->tool(), RollTool::pencil);  // the touch default, not the pointer
    EXPECT_EQ(roll->commandTool(), RollTool::pencil);
    EXPECT_TRUE(roll->audition().midiOut());
    EXPECT_TRUE(roll->display().showKeyRows());
    EXPECT_FALSE(roll->display().colorByVelocity());
}

TEST_F(RollState, AnEqualPreferenceIsWrittenAgainButNotAnnounced) {
    auto roll = make(host);
    QSignalSpy tools(roll.get(), &RollController::toolsChanged);
    // The tool is already the pointer, so a stored value can only come back if setTool writes even
    // when nothing changes. The signal follows the value held in memory, which stays equal.
    defaults.remove(RollController::leftToolKey);
    roll->setTool(RollTool::pointer);
    EXPECT_EQ(defaults.data(RollController::leftToolKey), "pointer");
    EXPECT_EQ(tools.count(), 0);

    // The roll was made before this was stored and still holds true. Setting true therefore
    // repairs the stored text without a signal.
    defaults.setData(RollDisplay::keyRowsKey, "garbage");
    QSignalSpy display(roll.get(), &RollController::displayChanged);
    roll->display().setShowKeyRows(true);
    EXPECT_EQ(defaults.data(RollDisplay::keyRowsKey), "true");
    EXPECT_EQ(display.count(), 0);
    roll->display().setShowKeyRows(false);
    EXPECT_EQ(display.count(), 1);

    // Read once: a value stored later does not reach a roll already made.
    defaults.setData(RollDisplay::noteLabelsKey, "true");
    EXPECT_FALSE(roll->display().noteLabels());
}

TEST_F(RollState, OnlyTheUncomparableFieldsAnnounceEqualAssignments) {
    auto roll = make(host);
    QSignalSpy zoom(roll.get(), &RollController::zoomChanged);
    QSignalSpy pointer(roll.get(), &RollController::pointerChanged);
    QSignalSpy gesture(roll.get(), &RollController::gestureChanged);
    QSignalSpy scroll(roll.get(), &RollController::scrollChanged);
    roll->zoom().setQuarterWidth(36);
    roll->zoom().setViewport(RollRect{0, 0, 600, 300});
    roll->gesture().setHoverPoint(std::nullopt);
    roll->gesture().setPreview(std::nullopt);
    // Counts cannot be negative, so a sum of zero means that none of the four signals was sent.
    EXPECT_EQ(zoom.count() + pointer.count() + gesture.count() + scroll.count(), 0);
    // These three setters signal even when nullopt replaces nullopt, so a caller that sets them
    // repeatedly causes a signal each time.
    roll->zoom().setZoomBeforeFit(std::nullopt);
    roll->gesture().setHelpTag(std::nullopt);
    roll->gesture().setInteraction(std::nullopt);
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(pointer.count(), 1);
    EXPECT_EQ(gesture.count(), 1);
}

TEST_F(RollState, SnapStepFollowsModeZoomAndMeter) {
    struct Case {
        TimeSignature meter;
        RollSnapMode mode;
        double quarterWidth;
        double step;
        double expected;
    };
    const TimeSignature fourFour{4, 4}, oneFour{1, 4}, sixEight{6, 8};
    const Case cases[] = {
        {fourFour, RollSnapMode::smart, 36, 0.25, 0.5},
        {fourFour, RollSnapMode::smart, 60, 0.25, 0.25},
        {fourFour, RollSnapMode::smart, 12, 0.25, 1},
        {fourFour, RollSnapMode::smart, 6, 0.25, 4},
        {oneFour, RollSnapMode::smart, 6, 0.25, 1},
        {sixEight, RollSnapMode::bar, 36, 0.25, 3},
        {sixEight, RollSnapMode::beat, 36, 0.25, 0.5},
        {fourFour, RollSnapMode::division, 36, 0, 0},
        {fourFour, RollSnapMode::division, 36, 0.125, 0.125},
        {fourFour, RollSnapMode::ticks, 36, 0.25, 1.0 / 960},
    };
    for (const Case& c : cases) {
        ListHost h({}, 16, c.meter);
        auto roll = make(h);
        roll->snap().setSnapMode(c.mode);
        roll->zoom().setQuarterWidth(c.quarterWidth);
        roll->snap().setStep(c.step);
        EXPECT_DOUBLE_EQ(roll->snap().snapStep(), c.expected)
            << enumName(c.mode) << " at " << c.quarterWidth << " in " << c.meter.beats << "/"
            << c.meter.unit;
        // Switching snap off gives a step of 0 in each mode. The next case's roll shares the same
        // defaults and expects a step without turning snap on, so this switch must not be stored
        // in them.
        roll->snap().setSnapOn(false);
        EXPECT_EQ(roll->snap().snapStep(), 0);
    }
}

TEST_F(RollState, TheDivisionNudgeNeverFallsToZero) {
    ListHost h({}, 12, TimeSignature{6, 8});
    auto roll = make(h);
    // A step of 0 means free placement when snapping, but a nudge by 0 would move nothing, so the
    // division nudge falls back to 0.25. The bar and tick nudges do not depend on the step.
    roll->snap().setStep(0);
    EXPECT_EQ(roll->snap().snapStep(), 0);
    EXPECT_EQ(roll->snap().nudgeAmount(), 0.25);
    roll->snap().setNudgeValue(RollNudgeValue::bar);
    EXPECT_EQ(roll->snap().nudgeAmount(), 3);
    roll->snap().setNudgeValue(RollNudgeValue::tick);
    EXPECT_DOUBLE_EQ(roll->snap().nudgeAmount(), 1.0 / 960);
}

// A meter of 0 beats is read as 1 beat per bar, so the grid never works with a bar of no beats.
TEST_F(RollState, AMeterWithoutBeatsCountsOneBeatPerBar) {
    ListHost h({}, 4, TimeSignature{0, 4});
    EXPECT_EQ(make(h)->snap().gridPosition().beatsPerBar, 1);
}

TEST_F(RollState, RowsReachTheNotesBeyondTheKeyboard) {
    struct Case {
        std::vector<int> pitches;
        int lowest, highest;
    };
    // Pitches 21 to 108 are the 88 keys of a piano and are shown at the least. Notes at 30 and 100
    // lie inside and change nothing; notes at 10 and 120 push both ends out.
    const Case cases[] = {{{30, 100}, 21, 108}, {{10, 120}, 10, 120}, {{}, 21, 108}};
    for (const Case& c : cases) {
        std::vector<PartNote> notes;
        for (const int p : c.pitches)
            notes.emplace_back(static_cast<std::uint8_t>(p), QuarterNotes(0), QuarterNotes(1), 100);
        ListHost h(notes, 8);
        auto roll = make(h);
        const RollMetrics m = roll->zoom().metrics();
        EXPECT_EQ(m.lowest, c.lowest);
        EXPECT_EQ(m.highest, c.highest);
        EXPECT_EQ(m.lengthQuarters, 8);
        EXPECT_FALSE(m.collapsed);
        // Collapsed, there is one row for each pitch in use, here two. With no notes the 88 rows
        // stay, so the roll is never left without rows.
        roll->zoom().setCollapse(true);
        EXPECT_EQ(roll->zoom().metrics().rowCount(),
                  c.pitches.empty() ? 88 : static_cast<int>(c.pitches.size()));
    }
}

// In C major 61 lies between 60 and 62, equally near, and goes up to 62. Pitches 60 and 127 are C
// and G, already in the scale, and stay.
TEST_F(RollState, ScaleSnapTriesUpwardFirst) {
    host.key = "C";
    auto roll = make(host);
    EXPECT_EQ(roll->snap().scalePitch(61), 61);  // snap to scale is off
    roll->snap().setSnapToScale(true);
    EXPECT_EQ(roll->snap().scalePitch(61), 62);
    EXPECT_EQ(roll->snap().scalePitch(60), 60);
    EXPECT_EQ(roll->snap().scalePitch(127), 127);
    host.key = "Am";
    EXPECT_EQ(roll->snap().songKey(), (Scale{PitchClass(9), Scale::Kind::naturalMinor}));
    // An unreadable key counts as no key, so the pitch passes through unchanged although snap to
    // scale is still on.
    host.key = "not a key";
    EXPECT_EQ(roll->snap().songKey(), std::nullopt);
    EXPECT_EQ(roll->snap().scalePitch(61), 61);
    // The chosen scale works without a song key. C is not in D major, so 60 moves up to C sharp,
    // 61.
    roll->snap().setChosenScale(Scale{PitchClass(2), Scale::Kind::major});  // D major
    EXPECT_EQ(roll->snap().scalePitch(60), 61);
}

TEST_F(RollState, StepGridAndBrushFollowTheDivision) {
    auto roll = make(host);
    roll->snap().setStep(0.5);
    EXPECT_EQ(roll->snap().stepGrid().label(), "1/8");
    // No grid is 0.3 quarters long, and the label falls back to 1/16. That is not the nearest
    // grid: 0.3 is closer to the triplet's 1/3 than to 0.25.
    roll->snap().setStep(0.3);
    EXPECT_EQ(roll->snap().stepGrid().label(), "1/16");
    roll->snap().setStep(1.0 / 3);
    EXPECT_EQ(roll->snap().stepGrid().label(), "1/12");
    // With no pattern defined, the brush paints a single note as long as the step.
    EXPECT_EQ(roll->snap().effectiveBrushPattern(),
              BrushPattern::single(QuarterNotes(1.0 / 3), 80));
}

TEST_F(RollState, HoverReadoutNamesTheRowAndPosition) {
    ListHost h({}, 8);
    auto roll = make(h);
    EXPECT_EQ(roll->gesture().hoverReadout(), "");
    // 45 points are 1.25 quarters: bar 1, beat 2, second sixteenth, first tick, each counted from
    // 1. The y lies 2 points into the row of pitch 60, which is 48 rows below 108.
    roll->gesture().setHoverPoint(RollPoint{36 * 1.25, 13.0 * (108 - 60) + 2});
    EXPECT_EQ(roll->gesture().hoverReadout(), "C4  1 2 2 1");
    // 100 quarters is far past the part's 8, so the position is held to the end, the start of bar
    // 3. The top row is pitch 108, C8.
    roll->gesture().setHoverPoint(RollPoint{36 * 100, 0});
    EXPECT_EQ(roll->gesture().hoverReadout(), "C8  3 1 1 1");
}

TEST_F(RollState, SideButtonChoicesAreReadAtEachUse) {
    EXPECT_EQ(SideButtons::backButtonClick(defaults), SideButtonClick::undo);
    EXPECT_EQ(SideButtons::forwardButtonClick(defaults), SideButtonClick::redo);
    EXPECT_EQ(SideButtons::backButtonWheel(defaults), SideButtonWheel::zoomTime);
    EXPECT_EQ(SideButtons::forwardButtonWheel(defaults), SideButtonWheel::zoomPitch);
    defaults.setData(SideButtons::backClickKey, "Undo");
    defaults.setData(SideButtons::forwardClickKey, "nothing");
    defaults.setData(SideButtons::backWheelKey, "");
    defaults.setData(SideButtons::forwardWheelKey, "nothing");
    EXPECT_EQ(SideButtons::backButtonClick(defaults), SideButtonClick::undo);
    EXPECT_EQ(SideButtons::forwardButtonClick(defaults), SideButtonClick::nothing);
    EXPECT_EQ(SideButtons::backButtonWheel(defaults), SideButtonWheel::zoomTime);
    EXPECT_EQ(SideButtons::forwardButtonWheel(defaults), SideButtonWheel::nothing);

    // Unlike the display preferences, this one is looked up at each call, so a roll already made
    // follows the change.
    auto roll = make(host);
    EXPECT_FALSE(roll->limitDragging());
    defaults.setData(RollController::limitDraggingKey, "true");
    EXPECT_TRUE(roll->limitDragging());
}

// Stored tool preferences are read by these same lower-case names. The pointer has no letter, so
// code that looks up a key must handle nullopt.
TEST_F(RollState, ToolsHaveTheirLettersAndOnlyLowerCaseNames) {
    EXPECT_EQ(RollTools::named("pencil"), RollTool::pencil);
    EXPECT_EQ(RollTools::named("Pointer"), std::nullopt);
    EXPECT_EQ(RollTools::facts(RollTool::scissors).key, 'i');
    EXPECT_EQ(RollTools::facts(RollTool::zoom).key, 'y');
    EXPECT_EQ(RollTools::facts(RollTool::pointer).key, std::nullopt);
}

}  // namespace
}  // namespace cadrillo
