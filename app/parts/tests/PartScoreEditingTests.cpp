// The score editor's commands on a real part: letters written at the caret and heard on
// the keyboard sampler of the offline engine, the part grown to hold them up to its
// limit, the undo names, the entry value, and marks committed and following their notes.

#include "app/parts/PartRecording.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartStepInput.h"
#include "app/testing/ScoreFixture.h"

#include <cmath>

namespace cadrillo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// Letters count the steps of the scale from C, not semitones: G is 4, though its pitch lies seven
// semitones above C.
constexpr int C = 0, E = 2, G = 4, B = 6;

// The loudest sample of either channel from the given frame on, or 0 if there is none. Both
// channels are taken to be equally long.
float peak(const Rendered& out, std::size_t from = 0) {
    float most = 0;
    for (std::size_t i = from; i < out.left.size(); ++i)
        most = std::max({most, std::abs(out.left[i]), std::abs(out.right[i])});
    return most;
}

using ScoreCommands = ScoreTest;

TEST_F(ScoreCommands, FirstLetterTurnsWritingOnAndWritesAQuarterHeardForAWhile) {
    ASSERT_TRUE(leadNotes().empty());
    run(ScoreCommand::letter(C));
    EXPECT_TRUE(editing().isWritingScore(lead.id));
    // The velocity is taken from the written note itself, so this compares only pitch, start and
    // length.
    EXPECT_EQ(leadNotes(), (std::vector<PartNote>{PartNote(72, QuarterNotes(0), QuarterNotes(1),
                                                           leadNotes().at(0).velocity)}));
    // A quarter is 48 ticks, so the caret now stands right behind the new note.
    EXPECT_EQ(editing().scoreCaret(lead.id), (ScoreCaret{0, ScoreTicks(48)}));
    EXPECT_EQ(undoName(), "Write Note");

    const float sounding = peak(play(0.2));
    EXPECT_GT(sounding, 0.01f);
    // The release follows the test's clock, not the amount of audio rendered: 340 ms and then 10
    // ms more make up the 0.35 s.
    clock->advance(340ms);
    EXPECT_GT(peak(play(0.2)), 0.01f) << "still held before 0.35 s";
    clock->advance(10ms);
    // Two seconds are rendered and thrown away so that the sound can die down after the release
    // before silence is measured.
    play(2.0);
    EXPECT_LT(peak(play(0.1)), 1e-4f) << "released at 0.35 s";

    // The same key played at velocity 90 sounds exactly so.
    parts->recording().keyDown(72, PartScoreEditing::soundVelocity, part("Lead"), false);
    EXPECT_FLOAT_EQ(peak(play(0.2)), sounding);
    EXPECT_EQ(PartScoreEditing::soundVelocity, 90);
}

// A failed sound must not get in the way of writing: the second letter is written as well, and
// since the user asked for notes and not for playback, no error message appears.
TEST_F(ScoreCommands, ALetterWhoseSoundCannotLoadIsWrittenUnheardWithoutAnAlert) {
    makeParts(dir / "no sounds");
    run(ScoreCommand::letter(C));
    run(ScoreCommand::letter(E));
    EXPECT_EQ(leadNotes().size(), 2u);
    EXPECT_FALSE(parts->errorMessage());
    EXPECT_LT(peak(play(0.2)), 1e-4f);
}

TEST_F(ScoreCommands, ALetterTakesThePitchNearestTheNoteBeforeTheCaret) {
    struct Case {
        std::uint8_t before;
        int letter;
        int written;
    };
    // From 64, the G at 67 is three semitones off and the one at 55 nine, so 67 is written. From
    // 65, the B at 59 and the one at 71 are both six away, and the lower one wins. An E after an E
    // repeats the pitch.
    for (const Case c : {Case{64, G, 67}, Case{65, B, 59}, Case{64, E, 64}}) {
        SCOPED_TRACE(c.written);
        writeLead({PartNote(c.before, QuarterNotes(0), QuarterNotes(1), 100)});
        // The letter of the case before left writing on; it is turned off so that each case starts
        // alike.
        editing().runScoreCommand(ScoreCommand::stopWriting(), part("Lead"), song());
        clickStaff(ScoreTicks(48));
        run(ScoreCommand::letter(c.letter));
        ASSERT_EQ(leadNotes().size(), 2u);
        EXPECT_EQ(leadNotes()[1].pitch, c.written);
        EXPECT_EQ(leadNotes()[1].start.value(), 1);
    }
}

