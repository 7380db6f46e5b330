/*
 * Checks the edits that turn a gesture on a score into a changed list of notes, from writing and
 * removing to spelling and stepping. Most tests build a context with contextOf, which reads the
 * notes into a score, and pass it to an edit with note indexes or a caret. The result holds new
 * notes, a selection and perhaps a caret, apart from the context, so a second edit in a row needs
 * a context made from the new notes. Ticks count 48 to a quarter; note starts and lengths are in
 * quarters.
 */
#include <gtest/gtest.h>

#include "core/score/ScoreEditing.h"
#include "core/score/ScoreInput.h"
#include "core/score/ScoreReader.h"
#include "core/score/tests/ReadingText.h"

namespace cadrillo {
namespace {

using testsupport::N;
using testsupport::notesOf;

// Without a split the score has one staff in the G clef; with one it has two, G and then F. The
// reading is made from context.notes because the parameter has been moved from by then.
ScoreEditContext contextOf(std::vector<PartNote> notes, std::optional<int> split = std::nullopt,
                           TimeSignature meter = {4, 4}) {
    ScoreEditContext context;
    context.notes = std::move(notes);
    context.timeSignature = meter;
    context.split = split;
    context.reading =
        ScoreReader::read(context.notes, meter, 1, ScoreDetail::eighths, split.value_or(0), !split);
    context.clefs = split ? std::vector{StaffClef::g, StaffClef::f} : std::vector{StaffClef::g};
    return context;
}

std::vector<double> starts(const std::vector<PartNote>& notes) {
    std::vector<double> out;
    for (const auto& n : notes)
        out.push_back(n.start.value());
    return out;
}

TEST(ScoreInput, LengthsAndExclusiveDotAndTriplet) {
    // Each row is value, dotted, triplet and ticks. A triplet changes quarters and eighths but not
    // a half, which stays at 96, and it beats the dot where it applies: a dotted triplet eighth is
    // 16, not 24 + 12 = 36.
    const std::tuple<NoteValue, bool, bool, std::int64_t> cases[] = {
        {NoteValue::whole, false, false, 192},   {NoteValue::whole, true, false, 288},
        {NoteValue::half, true, false, 144},     {NoteValue::quarter, false, true, 32},
        {NoteValue::eighth, false, true, 16},    {NoteValue::eighth, true, true, 16},
        {NoteValue::sixteenth, true, false, 18}, {NoteValue::half, false, true, 96},
        {NoteValue::half, true, true, 144}};
    for (const auto& [value, dotted, triplet, ticks] : cases)
        EXPECT_EQ((ScoreInput{value, dotted, triplet}.ticks()), ScoreTicks(ticks));

    // Each setter turns the other flag off, which setting the fields directly, as above, does not.
    // Choosing a value clears the dot or triplet, and a triplet asked for on a half moves the
    // value to an eighth.
    ScoreInput input;
    input.setDotted(true);
    input.setTriplet(true);
    EXPECT_FALSE(input.dotted);
    input.choose(NoteValue::half);
    EXPECT_FALSE(input.triplet);
    input.setTriplet(true);
    EXPECT_EQ(input.value, NoteValue::eighth);
    input.setDotted(true);
    EXPECT_FALSE(input.triplet);
    input.choose(NoteValue::quarter);
    EXPECT_FALSE(input.dotted);
    EXPECT_EQ(ScoreEditing::noteValue(4), NoteValue::eighth);
    EXPECT_EQ(ScoreEditing::noteValue(6), std::nullopt);
}

TEST(ScoreEditing, LetterAndStaffPitches) {
    auto context = contextOf({});
    // With no pitch to start from, the letter lands nearest the middle line, B at 71 in the G
    // clef. Letters count from C at 0, so 6 is B.
    EXPECT_EQ(ScoreEditing::letterPitch(6, std::nullopt, 0, context), 71);  // B
    EXPECT_EQ(ScoreEditing::letterPitch(0, std::nullopt, 0, context), 72);  // C a semitone up
    EXPECT_EQ(ScoreEditing::letterPitch(0, 66, 0, context), 60);  // a tritone either way: lower
    EXPECT_EQ(ScoreEditing::letterPitch(3, 40, 0, context), 41);

    context.key = KeySignature(1, false);
    EXPECT_EQ(ScoreEditing::letterPitch(3, 64, 0, context), 66);  // F sharp in G major
    context.key = KeySignature(-1, false);
    EXPECT_EQ(ScoreEditing::pitchAtStaffStep(0, 0, context), 70);  // B flat on the middle line

    context.key = {};
    context.clefs = {StaffClef::g, StaffClef::f};
    EXPECT_EQ(ScoreEditing::pitchAtStaffStep(0, 1, context), 50);
    EXPECT_EQ(ScoreEditing::pitchAtStaffStep(-1, 1, context), 48);
    EXPECT_EQ(ScoreEditing::pitchAtStaffStep(0, 9, context), 50);   // past the end: last clef
    EXPECT_EQ(ScoreEditing::pitchAtStaffStep(0, -3, context), 71);  // negative: the first
    EXPECT_EQ(ScoreEditing::pitchAtStaffStep(200, 0, context), 127);

    // Guitar: written an octave above the sound.
    context.clefs = {StaffClef::g8vb};
    context.octaveShift = 12;
    // The middle line's 71 less the shift of 12; the octave comes off once, also for the letter
    // below.
    EXPECT_EQ(ScoreEditing::pitchAtStaffStep(0, 0, context), 59);
    EXPECT_EQ(ScoreEditing::letterPitch(6, std::nullopt, 0, context), 59);
}

TEST(ScoreEditing, WriteNoteMakesRoomAndMovesOn) {
    // A half at 0, a quarter at 96 and a quarter at 144.
    const auto context = contextOf(notesOf({{60, 0, 2}, {62, 2, 1}, {64, 3, 1}}));
    // The half from 0 to 2 lasts past the caret at tick 48, so it keeps just its first quarter.
    // The notes from tick 96 on stay.
    const auto result = ScoreEditing::writeNote(67, 0, ScoreTicks(48), ScoreTicks(48), context);
    EXPECT_EQ(starts(result.notes), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(result.notes[0].length.value(), 1);  // cut at the caret
    EXPECT_EQ(result.notes[1].pitch, 67);
    EXPECT_EQ(result.selection, (NoteSelection{1}));
    EXPECT_EQ(result.caret, (ScoreCaret{0, ScoreTicks(96)}));

    // Written over the second note: it goes.
    const auto over = ScoreEditing::writeNote(67, 0, ScoreTicks(96), ScoreTicks(96), context);
    // The new length runs from tick 96 to 192, which covers both 62 and 64, so just the half and
    // the new note remain.
    EXPECT_EQ(over.notes.size(), 2u);
    EXPECT_EQ(over.notes[1].pitch, 67);
    EXPECT_EQ(over.caret, (ScoreCaret{0, ScoreTicks(192)}));
}

TEST(ScoreEditing, WriteNoteRemovesANoteCutToNothing) {
    // Written on tick 0 but starting a hair after the caret: cutting leaves nothing.
    auto notes = notesOf({{60, 11 / 48.0 + 1e-9, 1}});
    notes[0].gateOffset = QuarterNotes(0.5);
    const auto context = contextOf(notes);
    // The start near tick 11 rounds to 0 on the eighth grid of 24 ticks, so the note counts as
    // begun before the caret at 11. Cut there, its length would be -1e-9, and it must go. The test
    // depends on this rounding, hence the ASSERT.
    ASSERT_EQ(context.reading.placement(0)->tick, ScoreTicks(0));
    const auto result = ScoreEditing::writeNote(64, 0, ScoreTicks(11), ScoreTicks(24), context);
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0].pitch, 64);

