/*
 * Drives the roll's tools with scripted pointer presses, drags and releases, then checks the
 * notes, the selection and the named commits that result. Each RollTools case calls use() before
 * its first gesture, which builds a new in-memory host and a controller over it, so commits and
 * selection start afresh. Points mostly come from at(), which turns a quarter and a pitch into
 * view coordinates. The host stands at the far end of the path: edits, previews and key messages
 * arrive there, and the checks read them back. The last case calls the matching of added notes
 * directly, without a controller.
 */
#include <gtest/gtest.h>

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

// A roll at the default zoom (36 points a quarter, 13 a row, rows 108 down to 21) with a
// tool chosen.
class RollTools : public ::testing::Test {
  protected:
    // A second call within a test starts a new scenario: commits, previews and selection read
    // afterwards belong to the new host alone, while the defaults and the clock carry over.
    void use(RollTool tool, std::vector<PartNote> notes, double length = 16) {
        host = std::make_unique<ListHost>(std::move(notes), length);
        roll = std::make_unique<RollController>(*host, defaults, clock, false);
        roll->setTool(tool);
    }
    // Aims at the middle of a row, half of 13 being 6.5. Pitch 60 lies 48 rows below 108, so y is
    // 48 * 13 + 6.5 = 630.5, and quarter 2 gives x = 72. The result fits only while the zoom is
    // the default one.
    static RollPoint at(double quarter, int pitch) {
        return {quarter * 36, (108 - pitch) * 13 + 6.5};
    }
    // Comparing this whole list with a single name checks both what the edit was called and that
    // the gesture committed just once.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& commit : host->commits)
            out.push_back(commit.name);
        return out;
    }

    MemoryDefaults defaults;
    ManualClock clock;
    std::unique_ptr<ListHost> host;
    // Declared after the host, clock and defaults it was given, so it is destroyed before them.
    std::unique_ptr<RollController> roll;
};

TEST_F(RollTools, APencilClickAddsTheDefaultNoteOnTheGrid) {
    use(RollTool::pencil, {}, 8);
    // The template's pitch and start differ from the press, so the result shows that only its
    // length and velocity are used.
    host->pencil = PartNote(60, QuarterNotes(0), QuarterNotes(1), 90);
    // 3.7 falls in the cell from 3.5 to 3.75 and the note starts where the cell does; rounding to
    // the nearest step would have given 3.75.
    roll->gesture().pointerDown(none, at(3.7, 62));
    EXPECT_EQ(host->previews, std::vector<std::uint8_t>{62});
    roll->gesture().pointerUp(at(3.7, 62));
    EXPECT_EQ(names(), std::vector<std::string>{"Add Note"});
    EXPECT_EQ(host->notes(),
              std::vector<PartNote>{PartNote(62, QuarterNotes(3.5), QuarterNotes(1), 90)});
    EXPECT_EQ(host->selection(), NoteSelection{0});
    EXPECT_EQ(host->pencil, PartNote(62, QuarterNotes(3.5), QuarterNotes(1), 90))
        << "the drawn note is the next template";
}

TEST_F(RollTools, APencilDragSetsTheEndNeverBeforeOneStep) {
    use(RollTool::pencil, {});
    host->pencil = PartNote(60, QuarterNotes(0), QuarterNotes(1), 90);
    roll->gesture().pointerDown(none, at(2, 60));
    roll->gesture().pointerDragged(none, at(3.6, 60));
    EXPECT_EQ(roll->gesture().helpTag()->text.substr(0, 8), "Length  ");
    // Goes back past the note's start at 2. The length is then held at one step, 0.25, rather than
    // turning negative or keeping the longer value of the drag before.
    roll->gesture().pointerDragged(none, at(0.5, 60));
    roll->gesture().pointerUp(at(0.5, 60));
    EXPECT_EQ(host->notes(),
              std::vector<PartNote>{PartNote(60, QuarterNotes(2), QuarterNotes(0.25), 90)});
    EXPECT_EQ(host->pencil.length.value(), 0.25);
}