TEST_F(ScoreCommands, ThePartGrowsOnlyWhenANotePassesItsEnd) {
    struct Case {
        ScoreTicks at;
        std::int64_t bars;
    };
    // Four bars are 4 * 192 = 768 ticks. A quarter at 720 ends exactly there and still fits; one
    // at 768 ends at 816 and needs a fifth bar.
    for (const Case c : {Case{ScoreTicks(720), 4}, Case{ScoreTicks(768), 5}}) {
        SCOPED_TRACE(c.at.value());
        // Set again for each case, as an earlier one may have made the part longer.
        parts->records().setBars(part("Lead").id, song().id(), 4);
        settle();
        writeLead({});
        // The toggle below flips the state, so writing has to be off first or the toggle would end
        // it.
        run(ScoreCommand::stopWriting());
        clickStaff(c.at);
        run(ScoreCommand::toggleWriting());
        run(ScoreCommand::letter(C));
        settle();
        EXPECT_EQ(part("Lead").bars, c.bars);
        ASSERT_EQ(leadNotes().size(), 1u);
        EXPECT_EQ(leadNotes()[0].start.value(), static_cast<double>(c.at.value()) / 48);
    }
}

TEST_F(ScoreCommands, AnEditPastTheLastBarIsRefusedWithTheLimit) {
    parts->records().setBars(part("Lead").id, song().id(), 999);
    settle();
    // 999 * 192 is the tick where bar 1000 would begin, so any note written there passes the
    // limit.
    clickStaff(ScoreTicks(999 * 192));
    run(ScoreCommand::toggleWriting());
    run(ScoreCommand::letter(C));
    EXPECT_EQ(parts->errorMessage(),
              QStringLiteral("\u201CLead\u201D is as long as a part can be (999 bars)."));
    // The refusal is complete: no note, no longer part and no undo step.
    EXPECT_TRUE(leadNotes().empty());
    EXPECT_EQ(part("Lead").bars, 999);
    EXPECT_FALSE(undoName());
}

TEST_F(ScoreCommands, TransposingNamesOctavesApartFromSmallerMoves) {
    struct Case {
        int semitones;
        const char* name;
    };
    // Twelve semitones either way count as an octave and get that name; 11 and -1 fall on the
    // other side of the line. The notes are written anew each time, so every move starts from 64.
    for (const Case c : {Case{12, "Move Octave"}, Case{-12, "Move Octave"}, Case{11, "Move Pitch"},
                         Case{-1, "Move Pitch"}}) {
        SCOPED_TRACE(c.semitones);
        writeLead({PartNote(64, QuarterNotes(0), QuarterNotes(1), 100)});
        select({0});
        run(ScoreCommand::transpose(c.semitones));
        ASSERT_EQ(leadNotes().size(), 1u);
        EXPECT_EQ(leadNotes()[0].pitch, 64 + c.semitones);
        EXPECT_EQ(undoName(), c.name);
    }
}

TEST_F(ScoreCommands, TheEntryValueTakesDotsAndTripletsInTurn) {
    run(ScoreCommand::length(NoteValue::half));
    // A triplet asked for on a half turns the value into an eighth triplet: two thirds of 24
    // ticks, 16.
    run(ScoreCommand::triplet());
    EXPECT_EQ(editing().scoreInput(), (ScoreInput{NoteValue::eighth, false, true}));
    EXPECT_EQ(editing().scoreInput().ticks().value(), 16);
    // Dot and triplet exclude each other, so the dot takes the triplet off but keeps the eighth.
    // Choosing a plain length afterwards drops the dot.
    run(ScoreCommand::dot());
    EXPECT_EQ(editing().scoreInput(), (ScoreInput{NoteValue::eighth, true, false}));
    run(ScoreCommand::length(NoteValue::quarter));
    EXPECT_EQ(editing().scoreInput(), (ScoreInput{NoteValue::quarter, false, false}));
    EXPECT_FALSE(undoName()) << "no note changed";
}

TEST_F(ScoreCommands, ALengthChangesTheSelectedNotesOnlyOutsideWriting) {
    writeLead({PartNote(64, QuarterNotes(0), QuarterNotes(1), 100)});
    select({0});
    run(ScoreCommand::length(NoteValue::half));
    EXPECT_EQ(leadNotes().at(0).length.value(), 2);
    EXPECT_EQ(undoName(), "Change Length");
    // With writing on, a length sets the value of the next note to be entered, so the selected one
    // keeps its two quarters.
    run(ScoreCommand::toggleWriting());
    run(ScoreCommand::length(NoteValue::eighth));
    EXPECT_EQ(leadNotes().at(0).length.value(), 2);
}

TEST_F(ScoreCommands, MarkCommandsNeedTheirNotesAndSayWhatIsMissing) {
    struct Case {
        ScoreCommand command;
        const char* message;
    };
    writeLead({PartNote(64, QuarterNotes(0), QuarterNotes(1), 100),
               PartNote(65, QuarterNotes(1), QuarterNotes(1), 100)});
    for (const Case& c :
         {Case{ScoreCommand::articulation(Articulation::staccato),
               "Select the notes for an articulation first."},
          Case{ScoreCommand::hairpin(HairpinKind::cresc), "Select the notes for a hairpin first."},
          Case{ScoreCommand::clearMarkings(), "Select the notes for Clear Markings first."}}) {
        SCOPED_TRACE(c.message);
        // Cleared so that the message read below must come from this case's command.
        parts->setErrorMessage(std::nullopt);
        run(c.command);
        EXPECT_EQ(parts->errorMessage(), QString::fromUtf8(c.message));
    }
    // One note is enough for an articulation but not for a slur, which needs a second one to reach
    // to.
    select({0});
    run(ScoreCommand::slur());
    EXPECT_EQ(parts->errorMessage(),
              QStringLiteral("Select two or more notes for a slur (Shift-click), then add it."));
    // Still the name of the step that wrote the notes, so none of the refused commands left a step
    // of its own.
    EXPECT_EQ(undoName(), "Set Up");
}