    auto crossing = notesOf({{60, 0, 2}});
    crossing[0].gateOffset = QuarterNotes(0.5);
    const auto cut =
        ScoreEditing::writeNote(64, 0, ScoreTicks(48), ScoreTicks(24), contextOf(crossing));
    EXPECT_EQ(cut.notes[0].gateOffset, std::nullopt);
}

TEST(ScoreEditing, WrittenVelocityComesFromTheLatestSoundingNote) {
    auto notes = notesOf({{60, 0, 1}, {62, 1, 1}});
    notes[0].velocity = 70;
    notes[1].velocity = 30;
    notes[1].muted = true;
    const auto result =
        ScoreEditing::writeNote(64, 0, ScoreTicks(96), ScoreTicks(48), contextOf(notes));
    EXPECT_EQ(result.notes.back().velocity, 70);
    EXPECT_EQ(ScoreEditing::writeNote(64, 0, ScoreTicks(96), ScoreTicks(48), contextOf({}))
                  .notes[0]
                  .velocity,
              100);
}

TEST(ScoreEditing, GrandStaffWritingFollowsThePitch) {
    const auto context = contextOf({}, 60);
    // The pitch overrules the staff handed in: 59 lies below the split and goes to staff 1, 60
    // itself goes to staff 0, and the caret follows.
    EXPECT_EQ(ScoreEditing::writeNote(59, 0, ScoreTicks(0), ScoreTicks(48), context).caret,
              (ScoreCaret{1, ScoreTicks(48)}));
    EXPECT_EQ(ScoreEditing::writeNote(60, 1, ScoreTicks(0), ScoreTicks(48), context).caret,
              (ScoreCaret{0, ScoreTicks(48)}));
}

TEST(ScoreEditing, AHalfBeforeTheBarLineIsWrittenWhole) {
    const auto context = contextOf({});
    // Ticks 144 to 240 cross the bar line at 192. The edit keeps one note of two quarters; the
    // reader shows it as two tied ones.
    const auto result = ScoreEditing::writeNote(60, 0, ScoreTicks(144), ScoreTicks(96), context);
    EXPECT_DOUBLE_EQ(result.notes[0].length.value(), 2);
    EXPECT_EQ(result.caret, (ScoreCaret{0, ScoreTicks(240)}));
    const auto reading = ScoreReader::read(result.notes, {4, 4}, 1, ScoreDetail::eighths, 0, true);
    EXPECT_EQ(testsupport::readingText(reading), "r2 r4 4~ | 4 r4 r2");
}

TEST(ScoreEditing, WriteRestClearsItsLength) {
    const auto context = contextOf(notesOf({{60, 0, 1}, {62, 1, 1}, {64, 2, 1}}));
    const auto result = ScoreEditing::writeRest(0, ScoreTicks(48), ScoreTicks(48), context);
    EXPECT_EQ(starts(result.notes), (std::vector<double>{0, 2}));
    EXPECT_TRUE(result.selection.empty());
    EXPECT_EQ(result.caret, (ScoreCaret{0, ScoreTicks(96)}));
}

TEST(ScoreEditing, AddToChordTakesTheAnchorsShownSpan) {
    // A note played late and long, cut by the next chord.
    const auto context = contextOf(notesOf({{60, 0.02, 1.5}, {64, 1, 1}}));
    // The anchor is shown from tick 0 to 48, where the next chord starts, so the new note gets
    // that span and not 0.02 and 1.5. Index 7 names no note and is passed over.
    const auto result = ScoreEditing::addToChord(67, {0, 7}, context);
    ASSERT_EQ(result.notes.size(), 3u);
    // On the written tick, so before the anchor that was played late.
    EXPECT_EQ(result.notes[0].pitch, 67);
    EXPECT_DOUBLE_EQ(result.notes[0].start.value(), 0);
    EXPECT_DOUBLE_EQ(result.notes[0].length.value(), 1);
    EXPECT_EQ(result.notes[0].velocity, 100);
    EXPECT_EQ(result.selection, (NoteSelection{0}));
    EXPECT_FALSE(result.caret);

    const auto none = ScoreEditing::addToChord(67, {5}, context);
    EXPECT_EQ(none.notes, context.notes);
    EXPECT_EQ(none.selection, (NoteSelection{5}));
}

TEST(ScoreEditing, RemovePutsTheCaretWhereTheEarliestWasShown) {
    auto notes = notesOf({{60, 0, 1}, {62, 1, 1}, {64, 2, 1}});
    const auto result = ScoreEditing::remove({2, 1, 9}, contextOf(notes));
    EXPECT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.caret, (ScoreCaret{0, ScoreTicks(48)}));
    // A muted note has no place in the reading, so there is no tick for the caret.
    notes[2].muted = true;
    EXPECT_FALSE(ScoreEditing::remove({2}, contextOf(notes)).caret);
}