TEST_F(RollTools, APencilWithShiftPaintsACellAtATime) {
    use(RollTool::pencil, {PartNote(60, QuarterNotes(3), QuarterNotes(1), 100)});
    host->pencil = PartNote(60, QuarterNotes(0), QuarterNotes(0.25), 80);
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // The press paints the cell at 2; the drags reach the cells at 1.75, 1.75 again, 1.5, 1.25 and
    // 1. The repeated cell adds nothing, so six points give five notes.
    roll->gesture().pointerDown(shift, at(2.1, 64));
    // Leftward, so every new note takes a place before the last.
    for (const double q : {1.9, 1.8, 1.6, 1.3, 1.1})
        roll->gesture().pointerDragged(shift, at(q, 64));
    roll->gesture().pointerUp(at(1.1, 64));
    EXPECT_EQ(names(), std::vector<std::string>{"Add Notes"});
    ASSERT_EQ(host->notes().size(), 6u);
    // Index 5 is the note that was there before, at quarter 3. Each painted note goes in ahead of
    // it and of those painted earlier, so the selected indices must be those of the final list,
    // not of the moment each note was added.
    EXPECT_EQ(host->selection(), (NoteSelection{0, 1, 2, 3, 4})) << "all five painted notes";
    EXPECT_EQ(host->notes()[0], PartNote(64, QuarterNotes(1), QuarterNotes(0.25), 80));
    EXPECT_EQ(host->notes()[4], PartNote(64, QuarterNotes(2), QuarterNotes(0.25), 80));
}

TEST_F(RollTools, TheEraserTakesTheSelectionOrWhatItPasses) {
    const std::vector<PartNote> notes = {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                                         PartNote(62, QuarterNotes(1), QuarterNotes(1), 100),
                                         PartNote(64, QuarterNotes(2), QuarterNotes(1), 100),
                                         PartNote(65, QuarterNotes(3), QuarterNotes(1), 100)};
    use(RollTool::eraser, notes);
    host->setSelection({0, 1, 2});
    // The pointer touches only the second note, but that note is selected, so the whole selection
    // goes with it.
    roll->gesture().pointerDown(none, at(1.5, 62));
    roll->gesture().pointerUp(at(1.5, 62));
    EXPECT_EQ(names(), std::vector<std::string>{"Delete Notes"});
    EXPECT_EQ(host->notes(), std::vector<PartNote>{notes[3]});

    use(RollTool::eraser, notes);
    roll->gesture().pointerDown(none, at(0.5, 60));
    // The straight line between these two points crosses the middle of notes[1], at 1.5 and pitch
    // 62, yet that note survives: the eraser takes what lies under the reported points, not what
    // lies between them.
    roll->gesture().pointerDragged(none, at(2.5, 64));
    roll->gesture().pointerDragged(none, at(5, 80));
    roll->gesture().pointerUp(at(5, 80));
    EXPECT_EQ(host->notes(), (std::vector<PartNote>{notes[1], notes[3]}));

    use(RollTool::eraser, notes);
    // Nothing lies under this point, and an erase that finds nothing must not leave an empty
    // commit.
    roll->gesture().pointerDown(none, at(8, 80));
    roll->gesture().pointerUp(at(8, 80));
    EXPECT_TRUE(host->commits.empty());
}

TEST_F(RollTools, OneClickToolsCommitAtThePress) {
    const std::vector<PartNote> notes = {PartNote(60, QuarterNotes(0), QuarterNotes(2), 100),
                                         PartNote(60, QuarterNotes(2), QuarterNotes(2), 100),
                                         PartNote(64, QuarterNotes(0), QuarterNotes(2), 100)};
    use(RollTool::scissors, notes);
    roll->gesture().pointerDown(none, at(1.1, 64));
    roll->gesture().pointerUp(at(1.1, 64));
    EXPECT_EQ(names(), std::vector<std::string>{"Split Notes"});
    EXPECT_EQ(host->notes().size(), 4u) << "only the unselected note pressed";

    use(RollTool::join, notes);
    roll->gesture().pointerDown(none, at(0.5, 60));
    EXPECT_TRUE(host->commits.empty()) << "not selected";
    host->setSelection({0, 1});
    // No release comes before the check, so the commit has to come from the press. The two notes
    // on 60 meet at quarter 2 and become one, leaving two of the three.
    roll->gesture().pointerDown(none, at(0.5, 60));
    EXPECT_EQ(names(), std::vector<std::string>{"Join Notes"});
    EXPECT_EQ(host->notes().size(), 2u);

    auto muted = notes;
    muted[0].muted = true;
    use(RollTool::mute, muted);
    // Only the pressed note is muted, and it is outside the selection. Its state decides that the
    // click unmutes; going by the selection would have muted notes 1 and 2, which the loop below
    // would catch.
    host->setSelection({1, 2});
    roll->gesture().pointerDown(none, at(0.5, 60));
    EXPECT_EQ(names(), std::vector<std::string>{"Unmute Notes"});
    for (const PartNote& note : host->notes())
        EXPECT_FALSE(note.muted);
}