TEST_F(ScoreCommands, MarksAreCommittedAndFollowTheirNotes) {
    writeLead({PartNote(64, QuarterNotes(0), QuarterNotes(1), 100),
               PartNote(65, QuarterNotes(1), QuarterNotes(1), 100)});
    select({1});
    run(ScoreCommand::articulation(Articulation::staccato));
    EXPECT_EQ(undoName(), "Staccato");
    // Read afresh at each call, because every command and the undo below change the stored
    // settings.
    const auto marks = [&] { return parts->scores().scoreSettings(part("Lead"), song()).marks; };
    ASSERT_EQ(marks().articulations.size(), 1u);
    // The selected note starts at quarter 1, which is tick 48; marks are tied to their notes by
    // that tick.
    EXPECT_EQ(marks().articulations[0].tick.value(), 48);

    run(ScoreCommand::dynamic(Dynamic::p));
    EXPECT_EQ(undoName(), "Dynamic");
    EXPECT_EQ(marks().dynamics,
              (std::vector<DynamicMark>{DynamicMark{ScoreTicks(48), 0, Dynamic::p}}));

    // The staccato note goes; its mark with it, in the same undo step.
    run(ScoreCommand::deleteSelection());
    EXPECT_EQ(undoName(), "Delete");
    EXPECT_TRUE(marks().articulations.empty());
    // A single undo has to bring the mark back, which shows that no separate step was made for its
    // removal.
    parts->undoHistory().undo(part("Lead").id, song().id());
    EXPECT_EQ(marks().articulations.size(), 1u);
}

// The recording runs on another part than the one being written to, and still holds the command
// back: the letter neither writes a note nor turns writing on.
TEST_F(ScoreCommands, CommandsWaitWhileAPartIsRecorded) {
    clock->advance(1s);
    parts->recording().startRecording(part("Keys").id, song().id());
    run(ScoreCommand::letter(C));
    EXPECT_TRUE(leadNotes().empty());
    EXPECT_FALSE(editing().isWritingScore(lead.id));
    parts->recording().finishRecording();
}

TEST_F(ScoreCommands, WritingMovesBetweenPartsAndStartsAtTheCursor) {
    parts->settings().setCursor(part("Lead"), 2.5);
    run(ScoreCommand::toggleWriting());
    // The cursor counts quarters and the caret ticks: 2.5 * 48 = 120.
    EXPECT_EQ(editing().scoreCaret(lead.id), (ScoreCaret{0, ScoreTicks(120)}));
    // Only one part is written to at a time, so turning writing on for this part ends it for the
    // other.
    editing().runScoreCommand(ScoreCommand::toggleWriting(), part("Keys"), song());
    EXPECT_TRUE(editing().isWritingScore(part("Keys").id));
    EXPECT_FALSE(editing().isWritingScore(lead.id));
    run(ScoreCommand::stopWriting());
    EXPECT_TRUE(editing().isWritingScore(part("Keys").id)) << "another part's stop";
}

TEST_F(ScoreCommands, PlayedKeysAreWrittenAtTheCaretUnlessStepInputTakesThem) {
    run(ScoreCommand::toggleWriting());
    // The last argument tells a key meant to be written from one that is only a preview; with
    // false, further down, the note count stays at one.
    parts->recording().keyDown(67, 100, part("Lead"), true);
    parts->recording().keyUp(67);
    EXPECT_EQ(leadNotes().at(0).pitch, 67);
    EXPECT_EQ(editing().scoreCaret(lead.id), (ScoreCaret{0, ScoreTicks(48)}));
    parts->recording().keyDown(69, 100, part("Lead"), false);
    EXPECT_EQ(leadNotes().size(), 1u) << "a preview key writes nothing";

    parts->steps().setStepInput(true, lead.id);
    // The cursor at quarter 3 and the caret at quarter 1 differ, so the new note's start shows
    // which of the two took the key. Step input wins although score writing is still on.
    parts->settings().setCursor(part("Lead"), 3);
    parts->recording().keyDown(71, 100, part("Lead"), true);
    ASSERT_EQ(leadNotes().size(), 2u);
    EXPECT_EQ(leadNotes()[1].start.value(), 3);
    EXPECT_EQ(undoName(), "Step Input");
}

}  // namespace
}  // namespace cadrillo