TEST(ScoreEditing, FinishOrdersByGridStartThenPitchAndCarriesTheSelection) {
    const auto notes = notesOf({{64, 1, 1}, {60, 1 + 1e-5, 1}, {62, 0, 1}});
    // The second argument lists indexes to drop, the third those to select, both in the order
    // before sorting. Here 64 moves to 2 and 62 to 0, so the selected pair looks the same.
    const auto result = ScoreEditing::finish(notes, {}, {0, 2}, std::nullopt);
    EXPECT_EQ(result.notes[0].pitch, 62);
    EXPECT_EQ(result.notes[1].pitch, 60);  // same grid tick as 64, lower pitch
    EXPECT_EQ(result.notes[2].pitch, 64);
    EXPECT_EQ(result.selection, (NoteSelection{0, 2}));
    // 62 is both dropped and selected, so it leaves the selection, and 64 ends up at 1 behind 60.
    EXPECT_EQ(ScoreEditing::finish(notes, {2}, {2, 0}, std::nullopt).selection, (NoteSelection{1}));
}

// ---- Edits of selected notes ----

TEST(ScoreEditing, ChangeLengthRemovesWhatItCovers) {
    const auto context = contextOf(notesOf({{72, 0, 1}, {74, 1, 1}, {76, 2, 1}, {48, 1, 1}}), 60);
    // The longer note now reaches from tick 0 to 96. 74 starts inside that span and goes; 76
    // starts where it ends and stays, and so does 48, which is on the other staff.
    const auto result = ScoreEditing::changeLength({0}, ScoreTicks(96), context);
    ASSERT_EQ(result.notes.size(), 3u);
    EXPECT_DOUBLE_EQ(result.notes[0].length.value(), 2);
    EXPECT_EQ(result.notes[1].pitch, 48);
    EXPECT_EQ(result.notes[2].pitch, 76);
    EXPECT_EQ(result.selection, (NoteSelection{0}));
    // A length of 0 is raised to one tick, 1/48 of a quarter.
    EXPECT_DOUBLE_EQ(
        ScoreEditing::changeLength({0}, ScoreTicks(0), context).notes[0].length.value(), 1 / 48.0);
}

