// Step input on a real part through the keys of the part editor: notes at the cursor, one
// undo step each, chords held or in chord mode, rests and sustains, the step lengths, and
// the part grown up to its last bar.

#include "app/parts/PartRecording.h"
#include "app/parts/PartStepInput.h"
#include "app/testing/ScoreFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// Fixture for step input on the part "Lead", switched on in SetUp(). Keys go through the
// recording, as they do from the part editor. The helpers fetch the part by name on each call,
// because its record, such as its number of bars, changes while a test runs.
class StepInputs : public ScoreTest {
  protected:
    void SetUp() override {
        ScoreTest::SetUp();
        steps().setStepInput(true, lead.id);
    }
    PartStepInput& steps() { return parts->steps(); }
    // The key is struck at 100, but the notes expected below have 80: step input doesn't take the
    // velocity from the key.
    void down(std::uint8_t pitch) { parts->recording().keyDown(pitch, 100, part("Lead"), true); }
    void up(std::uint8_t pitch) { parts->recording().keyUp(pitch); }
    void key(std::uint8_t pitch) {
        down(pitch);
        up(pitch);
    }
    double cursor() { return parts->settings().cursor(part("Lead")); }
    // Replaces the settings as a whole. A flag that isn't passed is switched off, so
    // settings(length) alone also leaves chord mode.
    void settings(StepInput::Length length, bool dotted = false, bool triplet = false,
                  bool chord = false) {
        StepInput input;
        input.length = length;
        input.dotted = dotted;
        input.triplet = triplet;
        input.chord = chord;
        steps().setStepInputSettings(input);
    }
    std::vector<double> starts() {
        std::vector<double> out;
        for (const PartNote& note : leadNotes())
            out.push_back(note.start.value());
        return out;
    }
    // A part that was never edited may have no history yet, which counts as no steps.
    std::size_t undoSteps() {
        const auto* history = parts->undoHistory().history(lead.id);
        return history ? history->entries().size() : 0;
    }
};

TEST_F(StepInputs, EachKeyAddsASixteenthAtTheCursorAsOneUndoStep) {
    for (const std::uint8_t pitch : {60, 62, 64}) {
        key(pitch);
        EXPECT_EQ(undoName(), "Step Input");
        // The note just added is the only one selected. It stands last, so its index is the number
        // of notes less one: 0, 1, then 2.
        EXPECT_EQ(parts->settings().selection(part("Lead")),
                  (std::set<std::int64_t>{static_cast<std::int64_t>(leadNotes().size()) - 1}));
    }
    EXPECT_EQ(leadNotes(),
              (std::vector<PartNote>{PartNote(60, QuarterNotes(0), QuarterNotes(0.25), 80),
                                     PartNote(62, QuarterNotes(0.25), QuarterNotes(0.25), 80),
                                     PartNote(64, QuarterNotes(0.5), QuarterNotes(0.25), 80)}));
    EXPECT_EQ(cursor(), 0.75);
    EXPECT_EQ(undoSteps(), 3u);
}

TEST_F(StepInputs, AKeyWhileAnotherIsHeldJoinsItsChord) {
    // The cursor moves on when the first key goes down, not when it is released. The second key
    // still joins the chord at 0, because the first is held; once both are up, 67 starts at 0.25.
    down(60);
    down(64);
    EXPECT_EQ(cursor(), 0.25) << "the second key did not move on";
    up(60);
    up(64);
    key(67);
    EXPECT_EQ(starts(), (std::vector<double>{0, 0, 0.25}));
}

