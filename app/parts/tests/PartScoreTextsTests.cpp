// Texts typed on a part's score: chord symbols stepping by beat, lyrics by note with their
// joining signs, tempo and rehearsal marks, deletions named as such, and the two fill
// commands (lyrics read from the song's "lyrics.md" off the main thread).

#include "app/parts/PartScoreTexts.h"
#include "app/testing/ScoreFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// Wraps the text commands so that they all act on the "Lead" part, looked up anew for each call
// because edits change it.
class ScoreTexting : public ScoreTest {
  protected:
    PartScoreTexts& texts() { return parts->scoreTextEditing(); }
    // Dereferenced without a check, so an entry must be open. Tests assert that first where a step
    // may have closed it.
    const ScoreTextEntry& entry() { return *texts().scoreTextEntry(); }
    void begin(ScoreTextKind kind) { texts().beginScoreText(kind, part("Lead"), song()); }
    // Types one character after another, as the text field reports them.
    void type(std::string_view typed) {
        // Each step sends the whole text with one more character. The entry is read again every
        // time, since a space or joining sign may have moved it on to the next place with an empty
        // text. A failed assertion leaves only this helper, not the test that called it.
        for (const char c : typed) {
            ASSERT_TRUE(texts().scoreTextEntry());
            texts().typeScoreText(entry().text + c, part("Lead"), song());
        }
    }
    void finish() { texts().finishScoreText(part("Lead"), song()); }
    ScoreTexts stored() { return parts->scores().scoreSettings(part("Lead"), song()).texts; }
    // Four quarter notes from the start.
    void writeFour() {
        // The notes start at ticks 0, 48, 96 and 144, the positions the lyric tests expect.
        writeLead({PartNote(72, QuarterNotes(0), QuarterNotes(1), 100),
                   PartNote(74, QuarterNotes(1), QuarterNotes(1), 100),
                   PartNote(76, QuarterNotes(2), QuarterNotes(1), 100),
                   PartNote(77, QuarterNotes(3), QuarterNotes(1), 100)});
    }
};

TEST_F(ScoreTexting, AChordAndASpaceStoreTheChordAndOpenTheNextBeat) {
    begin(ScoreTextKind::chord);
    EXPECT_EQ(entry().tick.value(), 0);
    // The space is a command and not part of the chord: it stores "C" and moves on. The part has
    // no notes, so the step to tick 48 goes by beat.
    type("C ");
    EXPECT_EQ(stored().chords, (std::vector<ChordSymbolMark>{{ScoreTicks(0), "C"}}));
    EXPECT_EQ(undoName(), "Chord Symbol");
    ASSERT_TRUE(texts().scoreTextEntry());
    EXPECT_EQ(entry().tick.value(), 48);
    EXPECT_EQ(entry().text, "");
    EXPECT_EQ(parts->scoreEditing().scoreCaret(lead.id), (ScoreCaret{0, ScoreTicks(48)}));
    // Previous goes back to the chord as stored; Previous at the start closes.
    texts().stepScoreText(false, part("Lead"), song());
    EXPECT_EQ(entry().text, "C");
    texts().stepScoreText(false, part("Lead"), song());
    EXPECT_FALSE(texts().scoreTextEntry());
}

TEST_F(ScoreTexting, LyricsKeepTheirJoiningSignsAndMoveNoteByNote) {
    writeFour();
    select({0});
    begin(ScoreTextKind::lyric);
    // The sign ends the syllable and is stored as the way it joins the next: "ab-" becomes "ab"
    // with a hyphen, and "cd_" becomes "cd" with an extender. Each then opens the next note, at
    // ticks 48 and 96.
    type("ab-");
    EXPECT_EQ(entry().tick.value(), 48);
    type("cd_");
    EXPECT_EQ(entry().tick.value(), 96);
    // With no syllable before it the sign has nothing to join, so it neither moves the entry nor
    // turns into a join.
    type("-");
    EXPECT_EQ(entry().text, "-") << "a lone sign stays as the text";
    EXPECT_EQ(entry().tick.value(), 96);
    finish();
    EXPECT_EQ(stored().lyrics,
              (std::vector<LyricMark>{{ScoreTicks(0), 0, 1, "ab", LyricSyllabic::hyphen},
                                      {ScoreTicks(48), 0, 1, "cd", LyricSyllabic::extend},
                                      {ScoreTicks(96), 0, 1, "-", LyricSyllabic::single}}));
}

TEST_F(ScoreTexting, ClearingALyricDeletesItAndAnUnchangedEntryRecordsNothing) {
    writeFour();
    select({1});
    begin(ScoreTextKind::lyric);
    type("la");
    finish();
    EXPECT_EQ(undoName(), "Lyrics");
    begin(ScoreTextKind::lyric);
    EXPECT_EQ(entry().text, "la");
    finish();
    // Closing the entry with "la" unchanged must not add a third step.
    EXPECT_EQ(parts->undoHistory().history(lead.id)->entries().size(), 2u)
        << "the notes, then the lyric";
    begin(ScoreTextKind::lyric);
    // Emptying a stored lyric and closing removes the mark itself instead of keeping an empty one,
    // and the undo step is named as a deletion.
    texts().typeScoreText("", part("Lead"), song());
    finish();
    EXPECT_EQ(undoName(), "Delete Lyrics");
    EXPECT_TRUE(stored().lyrics.empty());
}