TEST(ScoreEditing, ToggleDot) {
    auto context = contextOf(notesOf({{60, 0, 1}}));
    auto dotted = ScoreEditing::toggleDot({0}, context);
    EXPECT_DOUBLE_EQ(dotted.notes[0].length.value(), 1.5);
    dotted = ScoreEditing::toggleDot({0}, contextOf(dotted.notes));
    EXPECT_DOUBLE_EQ(dotted.notes[0].length.value(), 1);

    ScoreEditContext triplet = contextOf(notesOf({{60, 0, 1}}));
    triplet.reading.placements = {ScorePlacement(0, 0, ScoreTicks(0), ScoreTicks(32))};
    EXPECT_DOUBLE_EQ(ScoreEditing::toggleDot({0}, triplet).notes[0].length.value(), 1);
}

TEST(ScoreEditing, TieJoinsEqualPitches) {
    const auto context = contextOf(notesOf({{60, 0, 1}, {60, 1, 1}, {62, 2, 1}}));
    const auto tied = ScoreEditing::tie({0, 1}, context);
    ASSERT_EQ(tied.notes.size(), 2u);
    EXPECT_DOUBLE_EQ(tied.notes[0].length.value(), 2);
    EXPECT_EQ(tied.selection, (NoteSelection{0}));

    const auto other = ScoreEditing::tie({1}, context);
    EXPECT_EQ(other.notes, context.notes);
    EXPECT_FALSE(other.caret);
}

TEST(ScoreEditing, TransposeClampsAndSettlesOnTheWrittenTick) {
    auto notes = notesOf({{126, 1.03, 0.9}});
    notes[0].quantizeOffset = QuarterNotes(0.1);
    // 126 + 2 passes the top and stops at 127. The played start and length, 1.03 and 0.9, give way
    // to the written 1 and 1, and the quantizeOffset is cleared.
    const auto result = ScoreEditing::transpose({0}, 2, contextOf(notes));
    EXPECT_EQ(result.notes[0].pitch, 127);
    EXPECT_DOUBLE_EQ(result.notes[0].start.value(), 1);
    EXPECT_DOUBLE_EQ(result.notes[0].length.value(), 1);
    EXPECT_EQ(result.notes[0].quantizeOffset, std::nullopt);
}

