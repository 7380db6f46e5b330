// Pointer gestures on a song's part: what reaches the MIDI file, read back by python3-mido.

#include <gtest/gtest.h>

#include "app/roll/PartRollHost.h"
#include "app/roll/RollController.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers option = Qt::AltModifier;

// The Keys part (C4 at 0, E4 at 1, G4 at 2 for two) in a roll at the default zoom: 36 points
// a quarter, 13 a row, rows 108 down to 21.
class RollGestures : public PartsTest {
  protected:
    // The base fixture has to run first, because the host is built from its parts. The file is
    // read before any gesture, as the base line for later checks: one line for the ticks per
    // quarter and one for each of the three notes.
    void SetUp() override {
        PartsTest::SetUp();
        host = std::make_unique<PartRollHost>(*parts, part(), song());
        roll = std::make_unique<RollController>(*host, *defaults, *clock, false);
        original = midoWritten();
        ASSERT_EQ(original.size(), 4u);
    }
    // Takes things down in the reverse order of SetUp. Left to their destructors, the controller
    // and host would outlive the base fixture's TearDown.
    void TearDown() override {
        roll.reset();
        host.reset();
        PartsTest::TearDown();
    }
    static RollPoint at(double quarter, int pitch) {
        return {quarter * 36, (108 - pitch) * 13 + 6.5};
    }
    // Takes the modifiers of the press and of the drag apart, so a test can change the keys held
    // halfway through. The release is at the last dragged point.
    void gesture(Qt::KeyboardModifiers pressed, RollPoint from, RollPoint to,
                 Qt::KeyboardModifiers dragging) {
        roll->gesture().pointerDown(pressed, from);
        roll->gesture().pointerDragged(dragging, to);
        roll->gesture().pointerUp(to);
    }
    // Names run from oldest to newest, so back() is the latest edit; a missing history reads as an
    // empty list.
    std::vector<std::string> history() const {
        std::vector<std::string> names;
        for (const auto& entry :
             host->history().historyNames().value_or(std::vector<RollHistory::HistoryName>{}))
            names.push_back(entry.name);
        return names;
    }

    std::unique_ptr<PartRollHost> host;
    std::unique_ptr<RollController> roll;
    std::vector<std::string> original;
};

TEST_F(RollGestures, GesturesThatChangeNothingWriteNothing) {
    roll->gesture().pointerDown(none, at(1.5, 64));
    EXPECT_EQ(roll->gesture().helpTag()->text, "E4");
    roll->gesture().pointerUp(at(1.5, 64));
    EXPECT_EQ(host->selection(), NoteSelection{1}) << "a click selects";
    EXPECT_EQ(roll->gesture().helpTag(), std::nullopt);

    host->setSelection({0, 1});
    roll->gesture().pointerDown(shift, at(0.5, 60));
    EXPECT_EQ(host->selection(), NoteSelection{1}) << "Shift-click takes it away";
    // Removing a note from the selection starts no interaction, so a drag after it would have
    // nothing to move.
    EXPECT_EQ(roll->gesture().interaction(), std::nullopt);
    roll->gesture().pointerUp(at(0.5, 60));

    // There and back again, moved and copied.
    for (const auto held : {none, option}) {
        // The drag passes through a real change, two quarters and three rows away, before it
        // returns. Only the difference between press and release may decide whether anything is
        // written.
        roll->gesture().pointerDown(held, at(1.5, 64));
        roll->gesture().pointerDragged(held, at(3.5, 67));
        roll->gesture().pointerDragged(held, at(1.5, 64));
        roll->gesture().pointerUp(at(1.5, 64));
    }
    EXPECT_FALSE(host->history().canUndo());
    EXPECT_EQ(midoWritten(), original);
}

TEST_F(RollGestures, MovesAndCopiesAreWrittenOncePerGesture) {
    // One and a half rows down rounds to two.
    gesture(none, at(1.5, 64), RollPoint{at(2.5, 64).x, at(1.5, 64).y + 19.5}, none);
    EXPECT_EQ(history(), std::vector<std::string>{"Move Note"});
    // Each note line reads pitch, start, length, velocity. At 960 ticks a quarter, E4 moves from
    // 960 to 1920, and two rows down make 64 into 62.
    EXPECT_EQ(midoWritten(), (std::vector<std::string>{"960", "60 0 960 100", "62 1920 960 90",
                                                       "67 1920 1920 80"}));

    host->setSelection({0, 1, 2});
    gesture(option, at(0.5, 60), at(4.5, 60), none);
    EXPECT_EQ(history().back(), "Copy 3 Notes") << "Option at the press";
    // The copies start at quarter 4 or later, so the first three indices still name the originals.
    host->setSelection({0, 1, 2});
    gesture(none, at(0.5, 60), at(8.5, 60), option);
    EXPECT_EQ(history().back(), "Copy 3 Notes") << "Option only during the drag";
    EXPECT_EQ(history().size(), 3u);
    // Three notes became six and then nine, and the line with the ticks makes ten.
    EXPECT_EQ(midoWritten().size(), 10u);
}

TEST_F(RollGestures, AResizeMakesThePencilsNextNote) {
    // Presses 2 points inside the right edge of C4, which ends at x = 36, so the edge is grabbed
    // and not the body. Dragging 36 points adds one quarter, and the length goes from 1 to 2.
    gesture(none, RollPoint{36 - 2, at(0, 60).y}, RollPoint{72 - 2, at(0, 60).y}, none);
    EXPECT_EQ(history(), std::vector<std::string>{"Resize Notes"});
    EXPECT_EQ(host->defaultNote(), PartNote(60, QuarterNotes(0), QuarterNotes(2), 100));
    EXPECT_EQ(midoWritten()[1], "60 0 1920 100");

    roll->setTool(RollTool::pencil);
    roll->gesture().pointerDown(none, at(8, 72));
    roll->gesture().pointerUp(at(8, 72));
    EXPECT_EQ(history().back(), "Add Note");
    // Length 2 and velocity 100 come from the resized note; pitch and start come from the click.
    EXPECT_EQ(host->notes().back(), PartNote(72, QuarterNotes(8), QuarterNotes(2), 100));
}

}  // namespace
}  // namespace cadrillo