TEST_F(RollTools, SoloHoldsTheChordUnderThePointer) {
    use(RollTool::solo, {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                         PartNote(64, QuarterNotes(0), QuarterNotes(2), 100),
                         PartNote(67, QuarterNotes(0), QuarterNotes(2), 100),
                         PartNote(72, QuarterNotes(0), QuarterNotes(2), 100)});
    host->notes();
    auto notes = host->notes();
    notes[3].muted = true;
    host->setNotes(notes);
    roll->audition().setMidiOut(false);
    // No note has pitch 90: the chord is found by time alone, whatever the row. All four notes
    // cover 0.5, but the muted 72 is left out.
    roll->gesture().pointerDown(none, at(0.5, 90));
    EXPECT_EQ(roll->gesture().soloing(), (std::set<std::uint8_t>{60, 64, 67}));
    host->keys.clear();
    // The note on 60 ended at 1, so at 1.5 it is released, while 64 and 67 last until 2 and are
    // held. The log was cleared after the press, so it shows only what the drag and the release
    // send.
    roll->gesture().pointerDragged(none, at(1.5, 30));
    EXPECT_EQ(host->keys, std::vector<std::string>{"-60"});
    roll->gesture().pointerUp(at(1.5, 30));
    EXPECT_EQ(host->keys, (std::vector<std::string>{"-60", "-64", "-67"}));
    EXPECT_TRUE(roll->gesture().soloing().empty());

    roll->gesture().pointerDown(none, at(0.5, 90));
    host->keys.clear();
    roll->gesture().cancelInteraction();
    EXPECT_EQ(host->keys.size(), 3u) << "a cancel releases them too";
}

TEST_F(RollTools, AZoomClickFitsAndTheNextReturns) {
    use(RollTool::zoom, {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                         PartNote(72, QuarterNotes(2), QuarterNotes(1), 100)});
    const double width = roll->zoom().quarterWidth();
    roll->gesture().pointerDown(none, RollPoint{10, 10});
    // A point of movement each way still counts as a click.
    roll->gesture().pointerUp(RollPoint{11, 11});
    EXPECT_NE(roll->zoom().quarterWidth(), width);
    roll->gesture().pointerDown(none, RollPoint{10, 10});
    roll->gesture().pointerUp(RollPoint{10, 10});
    // The comparison is exact, so the second click must bring back the earlier width without any
    // rounding drift.
    EXPECT_EQ(roll->zoom().quarterWidth(), width);

    roll->gesture().pointerDown(none, RollPoint{10, 10});
    roll->gesture().pointerDragged(none, RollPoint{100, 14});
    EXPECT_EQ(roll->gesture().zoomBox(), (RollRect{10, 10, 90, 4}));
    roll->gesture().pointerUp(RollPoint{100, 14});
    EXPECT_EQ(roll->zoom().quarterWidth(), width) << "too thin a box, far from the press";
    EXPECT_EQ(roll->gesture().zoomBox(), std::nullopt);
}

TEST_F(RollTools, AQuantizeSweepUsesTheStepGridWithoutSettings) {
    use(RollTool::quantize, {PartNote(60, QuarterNotes(0.3), QuarterNotes(0.2), 100),
                             PartNote(62, QuarterNotes(1.2), QuarterNotes(0.2), 100),
                             PartNote(64, QuarterNotes(2.3), QuarterNotes(0.2), 100)});
    // With this step 0.3 goes to 0.5 and 1.2 to 1.0. The third note, at 2.3, would go to 2.5 if
    // the sweep reached it.
    roll->snap().setStep(0.5);
    roll->gesture().pointerDown(none, at(0.4, 60));
    roll->gesture().pointerDragged(none, at(1.3, 62));
    roll->gesture().pointerUp(at(1.3, 62));
    EXPECT_EQ(names(), std::vector<std::string>{"Quantize Notes"});
    const auto& notes = host->notes();
    EXPECT_DOUBLE_EQ(notes[0].start.value(), 0.5);
    EXPECT_DOUBLE_EQ(notes[1].start.value(), 1.0);
    EXPECT_DOUBLE_EQ(notes[2].start.value(), 2.3) << "never touched";
}