TEST_F(ScoreTexting, TempoTextsReadTheirLastWordAsTheBeat) {
    struct Case {
        const char* typed;
        std::int64_t bpm;
        const char* text;
    };
    // A last word that is a number becomes the beat and leaves the text. Zero is no tempo, so
    // "Allegro 0" stays whole with a beat of 0, just as "Slowly" does; 1500 is held to 999.
    for (const Case c : {Case{"Allegro 120", 120, "Allegro"}, Case{"Allegro 0", 0, "Allegro 0"},
                         Case{"1500", 999, ""}, Case{"Slowly", 0, "Slowly"}}) {
        SCOPED_TRACE(c.typed);
        begin(ScoreTextKind::tempo);
        texts().typeScoreText(c.typed, part("Lead"), song());
        finish();
        // Each case types over the tempo of the one before, so there is still just one mark.
        ASSERT_EQ(stored().tempos.size(), 1u);
        EXPECT_EQ(stored().tempos[0].bpm.value(), c.bpm);
        EXPECT_EQ(stored().tempos[0].text, c.text);
    }
}

TEST_F(ScoreTexting, ALineBreakTypedIntoATextIsStoredAsASpace) {
    begin(ScoreTextKind::staffText);
    texts().typeScoreText("a\nb", part("Lead"), song());
    finish();
    ASSERT_EQ(stored().staffTexts.size(), 1u);
    EXPECT_EQ(stored().staffTexts[0].text, "a b");
    EXPECT_EQ(undoName(), "Staff Text");
}

TEST_F(ScoreTexting, ARehearsalMarkOpensOnItsBarWithTheNextLetter) {
    writeLead({PartNote(72, QuarterNotes(9), QuarterNotes(1), 100)});  // the middle of bar 3
    select({0});
    begin(ScoreTextKind::rehearsal);
    // Quarter 9 is tick 432, inside the bar that begins at quarter 8, which is tick 384. The mark
    // goes to the bar line, not to the note.
    EXPECT_EQ(entry().tick.value(), 384);
    EXPECT_EQ(entry().text, "A");
    finish();
    EXPECT_TRUE(stored().rehearsals.empty()) << "offered, not typed";

    // A "B" in bar 2 is stored directly, without an open entry. The offer for bar 3 then follows
    // on from it with "C".
    ScoreTexts marked = stored();
    marked.rehearsals = {{ScoreTicks(192), "B"}};
    parts->applyScoreTextEdit(marked, "Set Up", part("Lead").id, song().id());
    begin(ScoreTextKind::rehearsal);
    EXPECT_EQ(entry().text, "C");
}

TEST_F(ScoreTexting, BeginningAnotherTextCommitsTheOpenOne) {
    writeFour();
    select({0});
    begin(ScoreTextKind::lyric);
    type("la");
    // The lyric was never finished by hand. Opening another kind of text has to store it first, or
    // the typed word would be lost.
    begin(ScoreTextKind::staffText);
    EXPECT_EQ(stored().lyrics.size(), 1u);
    EXPECT_EQ(entry().kind, ScoreTextKind::staffText);
}

TEST_F(ScoreTexting, AnOpenEntryShowsWhatUndoRestored) {
    begin(ScoreTextKind::chord);
    texts().typeScoreText("Am", part("Lead"), song());
    texts().finishScoreText(part("Lead"), song());
    begin(ScoreTextKind::chord);
    // The undo takes the stored chord away while an entry is open. The entry must show the
    // restored state and count as unedited, so that closing it doesn't write the old chord back.
    parts->undoHistory().undo(part("Lead").id, song().id());
    EXPECT_EQ(entry().text, "");
    EXPECT_FALSE(entry().edited);
}

TEST_F(ScoreTexting, ATriadHeldTwoBarsFillsOneChord) {
    // Eight quarters are two bars. The harmony doesn't change at the second bar line, so a single
    // symbol at the start is enough.
    writeLead({PartNote(60, QuarterNotes(0), QuarterNotes(8), 100),
               PartNote(64, QuarterNotes(0), QuarterNotes(8), 100),
               PartNote(67, QuarterNotes(0), QuarterNotes(8), 100)});
    texts().fillChordSymbols(part("Lead"), song());
    ASSERT_EQ(stored().chords.size(), 1u);
    EXPECT_EQ(stored().chords[0].tick.value(), 0);
    EXPECT_EQ(undoName(), "Fill Chord Symbols");
}

TEST_F(ScoreTexting, FillLyricsPutsOneSyllableOnEachNoteFromTheStart) {
    writeFour();
    ScoreTexts old = stored();
    // An old lyric on the fourth note, which the three new syllables don't reach. Its absence
    // afterwards shows that filling replaces all lyrics and not just those on the notes it uses.
    old.lyrics = {{ScoreTicks(144), 0, 1, "old", LyricSyllabic::single}};
    parts->applyScoreTextEdit(old, "Set Up", part("Lead").id, song().id());
    Library library = *model->library();
    // The heading in brackets and the empty line give no syllables, and the hyphen splits
    // "Sun-shine" over two notes.
    library.writeText("[Verse]\n\nSun-shine day\n", "lyrics.md", songFolder);

    // The file is read away from the main thread, so the lyrics can be checked only once the task
    // has finished.
    await(texts().fillLyrics(part("Lead"), song()));
    EXPECT_EQ(stored().lyrics,
              (std::vector<LyricMark>{{ScoreTicks(0), 0, 1, "Sun", LyricSyllabic::hyphen},
                                      {ScoreTicks(48), 0, 1, "shine", LyricSyllabic::single},
                                      {ScoreTicks(96), 0, 1, "day", LyricSyllabic::single}}));
    EXPECT_EQ(undoName(), "Fill Lyrics");
}

TEST_F(ScoreTexting, FillLyricsWithoutALyricsFileDoesNothing) {
    writeFour();
    await(texts().fillLyrics(part("Lead"), song()));
    EXPECT_TRUE(stored().lyrics.empty());
    // The last step is still the one that wrote the notes: a missing file leaves no empty step to
    // undo.
    EXPECT_EQ(undoName(), "Set Up");
}

}  // namespace
}  // namespace cadrillo