TEST_F(StepInputs, ChordModeStacksKeysAndTheNextKeyGoesOneStepOn) {
    settings(StepInput::Length::quarter, false, false, true);
    for (const std::uint8_t pitch : {60, 64, 67})
        key(pitch);
    EXPECT_EQ(starts(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(cursor(), 0);
    // In chord mode the cursor stayed on the chord at 0. The first key after it takes the step
    // that is still due, from 0 to 1, starts there, and then moves the cursor on to 2.
    settings(StepInput::Length::quarter);
    key(72);
    EXPECT_EQ(leadNotes().back().start.value(), 1);
    EXPECT_EQ(cursor(), 2);
}

TEST_F(StepInputs, TheStepTakesDotsAndTriplets) {
    struct Case {
        StepInput::Length length;
        bool dotted, triplet;
        double step;
    };
    // A dot makes the step half as long again, and a triplet takes two thirds of it. An eighth
    // with a dot is 0.5 x 1.5 = 0.75, and a quarter with both is 1 x 1.5 x 2/3 = 1.
    for (const Case c : {Case{StepInput::Length::eighth, true, false, 0.75},
                         Case{StepInput::Length::quarter, false, true, 2.0 / 3},
                         Case{StepInput::Length::quarter, true, true, 1.0}}) {
        SCOPED_TRACE(c.step);
        // The cursor and the notes outlive a case, so both are reset. Otherwise the cursor would
        // hold the sum of the steps and the first note would be the previous case's.
        parts->settings().setCursor(part("Lead"), 0);
        writeLead({});
        settings(c.length, c.dotted, c.triplet);
        key(60);
        EXPECT_NEAR(cursor(), c.step, 1e-9);
        EXPECT_NEAR(leadNotes().at(0).length.value(), c.step, 1e-3);
    }
}

TEST_F(StepInputs, RestMovesOnWithoutANoteAndASustainAfterItDoesNothing) {
    // A rest moves only the cursor and changes no notes, so there is nothing to undo. It also ends
    // the chord that a sustain could lengthen.
    steps().stepRest(lead.id);
    EXPECT_EQ(cursor(), 0.25);
    EXPECT_EQ(undoSteps(), 0u);
    steps().stepSustain(lead.id);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_TRUE(leadNotes().empty());
}

TEST_F(StepInputs, SustainLengthensTheChordJustAdded) {
    settings(StepInput::Length::quarter, false, false, true);
    for (const std::uint8_t pitch : {60, 64, 67})
        key(pitch);
    // Each sustain adds one step to every note of the chord: 1 + 1 + 1 = 3. The cursor goes along
    // from 0 to 2, the start of the last step held, just as chord mode leaves it on the chord.
    steps().stepSustain(lead.id);
    EXPECT_EQ(undoName(), "Step Input Sustain");
    steps().stepSustain(lead.id);
    for (const PartNote& note : leadNotes())
        EXPECT_EQ(note.length.value(), 3);
    EXPECT_EQ(cursor(), 2);
    EXPECT_EQ(parts->settings().selection(part("Lead")), (std::set<std::int64_t>{}));
}

TEST_F(StepInputs, ThePartGrowsOnlyPastItsLastBarLine) {
    struct Case {
        double at;
        std::int64_t bars;
    };
    // Four bars of 4/4 end at 16. A sixteenth at 15.75 ends exactly there and still fits; starting
    // 1/960 later it crosses the line and needs a fifth bar.
    for (const Case c : {Case{15.75, 4}, Case{15.75 + 1.0 / 960, 5}}) {
        SCOPED_TRACE(c.at);
        // Puts the part back to four bars for each case and settles before the part is read again.
        parts->records().setBars(part("Lead").id, song().id(), 4);
        settle();
        parts->settings().setCursor(part("Lead"), c.at);
        key(60);
        settle();
        EXPECT_EQ(part("Lead").bars, c.bars);
    }
}

TEST_F(StepInputs, ANotePastTheLastBarIsRefused) {
    // 999 bars of four quarters end at 3996, and the note would end at 3995.9 + 0.25 = 3996.15.
    // The refusal is complete: no note, no move of the cursor, no added bar.
    parts->settings().setCursor(part("Lead"), 3995.9);
    key(60);
    EXPECT_EQ(parts->errorMessage(),
              QStringLiteral("\u201CLead\u201D is as long as a part can be (999 bars)."));
    EXPECT_TRUE(leadNotes().empty());
    EXPECT_EQ(cursor(), 3995.9);
    EXPECT_EQ(part("Lead").bars, 4);
}

TEST_F(StepInputs, ACursorSetElsewhereStartsAFreshSession) {
    key(60);
    // The first key left the cursor at 0.25. Once it is set to 2 by hand, the next note starts
    // there and not where the steps had got to.
    parts->settings().setCursor(part("Lead"), 2);
    key(62);
    EXPECT_EQ(starts(), (std::vector<double>{0, 2}));
}

TEST_F(StepInputs, StepInputBelongsToOnePartAtATime) {
    const UUID keysID = part("Keys").id;
    // Switching step input on for one part takes it from the other. Switching it off for the lead,
    // which no longer has it, must not take it from the keys.
    steps().setStepInput(true, keysID);
    key(60);
    EXPECT_TRUE(leadNotes().empty()) << "the lead no longer takes keys";
    steps().setStepInput(false, lead.id);
    EXPECT_TRUE(steps().isStepInputOn(keysID));
    steps().stepKey(60, UUID());
    EXPECT_TRUE(leadNotes().empty()) << "an unknown part takes nothing";
}

}  // namespace
}  // namespace cadrillo