TEST(ScoreEditing, SharpenAndFlattenKeepTheLetter) {
    auto context = contextOf(notesOf({{62, 1, 1}, {60, 0, 1}}));
    // A spelling is tick, pitch, letter and alter. The list comes back by tick although index 0 is
    // the later note, and 62 sharpened stays a D, letter 1, instead of becoming E flat.
    const auto up = ScoreEditing::spell({0, 1}, true, context);
    EXPECT_EQ(up.spellings,
              (std::vector<ScoreSpelling>{{ScoreTicks(0), 61, 0, 1}, {ScoreTicks(48), 63, 1, 1}}));
    const auto down = ScoreEditing::spell({0}, false, context);
    EXPECT_EQ(down.spellings, (std::vector<ScoreSpelling>{{ScoreTicks(48), 61, 1, -1}}));
    EXPECT_EQ(down.edit.notes[1].pitch, 61);

    context.key = KeySignature(1, false);
    auto fSharp = contextOf(notesOf({{66, 0, 1}}));
    fSharp.key = KeySignature(1, false);
    EXPECT_EQ(ScoreEditing::spell({0}, true, fSharp).spellings,
              (std::vector<ScoreSpelling>{{ScoreTicks(0), 67, 3, 2}}));
    // Already a double sharp in the key of C sharp's neighbour: transposed, not spelled.
    auto doubled = contextOf(notesOf({{67, 0, 1}}));
    doubled.key = KeySignature(7, false);
    const auto result = ScoreEditing::spell({0}, true, doubled);
    EXPECT_EQ(result.edit.notes[0].pitch, 68);
}

TEST(ScoreEditing, KeptSpellingsNameShownNotes) {
    const auto context = contextOf(notesOf({{61, 0, 1}, {63, 1, 1}}));
    const std::vector<ScoreSpelling> stored{
        {ScoreTicks(48), 63, 2, -1}, {ScoreTicks(0), 62, 1, 1}, {ScoreTicks(0), 61, 1, -1}};
    // A stored spelling stays when a shown note has both its tick and its pitch; 62 at tick 0 has
    // none. The stored order is kept, tick 48 before 0.
    EXPECT_EQ(
        ScoreEditing::keptSpellings(stored, context),
        (std::vector<ScoreSpelling>{{ScoreTicks(48), 63, 2, -1}, {ScoreTicks(0), 61, 1, -1}}));
}

TEST(ScoreEditing, StepsByChordOrByEvent) {
    const auto context =
        contextOf(notesOf({{60, 0, 1}, {64, 0, 1}, {62, 1, 1}, {65, 1, 1}, {67, 2, 2}}));
    // One note of a chord is enough to step from, and the whole next chord is selected.
    EXPECT_EQ(ScoreEditing::step({0}, std::nullopt, true, context).selection,
              (NoteSelection{2, 3}));
    EXPECT_EQ(ScoreEditing::step({3}, std::nullopt, false, context).selection,
              (NoteSelection{0, 1}));
    const auto last = ScoreEditing::step({4}, ScoreCaret{0, ScoreTicks(5)}, true, context);
    EXPECT_EQ(last.selection, (NoteSelection{4}));
    EXPECT_EQ(last.caret, (ScoreCaret{0, ScoreTicks(5)}));

    // Without a selection the caret moves to the next event's edge: 100 lies in the half from 96
    // to 192.
    EXPECT_EQ(ScoreEditing::step({}, ScoreCaret{0, ScoreTicks(100)}, true, context).caret,
              (ScoreCaret{0, ScoreTicks(192)}));
    // The measure reads as a quarter, a quarter rest and a half rest, with edges at 0, 48, 96 and
    // 192. From 60, inside the first rest, the caret goes to 96.
    const auto rests = contextOf(notesOf({{60, 0, 1}}));
    EXPECT_EQ(ScoreEditing::step({}, ScoreCaret{0, ScoreTicks(0)}, true, rests).caret,
              (ScoreCaret{0, ScoreTicks(48)}));
    EXPECT_EQ(ScoreEditing::step({}, ScoreCaret{0, ScoreTicks(60)}, true, rests).caret,
              (ScoreCaret{0, ScoreTicks(96)}));
    EXPECT_EQ(ScoreEditing::step({}, ScoreCaret{0, ScoreTicks(0)}, false, rests).caret,
              (ScoreCaret{0, ScoreTicks(0)}));
    EXPECT_EQ(ScoreEditing::step({}, ScoreCaret{0, ScoreTicks(96)}, true, rests).caret,
              (ScoreCaret{0, ScoreTicks(192)}));
    const auto nowhere = ScoreEditing::step({9}, ScoreCaret{3, ScoreTicks(0)}, true, rests);
    EXPECT_EQ(nowhere.selection, (NoteSelection{9}));
    EXPECT_EQ(nowhere.caret, (ScoreCaret{3, ScoreTicks(0)}));
}

}  // namespace
}  // namespace cadrillo
