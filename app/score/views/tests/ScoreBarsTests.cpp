/*
 * Drives the toolbar and the text bar of a live score view with real clicks and keys, then
 * compares what they show with the parts model. Input goes from widget to model, and the widgets
 * catch up when settleView() runs, so a check made before settling could see the old state. The
 * toolbar tests cover selection, undo, help texts and scrolling. The text bar tests follow one
 * text entry held by the model, from its start through commits that move it on to the place where
 * it is stored or deleted.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartScores.h"
#include "app/score/views/ScoreTextBar.h"
#include "app/score/views/ScoreToolFace.h"
#include "app/score/views/ScoreToolbar.h"
#include "app/score/views/tests/ScoreViewFixture.h"
#include "app/testing/LoadLibraryNow.h"

namespace cadrillo {
namespace {

using Toolbar = testsupport::ScoreViewTest;

TEST_F(Toolbar, ShowsTheInputOfThePartsModel) {
    ScoreView& shown = open();
    ScoreToolbar& bar = *shown.toolbar();
    // Counts over the whole set of note values, so that a click which selects the new value
    // without releasing the old one gives 2 and fails.
    const auto selectedValues = [&] {
        int count = 0;
        for (const NoteValue value : allNoteValues)
            count += bar.value(value)->isShownSelected() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(selectedValues(), 1);
    EXPECT_TRUE(bar.value(NoteValue::quarter)->isShownSelected());
    QTest::mouseClick(bar.value(NoteValue::eighth), Qt::LeftButton);
    settleView();
    EXPECT_EQ(selectedValues(), 1);
    EXPECT_TRUE(bar.value(NoteValue::eighth)->isShownSelected());
    QTest::mouseClick(bar.dot(), Qt::LeftButton);
    settleView();
    EXPECT_TRUE(bar.dot()->isShownSelected());
    QTest::mouseClick(bar.triplet(), Qt::LeftButton);
    settleView();
    EXPECT_TRUE(bar.triplet()->isShownSelected());
    // Choosing the triplet has to release the dot, which was selected just before.
    EXPECT_FALSE(bar.dot()->isShownSelected());

    EXPECT_EQ(bar.write()->accessibleName(), QStringLiteral("Write"));
    QTest::mouseClick(bar.write(), Qt::LeftButton);
    settleView();
    EXPECT_TRUE(bar.write()->isShownSelected());
    EXPECT_EQ(bar.write()->accessibleName(), QStringLiteral("Writing"));
    EXPECT_EQ(bar.value(NoteValue::quarter)->toolTip(), QStringLiteral("Quarter note (3)"));

    // Goes over every face of the bar, not just the ones clicked, so a mark or accidental wrongly
    // shown as selected raises the count above 3.
    int selectedOthers = 0;
    for (ScoreToolFace* face : bar.faces())
        if (face->isShownSelected()) ++selectedOthers;
    EXPECT_EQ(selectedOthers, 3) << "write, the 8th and the triplet";
}

TEST_F(Toolbar, UndoAndRedoAreEnabledExactlyWhenThePartCanStep) {
    ScoreView& shown = open();
    ScoreToolbar& bar = *shown.toolbar();
    // Compares the buttons with the undo history itself, so the same check serves before the edit,
    // after it and after the undo.
    const auto check = [&] {
        settleView();
        EXPECT_EQ(bar.undo()->isEnabled(), parts->undoHistory().canUndo(part("Lead"), song()));
        EXPECT_EQ(bar.redo()->isEnabled(), parts->undoHistory().canRedo(part("Lead"), song()));
    };
    check();
    EXPECT_FALSE(bar.undo()->isEnabled());
    // Writing is switched on first so that the letter enters a note; one undo then leaves the part
    // empty again.
    run(ScoreCommand::toggleWriting());
    run(ScoreCommand::letter(2));
    check();
    EXPECT_TRUE(bar.undo()->isEnabled());
    QTest::mouseClick(bar.undo(), Qt::LeftButton);
    check();
    EXPECT_TRUE(bar.redo()->isEnabled());
    EXPECT_TRUE(leadNotes().empty());
    for (ScoreToolFace* face : bar.faces()) {
        if (face == bar.undo() || face == bar.redo()) continue;
        EXPECT_TRUE(face->isEnabled()) << face->toolTip().toStdString();
    }
}

TEST_F(Toolbar, HelpTextsNameTheKeys) {
    ScoreView& shown = open();
    QStringList help;
    for (ScoreToolFace* face : shown.toolbar()->faces())
        help << face->toolTip();
    // QStringList::contains matches whole entries, so both the wording and the key in brackets
    // have to be exact.
    for (const char* text : {"Pianissimo (Ctrl+Alt+2)", "Fermata", "Staccato (\u21E7S)",
                             "Flatten (\u2212)", "Crescendo (<)", "Delete (\u232B)"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text;
}

TEST_F(Toolbar, RowsScrollSidewaysOnTheirOwnWithoutBars) {
    ScoreView& shown = open("Lead", 300);
    // The view is only 300 wide, which makes the row overflow; the assertion on the scroll range
    // below confirms it, as a row that fits could not be moved.
    QScrollArea* entry = shown.toolbar()->entryRow();
    EXPECT_EQ(entry->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_GT(entry->horizontalScrollBar()->maximum(), 0);
    entry->horizontalScrollBar()->setValue(entry->horizontalScrollBar()->maximum());
    EXPECT_EQ(shown.toolbar()->marksRow()->horizontalScrollBar()->value(), 0);
}

// Starts texts through the model instead of a toolbar button; the view under test has to notice
// and show its bar.
class TextBar : public testsupport::ScoreViewTest {
  protected:
    ScoreTextBar& bar() { return *view->textBar(); }
    void begin(ScoreTextKind kind) {
        parts->scoreTextEditing().beginScoreText(kind, part("Lead"), song());
        settleView();
    }
    const std::optional<ScoreTextEntry>& entry() {
        return parts->scoreTextEditing().scoreTextEntry();
    }
    // Settles after each key because a blank or hyphen can commit the text and refill the field,
    // and the next key must meet the field in its new state. Characters are sent as Latin-1, so
    // the text has to stay within that set.
    void typeInField(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(bar().field(), c.toLatin1());
            settleView();
        }
    }
    ScoreTexts stored() { return parts->scores().scoreSettings(part("Lead"), song()).texts; }
};

TEST_F(TextBar, AChordSymbolCommitsOnABlankAndMovesToTheNextBeat) {
    open();
    EXPECT_FALSE(bar().isVisible());
    begin(ScoreTextKind::chord);
    ASSERT_TRUE(bar().isVisible());
    ASSERT_TRUE(bar().field()->hasFocus());
    // While the field has the focus the window finds no score editor, and the view declines undo,
    // leaving it to the field.
    EXPECT_FALSE(ScoreEditorFocus::focused()) << "the field's, not the score's";
    EXPECT_FALSE(view->perform(FocusedEditor::Action::undo));
    EXPECT_EQ(bar().title()->text(), QStringLiteral("Chord Symbol"));
    EXPECT_EQ(bar().place()->text(), QStringLiteral("Bar 1, beat 1"));
    EXPECT_EQ(bar().hints()->text(), QStringLiteral("Space: next beat \u00B7 Return: done"));
    EXPECT_FALSE(bar().verse()->isVisible());
    typeInField(QStringLiteral("Am7 "));
    EXPECT_EQ(undoName(), "Chord Symbol");
    ASSERT_TRUE(entry());
    // A quarter is 48 ticks, so the blank moved the entry from tick 0 to beat 2. The new entry
    // starts unedited and with an empty field.
    EXPECT_EQ(entry()->tick, ScoreTicks{48});
    EXPECT_FALSE(entry()->edited);
    EXPECT_EQ(bar().place()->text(), QStringLiteral("Bar 1, beat 2"));
    EXPECT_TRUE(bar().field()->text().isEmpty());
    EXPECT_TRUE(bar().field()->hasFocus());
}

TEST_F(TextBar, AClearedFieldAndReturnDeleteTheStoredText) {
    open();
    begin(ScoreTextKind::chord);
    typeInField(QStringLiteral("C"));
    QTest::keyClick(bar().field(), Qt::Key_Return);
    settleView();
    EXPECT_FALSE(entry());
    EXPECT_FALSE(bar().isVisible());
    begin(ScoreTextKind::chord);
    // Starting at the same place again loads the stored symbol into the field.
    EXPECT_EQ(bar().field()->text(), QStringLiteral("C"));
    // Return without typing records nothing.
    QTest::keyClick(bar().field(), Qt::Key_Return);
    EXPECT_EQ(undoName(), "Chord Symbol");
    begin(ScoreTextKind::chord);
    QTest::keyClick(bar().field(), Qt::Key_Backspace);
    QTest::keyClick(bar().field(), Qt::Key_Return);
    settleView();
    // An edited field left empty deletes the stored text, under an undo name of its own; the
    // untouched Return before it left the last name standing.
    EXPECT_EQ(undoName(), "Delete Chord Symbol");
}

// The notes start at ticks 0, 48 and 96. A hyphen with no syllable before it is kept as text,
// while "lo-" commits the syllable and moves to the second note at 48.
TEST_F(TextBar, LyricsStepOnAHyphenButALoneHyphenStays) {
    writeLead({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90),
               PartNote(62, QuarterNotes(1), QuarterNotes(1), 90),
               PartNote(64, QuarterNotes(2), QuarterNotes(1), 90)});
    open();
    begin(ScoreTextKind::lyric);
    EXPECT_TRUE(bar().verse()->isVisible());
    typeInField(QStringLiteral("-"));
    EXPECT_EQ(entry()->tick, ScoreTicks{0});
    EXPECT_EQ(bar().field()->text(), QStringLiteral("-"));
    QTest::keyClick(bar().field(), Qt::Key_Backspace);
    typeInField(QStringLiteral("lo-"));
    EXPECT_EQ(entry()->tick, ScoreTicks{48});
    EXPECT_EQ(undoName(), "Lyrics");
    typeInField(QStringLiteral("la"));
    picture(*window, "score-lyric-text-bar");
    // Escape keeps what was typed, as Return does.
    QTest::keyClick(bar().field(), Qt::Key_Escape);
    settleView();
    EXPECT_FALSE(entry());
    // "lo" was stored by the hyphen and "la" by Escape.
    EXPECT_EQ(stored().lyrics.size(), 2u);
}

TEST_F(TextBar, ReadsThePlaceInTheSongsMeter) {
    struct Case {
        std::int64_t beats, unit;
        ScoreTextKind kind;
        std::int64_t tick;
        QString text;
    };
    // With 48 ticks to a quarter, 6/8 counts dotted quarters of 72, so tick 72 is beat 2; in 3/4
    // it is 72 / 48 = 1.5 beats on, beat 2.5. Tick 36 gives 1.75, shown as 1.8. Tick 400 lies in
    // the third bar of 192, and a rehearsal mark names the bar alone. The lyric at 456 ticks is
    // 9.5 beats on but shows the whole beat 10.
    const Case cases[] = {
        {6, 8, ScoreTextKind::chord, 72, QStringLiteral("Bar 1, beat 2")},
        {3, 4, ScoreTextKind::chord, 72, QStringLiteral("Bar 1, beat 2.5")},
        {3, 4, ScoreTextKind::chord, 36, QStringLiteral("Bar 1, beat 1.8")},
        {4, 4, ScoreTextKind::rehearsal, 400, QStringLiteral("Bar 3")},
        {12, 4, ScoreTextKind::lyric, 9 * 48 + 24, QStringLiteral("Bar 1, beat 10")},
        {4, 4, ScoreTextKind::staffText, 192 + 96, QStringLiteral("Bar 2, beat 3")},
    };
    for (const Case& c : cases) {
        ScoreTextEntry at;
        at.kind = c.kind;
        at.tick = ScoreTicks{c.tick};
        EXPECT_EQ(ScoreTextBar::position(at, TimeSignature{c.beats, c.unit}), c.text) << c.tick;
    }
}

TEST_F(TextBar, NextBeatInSixEightIsAHalfBarOn) {
    ASSERT_TRUE(models->records.changeSong(songID, [](SongMeta& meta) {
        meta.timeSignature = TimeSignature{6, 8};
    }));
    // The meter was changed in the stored records; the model has to load them again before the
    // view opens, or the song would still have its old meter.
    loadLibraryNow(*model);
    open();
    // The text begins at the caret, so the caret is placed before begin().
    editing().setScoreCaret(lead.id, {0, ScoreTicks{72}});
    begin(ScoreTextKind::chord);
    EXPECT_EQ(bar().place()->text(), QStringLiteral("Bar 1, beat 2"));
    QTest::mouseClick(bar().next(), Qt::LeftButton);
    settleView();
    ASSERT_TRUE(entry());
    // A beat of 72 on from tick 72 makes 144, the length of a whole 6/8 bar, and so the start of
    // bar 2.
    EXPECT_EQ(entry()->tick, ScoreTicks{144});
    EXPECT_EQ(bar().place()->text(), QStringLiteral("Bar 2, beat 1"));
}

// The model holds one entry for the song's parts together; this view shows Lead, so an entry on
// Keys must leave its bar hidden.
TEST_F(TextBar, EmptyWhileTheTextBelongsToAnotherPart) {
    open();
    parts->scoreTextEditing().beginScoreText(ScoreTextKind::chord, part("Keys"), song());
    settleView();
    EXPECT_FALSE(bar().isVisible());
}

}  // namespace
}  // namespace cadrillo