TEST_F(RollTools, AVelocityDragRaisesOneStepPerTwoPoints) {
    const std::vector<PartNote> notes = {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                                         PartNote(62, QuarterNotes(1), QuarterNotes(1), 120)};
    // The drag rises 20 points in each case. Plain, that is 10 steps, but 120 can rise only 7
    // before 127, so both notes rise 7 and stay 20 apart. With Meta a step takes four points,
    // which gives 5. With Alt each note is limited on its own: 100 reaches 110, and 120 stops at
    // 127.
    const struct {
        Qt::KeyboardModifiers held;
        std::uint8_t first, second;
    } cases[] = {
        {Qt::NoModifier, 107, 127},  // the group stops when its loudest does
        {Qt::MetaModifier, 105, 125},
        {Qt::AltModifier, 110, 127},
    };
    for (const auto& c : cases) {
        use(RollTool::velocity, notes);
        host->setSelection({0, 1});
        roll->gesture().pointerDown(none, at(0.5, 60));
        EXPECT_EQ(roll->gesture().helpTag()->text, "Velocity 100");
        // y grows downward, so raising the velocity subtracts. The modifier is first held here and
        // not at the press, so it has to be read during the drag.
        roll->gesture().pointerDragged(c.held, RollPoint{at(0.5, 60).x, at(0.5, 60).y - 20});
        // The release is back at the press point, yet the change stays: the last drag sets the
        // value, not the release.
        roll->gesture().pointerUp(at(0.5, 60));
        EXPECT_EQ(names(), std::vector<std::string>{"Velocity"}) << c.held.toInt();
        EXPECT_EQ(host->notes()[0].velocity, c.first) << c.held.toInt();
        EXPECT_EQ(host->notes()[1].velocity, c.second) << c.held.toInt();
    }
}

TEST_F(RollTools, FineFromTheMenuStandsInForTheSuperKeyForOneGesture) {
    const RollCommand fine = RollCommand::of(RollCommand::Case::fineNextDrag);
    // A pencil note lands where it was pressed, off the grid.
    use(RollTool::pencil, {}, 8);
    host->pencil = PartNote(60, QuarterNotes(0), QuarterNotes(1), 90);
    roll->perform(fine);
    roll->gesture().pointerDown(none, at(3.7, 62));
    roll->gesture().pointerUp(at(3.7, 62));
    ASSERT_EQ(host->notes().size(), 1u);
    // The start is worked back from a view coordinate, so a tiny rounding error is allowed.
    EXPECT_NEAR(host->notes()[0].start.value(), 3.7, 1e-9);
    // One gesture uses the setting up; left on, it would make the next drag fine too.
    EXPECT_FALSE(roll->snap().fineNextDrag());

    // A velocity drag takes a step per four points.
    use(RollTool::velocity, {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                             PartNote(62, QuarterNotes(1), QuarterNotes(1), 120)});
    host->setSelection({0, 1});
    roll->perform(fine);
    roll->gesture().pointerDown(none, at(0.5, 60));
    roll->gesture().pointerDragged(none, RollPoint{at(0.5, 60).x, at(0.5, 60).y - 20});
    roll->gesture().pointerUp(at(0.5, 60));
    // 20 points at four a step give 5, the same result as holding Meta in the test above.
    EXPECT_EQ(host->notes()[0].velocity, 105);
    EXPECT_EQ(host->notes()[1].velocity, 125);
    EXPECT_FALSE(roll->snap().fineNextDrag());
}

TEST_F(RollTools, TheBrushPaintsItsPatternOnThePressedPitchWithShift) {
    use(RollTool::brush, {});
    roll->snap().setStep(0.5);
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    roll->gesture().pointerDown(shift, at(0.2, 60));
    roll->gesture().pointerDragged(shift, at(1.7, 70));
    roll->gesture().pointerUp(at(1.7, 70));
    EXPECT_EQ(names(), std::vector<std::string>{"Brush Notes"});
    for (const PartNote& note : host->notes())
        EXPECT_EQ(note.pitch, 60);
    EXPECT_EQ(host->selection().size(), host->notes().size());

    use(RollTool::brush, {});
    roll->snap().setStep(0.5);
    roll->gesture().pointerDown(none, at(0.2, 60));
    roll->gesture().pointerDragged(none, at(0.3, 62));
    roll->gesture().pointerDragged(none, at(0.4, 62));
    EXPECT_EQ(host->previews, (std::vector<std::uint8_t>{60, 62})) << "each new pitch once";
    // Previews have sounded by now, but a cancelled stroke must leave no edit behind.
    roll->gesture().cancelInteraction();
    EXPECT_TRUE(host->commits.empty());
}

TEST(RollAddedNotes, MatchesEqualNotesOneToOne) {
    const PartNote a(60, QuarterNotes(0), QuarterNotes(1), 100);
    const PartNote b(62, QuarterNotes(1), QuarterNotes(1), 100);
    // Each old note accounts for one equal note in the new list: the old a takes index 0 and the
    // old b index 2, so the second of each pair, 1 and 3, counts as added. Matching by value alone
    // would find nothing new.
    const NoteEdit edit = RollGesture::addedNotesEdit({a, a, b, b}, {a, b});
    EXPECT_EQ(edit.selection, (NoteSelection{1, 3}));
    EXPECT_EQ(edit.dropped, 0);
}

}  // namespace
}  // namespace cadrillo
