/*
 * Drives a score view in a shown window and checks what it engraves, how zoom, keys, clicks and
 * hiding act on it, and which choices its settings bar stores. A test puts any notes or bars it
 * needs into the parts first and then opens the view, so the first engraving already holds them.
 * Input goes in as Qt events or as changes to the shared parts and defaults, and settleView() runs
 * the queued work where a result depends on it. Results are read back from the view's rows or from
 * the stored state, not from pixels; pictures are only saved.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QToolButton>
#include <QWheelEvent>

#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/score/views/ScoreExportMenu.h"
#include "app/score/views/ScoreRowCanvas.h"
#include "app/score/views/ScoreSettingsBar.h"
#include "app/score/views/tests/ScoreViewFixture.h"
#include "core/score/ScoreInstrument.h"

namespace cadrillo {
namespace {

using ScoreViewing = testsupport::ScoreViewTest;

// At zoom 1 a staff space is 8 points, so 200 points would give 200 / 8 = 25 spaces. The page is
// held at 30 instead, while the staff space stays 8: the notes do not shrink to fit the narrow
// view.
TEST_F(ScoreViewing, APageNeverNarrowerThanThirtyStaffSpaces) {
    ScoreView& shown = open("Lead", 200);
    EXPECT_EQ(shown.rows().page.width, 30);
    ASSERT_FALSE(shown.pageArea()->entries().empty());
    EXPECT_EQ(shown.pageArea()->entries().begin()->second->canvas()->drawing().sp, 8);
}

// The page width in staff spaces is kept in quarters: 800 / 8 = 100 and 802 / 8 = 100.25. A
// refresh with the same inputs must reuse the rows, which the count of engravings shows. The
// second half checks the same rule on the memo alone, without a window.
TEST_F(ScoreViewing, EngravesAgainOnlyWhenTheRoundedWidthChanges) {
    ScoreView& shown = open("Lead", 800);
    EXPECT_EQ(shown.rows().page.width, 100);
    const int first = shown.engravings();
    shown.refresh();
    EXPECT_EQ(shown.engravings(), first);
    setPageWidth(802);
    EXPECT_EQ(shown.rows().page.width, 100.25);
    EXPECT_EQ(shown.engravings(), first + 1);

    // 800.9 points round to the same quarter staff space as 800: the rows stay.
    const auto key = [&](double width) {
        // Everything but the width is held fixed, so two keys can differ here only through its
        // rounding. 800.9 / 8 is 100.11, which becomes 100.
        return ScoreMemo::key(*parts, part("Lead"), song(), width, 1.0, false);
    };
    EXPECT_EQ(key(800).width, 100);
    EXPECT_EQ(key(800.9), key(800));
    EXPECT_EQ(key(802).width, 100.25);
    ScoreMemo memo;
    int engraved = 0;
    // Stands in for the real engraving: it counts its calls and returns empty rows, so the count
    // tells whether the memo asked for new ones.
    const auto engrave = [&] {
        ++engraved;
        return ScoreRows();
    };
    memo.rows(key(800), engrave);
    memo.rows(key(800.9), engrave);
    EXPECT_EQ(engraved, 1);
    memo.rows(key(802), engrave);
    EXPECT_EQ(engraved, 2);
}

// Moving the caret or the cursor must not cost a new engraving, but a changed selection is an
// input of the layout and costs exactly one. The count is taken after opening, so the engraving of
// the two notes is not part of it.
TEST_F(ScoreViewing, InputsOfTheLayoutEngraveAgainButTheCaretDoesNot) {
    writeLead({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90),
               PartNote(64, QuarterNotes(1), QuarterNotes(1), 90)});
    ScoreView& shown = open();
    const int before = shown.engravings();
    editing().setScoreCaret(lead.id, {0, ScoreTicks{48}});
    parts->settings().setCursor(part("Lead"), 2);
    settleView();
    EXPECT_EQ(shown.engravings(), before);
    select({1});
    settleView();
    EXPECT_EQ(shown.engravings(), before + 1);
}

// Sends one whole pinch straight to the widget: begin, one zoom event per step, end. The
// magnifications are totals since the pinch began, while a zoom event carries only the change
// since the one before. For {1.2, 2} the values sent are 0.2 and 2 / 1.2 - 1 = 0.667, and 1.2 *
// 1.667 gives 2 again.
void pinch(QWidget& target, std::initializer_list<double> magnifications) {
    const QPointF at(10, 10);
    const auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at,
                                  value, {}, 0);
        QApplication::sendEvent(&target, &event);
    };
    send(Qt::BeginNativeGesture, 0);
    // A pinch starts at magnification 1, so the first step is measured against the untouched size.
    double last = 1;
    for (const double magnification : magnifications) {
        send(Qt::ZoomNativeGesture, magnification / last - 1);
        last = magnification;
    }
    send(Qt::EndNativeGesture, 0);
}

// The stored zoom is the zoom at the start of the pinch times the total magnification, held
// between 0.6 and 2.0.
TEST_F(ScoreViewing, APinchZoomsWithinTheLimitsFromWhereItBegan) {
    ScoreView& shown = open();
    struct Case {
        double from;
        std::initializer_list<double> magnifications;
        double zoom;
    };
    // 1.5 * 2 = 3 is cut to 2.0, 1.5 * 0.3 = 0.45 is raised to 0.6, and 1.0 * 1.5 = 1.5 lies
    // within the limits and stays.
    const Case cases[] = {{1.5, {1.2, 2}, 2.0}, {1.5, {0.3}, 0.6}, {1.0, {1.5}, 1.5}};
    for (const Case& c : cases) {
        ScoreZoom::store(*defaults, c.from);
        pinch(shown, c.magnifications);
        EXPECT_NEAR(storedZoom(), c.zoom, 1e-9) << c.from;
    }
    // A second pinch starts from the zoom the first left.
    pinch(shown, {0.5});
    // The last case left 1.5, and 1.5 * 0.5 = 0.75. The staff space follows once the view has
    // settled: 8 * 0.75 = 6.
    EXPECT_NEAR(storedZoom(), 0.75, 1e-9);
    settleView();
    EXPECT_EQ(shown.pageArea()->entries().begin()->second->canvas()->drawing().sp, 6);
}

// One step multiplies or divides the zoom by 1.2. Smaller is held only by the lower limit 0.6 and
// bigger only by the upper limit 2.0, so a stored zoom outside the limits moves back by single
// steps instead of jumping.
TEST_F(ScoreViewing, SmallerAndBiggerLimitOnlyTheSideTheyMoveTowards) {
    ScoreView& shown = open();
    ScoreSettingsBar& bar = *shown.settingsBar();
    struct Case {
        double from;
        bool bigger;
        double zoom;
    };
    // From 3.0, smaller gives 3.0 / 1.2 = 2.5, still above 2.0 and left there, while bigger falls
    // to 2.0. From 0.3, bigger gives 0.36, still below 0.6, while smaller rises to 0.6. From 0.7,
    // smaller would give 0.583 and stops at 0.6.
    const Case cases[] = {{0.7, false, 0.6}, {0.6, false, 0.6}, {1.8, true, 2.0},
                          {3.0, false, 2.5}, {3.0, true, 2.0},  {0.3, false, 0.6},
                          {0.3, true, 0.36}, {1.0, true, 1.2}};
    for (const Case& c : cases) {
        ScoreZoom::store(*defaults, c.from);
        QTest::mouseClick(c.bigger ? bar.bigger() : bar.smaller(), Qt::LeftButton);
        EXPECT_NEAR(storedZoom(), c.zoom, 1e-9) << c.from << (c.bigger ? " bigger" : " smaller");
    }
    EXPECT_EQ(bar.smaller()->toolTip(), QStringLiteral("Smaller"));

    ScoreZoom::store(*defaults, 1.0);
    const QPointF at(20, 20);
    // An angle delta of 120 is one notch of an ordinary wheel. With Control held it counts as one
    // step bigger, from 1.0 to 1.2.
    QWheelEvent wheel(at, shown.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&shown, &wheel);
    EXPECT_NEAR(storedZoom(), 1.2, 1e-9);
}

// Follows typed keys through to the written MIDI file. The first key, n, turns writing on and adds
// no note, so four characters leave three notes.
TEST_F(ScoreViewing, KeysWriteNotesThatThePartsMIDIFileHolds) {
    ScoreView& shown = open();
    // The keys go to the widget that has the focus, so the window must be active and the view
    // focused before anything is typed.
    window->activateWindow();
    settleView();
    ASSERT_TRUE(shown.hasFocus());
    type(QStringLiteral("nceg"));
    ASSERT_EQ(leadNotes().size(), 3u);
    std::vector<std::string> read = midoWritten("Lead");
    // One line comes first and then one for each note, so three notes make four lines.
    ASSERT_EQ(read.size(), 4u) << read.front();
    // C, E and G nearest the middle of the treble staff, a quarter each, one after another.
    EXPECT_EQ(read[0], "960");
    // A note's line begins with pitch, start and length in ticks, 960 to the quarter. Only that
    // beginning is compared; what follows on the line is left open.
    EXPECT_EQ(read[1].substr(0, 8), "72 0 960");
    EXPECT_EQ(read[2].substr(0, 10), "76 960 960");
    EXPECT_EQ(read[3].substr(0, 11), "79 1920 960");

    // Each letter is an undo step of its own: one undo takes away the last note and keeps the
    // other two, and the file written afterwards agrees.
    QTest::keyClick(&shown, Qt::Key_Z, Qt::ControlModifier);
    settleView();
    EXPECT_EQ(leadNotes().size(), 2u);
    EXPECT_EQ(midoWritten("Lead").size(), 3u);
}

// Qt asks the focused widget with a ShortcutOverride event whether it wants a key before shortcuts
// get it. The view claims its own letters, but must leave Control+Z unclaimed so that a shortcut
// can still have it.
TEST_F(ScoreViewing, AKeyTheMapDoesNotKnowGoesOn) {
    ScoreView& shown = open();
    QKeyEvent known(QEvent::ShortcutOverride, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    QApplication::sendEvent(&shown, &known);
    EXPECT_TRUE(known.isAccepted());
    QKeyEvent unknown(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier,
                      QStringLiteral("z"));
    // A new event starts out accepted. It is set to ignored first, so that it could only end up
    // accepted if someone on its way claimed it.
    unknown.ignore();
    QApplication::sendEvent(&shown, &unknown);
    EXPECT_FALSE(unknown.isAccepted());
}

// Each note is counted once, in one of two groups, and a group without notes drops out of the
// text. In the first case 55 is beyond the range, 92, 93 and 94 are hard for most players and 72
// is neither, giving 1 and 3. With nothing to report the text is empty.
TEST_F(ScoreViewing, NotesOutsideTheInstrumentsRangeAreCounted) {
    struct Case {
        std::vector<int> pitches;
        QString text;
    };
    const Case cases[] = {
        {{55, 92, 93, 94, 72},
         QStringLiteral(
             "1 note beyond the flute's range \u00B7 3 notes high or low for most players")},
        {{92, 93, 94}, QStringLiteral("3 notes high or low for most players")},
        {{97, 50}, QStringLiteral("2 notes beyond the flute's range")},
        {{72}, QString()},
    };
    int made = 0;
    for (const Case& c : cases) {
        std::vector<PartNote> notes;
        for (std::size_t i = 0; i < c.pitches.size(); ++i)
            notes.push_back(
                PartNote(c.pitches[i], QuarterNotes(static_cast<double>(i)), QuarterNotes(1), 90));
        // Every case gets a part with its own title, since open() finds the part by title and
        // would otherwise meet the notes of an earlier case.
        const std::string title = "Flute " + std::to_string(++made);
        addPart(title, InstrumentPreset::flute, notes);
        ScoreView& shown = open(title);
        EXPECT_EQ(shown.pageArea()->rangeWarning(), c.text);
        if (made == 1) picture(*window, "score-range-warning");
    }
}

// A plain click replaces the selection, and a click with Shift adds to it. The numbers in the
// selection are the ids of the notes, here 0 and 1 in the order written.
TEST_F(ScoreViewing, AClickSelectsAndShiftAdds) {
    writeLead({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90),
               PartNote(72, QuarterNotes(2), QuarterNotes(1), 90)});
    ScoreView& shown = open();
    const auto clickHead = [&](std::size_t index, Qt::KeyboardModifiers modifiers) {
        // The head and its row are looked up again for every click, because a changed selection
        // engraves the page anew.
        const ScoreHead& head = shown.rows().page.heads.at(index);
        ScoreRowEntry* entry = shown.pageArea()->entries().at(head.system);
        const double sp = shown.sp();
        // Heads are placed in staff spaces on the whole page, but the click needs pixels within
        // one row. Half a space to the right lands on the head rather than its left edge, and the
        // row's top is taken off the height before both are scaled by sp.
        const QPoint at(static_cast<int>((head.x + 0.5) * sp),
                        static_cast<int>((head.y - entry->canvas()->drawing().row.top) * sp));
        QTest::mouseClick(entry, Qt::LeftButton, modifiers, at);
        settleView();
    };
    ASSERT_EQ(shown.rows().page.heads.size(), 2u);
    clickHead(0, Qt::NoModifier);
    EXPECT_EQ(parts->settings().selection(part("Lead")), (std::set<std::int64_t>{0}));
    clickHead(1, Qt::ShiftModifier);
    EXPECT_EQ(parts->settings().selection(part("Lead")), (std::set<std::int64_t>{0, 1}));
    clickHead(1, Qt::NoModifier);
    EXPECT_EQ(parts->settings().selection(part("Lead")), (std::set<std::int64_t>{1}));

    // While a chord symbol is typed, a click moves the typing and selects nothing.
    parts->scoreTextEditing().beginScoreText(ScoreTextKind::chord, part("Lead"), song());
    settleView();
    clickHead(0, Qt::NoModifier);
    EXPECT_EQ(parts->settings().selection(part("Lead")), (std::set<std::int64_t>{1}));
    ASSERT_TRUE(parts->scoreTextEditing().scoreTextEntry());
    EXPECT_EQ(parts->scoreTextEditing().scoreTextEntry()->tick, ScoreTicks{0});
}

// The view gets a Hide event both when its window is minimised and when it is itself hidden, but
// only the second may end the typing. Both ways are tried on the same entry, one after the other.
TEST_F(ScoreViewing, MinimisingTheWindowKeepsTheTextBeingTypedAndLeavingEndsIt) {
    ScoreView& shown = open();
    parts->scoreTextEditing().beginScoreText(ScoreTextKind::chord, part("Lead"), song());
    settleView();
    ASSERT_TRUE(parts->scoreTextEditing().scoreTextEntry());
    // Counts Hide events and returns false, so that the view still receives them. Without the
    // count the test could pass on a platform where minimising never reaches the view.
    struct Hides : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide) ++count;
            return false;
        }
    } hides;
    shown.installEventFilter(&hides);
    window->showMinimized();
    settleView();
    EXPECT_EQ(hides.count, 1) << "the view heard of the minimising";
    EXPECT_TRUE(parts->scoreTextEditing().scoreTextEntry()) << "the desktop hid the window";
    window->showNormal();
    settleView();
    shown.removeEventFilter(&hides);
    ASSERT_TRUE(shown.isVisible());
    EXPECT_TRUE(parts->scoreTextEditing().scoreTextEntry());
    shown.hide();
    settleView();
    EXPECT_FALSE(parts->scoreTextEditing().scoreTextEntry()) << "the view left the screen";
}

// With 120 bars on a page 400 / 8 = 50 spaces wide there are more rows than the view can show.
// Entries are keyed by row number from 0, so the last key is rows - 1; it is missing at first and
// there as soon as the scroll bar reaches its end, with no settling in between.
TEST_F(ScoreViewing, RowsAreMadeAsTheyComeIntoView) {
    parts->records().setBars(part("Lead").id, song().id(), 120);
    ScoreView& shown = open("Lead", 400);
    const std::size_t rows = shown.rows().rows.size();
    ASSERT_GT(rows, 6u);
    EXPECT_LT(shown.pageArea()->entries().size(), rows);
    EXPECT_FALSE(shown.pageArea()->entries().contains(static_cast<std::int64_t>(rows) - 1));
    QScrollBar* bar = shown.pageArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_TRUE(shown.pageArea()->entries().contains(static_cast<std::int64_t>(rows) - 1));
}

// Undo and redo names are empty until there is a step to name. Turning writing on is not a step;
// the letter after it is, and undoing it moves its name from undo to redo.
TEST_F(ScoreViewing, IsTheFocusedScoreEditorNamingItsSteps) {
    ScoreView& shown = open();
    window->activateWindow();
    shown.setFocus();
    settleView();
    ASSERT_EQ(FocusedEditor::focused(FocusedEditor::Kind::scoreEditor), &shown);
    EXPECT_EQ(shown.undoName(), std::nullopt);
    EXPECT_EQ(shown.redoName(), std::nullopt);
    run(ScoreCommand::toggleWriting());
    run(ScoreCommand::letter(0));
    EXPECT_EQ(shown.undoName(), "Write Note");
    ASSERT_TRUE(shown.perform(FocusedEditor::Action::undo));
    EXPECT_EQ(shown.undoName(), std::nullopt);
    EXPECT_EQ(shown.redoName(), "Write Note");
    EXPECT_FALSE(shown.perform(FocusedEditor::Action::copy));
    ASSERT_TRUE(ScoreEditorFocus::focused());

    // Giving the focus to the window itself takes it from the view, and then no score editor may
    // be reported as focused.
    window->setFocus();
    settleView();
    EXPECT_FALSE(ScoreEditorFocus::focused());
}

// Hiding the view ends the entry but keeps what was typed: the text becomes an undo step. This
// happens during hide() itself, as nothing is settled before the checks.
TEST_F(ScoreViewing, GoingAwayEndsTheTextTypedOnItsPart) {
    ScoreView& shown = open();
    parts->scoreTextEditing().beginScoreText(ScoreTextKind::staffText, part("Lead"), song());
    parts->scoreTextEditing().typeScoreText("dolce", part("Lead"), song());
    shown.hide();
    EXPECT_FALSE(parts->scoreTextEditing().scoreTextEntry());
    EXPECT_EQ(undoName(), "Staff Text");
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using ScoreSettingsPickers = testsupport::ScoreViewTest;

// Emits aboutToShow by hand, so that a menu filled on that signal has its items without a popup
// being opened. Separators are left out, so the sizes and positions the tests check count real
// choices only.
QStringList itemsOf(QToolButton& picker) {
    emit picker.menu()->aboutToShow();
    QStringList titles;
    for (QAction* action : picker.menu()->actions())
        if (!action->isSeparator()) titles << action->text();
    return titles;
}

// Triggers the first item with exactly that title and returns at once, so the list is not walked
// further after the choice has acted. A title that is not found marks the test as failed but lets
// it go on.
void choose(QToolButton& picker, const QString& title) {
    emit picker.menu()->aboutToShow();
    for (QAction* action : picker.menu()->actions())
        if (action->text() == title) return action->trigger();
    ADD_FAILURE() << "no item " << title.toStdString();
}

// A narrow window: the row's controls wrap onto a second row instead of running past the
// view's edge.
TEST_F(ScoreSettingsPickers, ANarrowViewShowsEveryControlOfTheRowWhole) {
    ScoreView& shown = open("Keys", 400);
    ScoreSettingsBar& bar = *shown.settingsBar();
    const QRect view = shown.rect();
    std::vector<QRect> placed;
    for (QWidget* control :
         {static_cast<QWidget*>(bar.detail()), static_cast<QWidget*>(bar.clef()),
          static_cast<QWidget*>(bar.instrument()), static_cast<QWidget*>(bar.concertPitch()),
          static_cast<QWidget*>(shown.exportMenu()), static_cast<QWidget*>(bar.smaller()),
          static_cast<QWidget*>(bar.bigger())}) {
        // Controls may sit in different parents, so their places are mapped to the view's
        // coordinates before they are compared.
        const QRect at(control->mapTo(&shown, QPoint(0, 0)), control->size());
        SCOPED_TRACE(control->metaObject()->className() + (" " + control->toolTip().toStdString()));
        EXPECT_TRUE(control->isVisible());
        EXPECT_TRUE(view.contains(at)) << at.x() << "+" << at.width() << " in " << view.width();
        EXPECT_GE(control->width(), control->sizeHint().width());
        // Comparing each control with those placed before it covers every pair once.
        for (const QRect& other : placed)
            EXPECT_FALSE(other.intersects(at));
        placed.push_back(at);
    }
    EXPECT_GT(bar.height(), bar.detail()->height() * 2) << "the row wrapped";
    picture(shown, "settings-row-narrow");
}

// Makes each choice through its menu and reads it back from the part's stored settings. The first
// item of the clef and instrument menus clears the choice, which is stored as no value rather than
// as a clef or instrument of its own.
TEST_F(ScoreSettingsPickers, ChooseHowThePartIsWritten) {
    ScoreView& shown = open("Keys");
    ScoreSettingsBar& bar = *shown.settingsBar();
    // Asks the store anew on each call, so a check sees the latest choice and not a copy taken
    // earlier.
    const auto stored = [&] { return parts->scores().scoreSettings(part("Keys"), song()); };
    EXPECT_EQ(itemsOf(*bar.detail()), (QStringList{"Easy", "8ths", "16ths", "16ths & Triplets"}));
    choose(*bar.detail(), QStringLiteral("16ths"));
    EXPECT_EQ(stored().detail, ScoreDetail::sixteenths);

    const QStringList clefs = itemsOf(*bar.clef());
    ASSERT_EQ(clefs.size(), 7);
    EXPECT_TRUE(clefs.front().startsWith(QStringLiteral("Automatic (")));
    EXPECT_FALSE(clefs.contains(QStringLiteral("Percussion")));
    choose(*bar.clef(), QStringLiteral("Bass"));
    EXPECT_EQ(stored().clef, ScoreClef::bass);
    settleView();
    EXPECT_EQ(bar.clef()->text(), QStringLiteral("Bass"));
    choose(*bar.clef(), clefs.front());
    EXPECT_EQ(stored().clef, std::nullopt);

    const QStringList instruments = itemsOf(*bar.instrument());
    EXPECT_EQ(instruments.front(), QStringLiteral("From the sound (concert pitch)"));
    const auto trumpet = ScoreInstrument::withID("trumpetBb");
    ASSERT_TRUE(trumpet);
    choose(*bar.instrument(), QString::fromStdString(trumpet->name));
    EXPECT_EQ(stored().instrument, "trumpetBb");
    choose(*bar.instrument(), instruments.front());
    EXPECT_EQ(stored().instrument, std::nullopt);

    // Concert pitch is kept in the defaults as the text "true", unlike the choices above, which
    // belong to the part and the song.
    QTest::mouseClick(bar.concertPitch(), Qt::LeftButton);
    EXPECT_EQ(defaults->data(ScoreZoom::concertPitchKey), "true");
    EXPECT_TRUE(bar.concertPitch()->isChecked());
}

}  // namespace
}  // namespace cadrillo
