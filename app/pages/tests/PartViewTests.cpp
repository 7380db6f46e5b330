// The part editor's controls over the parts model on fake time: recording through the
// count-in, playing with the take, bouncing, note repeat, step input and the playing
// keyboard, with the part's MIDI file read back.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "app/kit/Stepper.h"
#include "app/pages/PartView.h"
#include "app/parts/PartBounce.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartStepInput.h"
#include "app/parts/PartsWithTake.h"
#include "app/parts/views/KeyboardView.h"
#include "app/parts/views/PartKeyboard.h"
#include "app/parts/views/StepInputPanel.h"
#include "app/roll/RollController.h"
#include "app/roll/RollZoom.h"
#include "app/roll/views/PianoRollView.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/testing/PartEditorFixture.h"
#include "app/testing/Pictures.h"
#include "core/library/SongParts.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// Drives the part editor as a user would, through its buttons, menus and key events, and checks
// the outcome in the widgets, in the shared parts model and in the files on disk. Tests open one
// or more views with open(), find menu entries by text with item(), and let pending work run with
// pump() before they look at the result. Recording tests start with countIn(), which returns the
// downbeat, and then set the time relative to it with at(), so a key's recorded position follows
// from the at() call before it. The stored-note helpers call written() before they read the part's
// MIDI file back.
class PartEditor : public PartEditorTest {
  protected:
    PartView& open(const InstrumentPart& shown) {
        return show(new PartView(environment, song(), shown));
    }
    // Emits aboutToShow by hand, as Qt does before a menu pops up, so that entries filled or
    // renamed at that moment are current. It lists the top level alone: a submenu appears as its
    // title, and separators are left out.
    static QStringList items(QToolButton* button) {
        emit button->menu()->aboutToShow();
        QStringList texts;
        for (QAction* item : button->menu()->actions())
            if (!item->isSeparator()) texts << item->text();
        return texts;
    }
    // Searches depth first and emits aboutToShow again for each submenu it enters, so menus filled
    // on opening can be searched too. An action's own text is compared before its submenu is
    // entered, the first match wins, and null means that no level has the text.
    static QAction* item(QMenu* menu, const QString& text) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) return action;
            if (action->menu())
                if (QAction* inner = item(action->menu(), text)) return inner;
        }
        return nullptr;
    }
    std::vector<ControllerEvent> storedControllers() {
        written();
        Library library = *model->library();
        return SongParts(library).readPartMIDI(part(), songFolder);
    }
    std::vector<PartNote> storedNotes() {
        written();
        Library library = *model->library();
        return SongParts(library).readPartNotes(part(), songFolder);
    }
    // The notes the test added to the part's first three, by start.
    std::vector<PartNote> added() {
        // Compares by equality with the starting notes, so a starting note that was altered would
        // count as added too. The sort lets tests compare whole lists, and take back() as the
        // latest note, without relying on the model's order.
        std::vector<PartNote> found;
        for (const PartNote& note : notes())
            if (!std::ranges::count(startNotes(), note)) found.push_back(note);
        std::ranges::sort(found,
                          [](const PartNote& a, const PartNote& b) { return a.start < b.start; });
        return found;
    }
    KeyboardView* pianoKeys(PartView& view) { return view.keyboard()->keyboard(); }
};

TEST_F(PartEditor, RecordShowsTheCountInThenStopAndLocksTheRestOfTheRow) {
    PartView& view = open(keys);
    EXPECT_EQ(view.recordButton()->text(), "Record");
    // The count-in has begun but the downbeat has not come yet, so the button must show the state
    // in between. The returned time is the zero point for the at() calls below.
    const HostTime downbeat = countIn([&] { view.recordButton()->click(); });
    EXPECT_EQ(view.recordButton()->text(), "Count-in…");
    for (QWidget* control : std::initializer_list<QWidget*>{
             view.backToStartButton(), view.playButton(), view.stepInputButton(),
             view.repeatButton(), view.instrumentButton(), view.barsStepper(), view.moreButton()})
        EXPECT_FALSE(control->isEnabled());
    // Record stays enabled while the rest of the row is locked, since it is the control that ends
    // the attempt.
    EXPECT_TRUE(view.recordButton()->isEnabled());
    // Just past the downbeat the count-in is over; pump() then lets the view take up the new
    // state.
    at(downbeat, 0.1);
    pump();
    EXPECT_EQ(view.recordButton()->text(), "Stop");
    savePicture(window.get(), "recording.png");
    view.recordButton()->click();
    pump();
    EXPECT_EQ(view.recordButton()->text(), "Record");
    EXPECT_TRUE(view.playButton()->isEnabled());

    // Pressed during the count-in, it ends the attempt.
    countIn([&] { view.recordButton()->click(); });
    // Asserted before the second click, so that the click is known to fall inside the count-in and
    // not into a running recording.
    ASSERT_EQ(view.recordButton()->text(), "Count-in…");
    view.recordButton()->click();
    pump();
    EXPECT_EQ(parts->recording().recordingPartID(), std::nullopt);
    EXPECT_EQ(view.recordButton()->text(), "Record");
}

TEST_F(PartEditor, WithTakeFollowsWhereThePartCameFrom) {
    // A part that was not made from a take offers neither the button nor the menu entry.
    PartView& plain = open(keys);
    EXPECT_FALSE(plain.withTakeButton()->isVisible());
    EXPECT_FALSE(items(plain.moreButton()).contains("Play with Whole Take"));

    const Take take = addTake();
    // Two parts come from the same take but from different sources: "whole" gets the button in the
    // row, while "bass" gets the entry in the More menu. The whole-take part must not offer it in
    // both places.
    const InstrumentPart whole = madeFrom(keys.id, take, "whole");
    const InstrumentPart stem =
        madeFrom(addPart("Bass", InstrumentPreset::bass,
                         {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)})
                     .id,
                 take, "bass");
    PartView& wholeView = open(whole);
    PartView& stemView = open(stem);
    EXPECT_TRUE(wholeView.withTakeButton()->isVisible());
    EXPECT_FALSE(items(wholeView.moreButton()).contains("Play with Whole Take"));
    EXPECT_TRUE(items(stemView.moreButton()).contains("Play with Whole Take"));

    // While one part prepares, the button shows progress and waits on every part.
    wholeView.withTakeButton()->click();
    // Checked before pump(), while the preparation is still pending. After pump() playback has
    // started and this state is gone.
    ASSERT_EQ(parts->withTake().preparingWithTake(), keys.id);
    EXPECT_EQ(wholeView.withTakeButton()->text(), "With Take");
    EXPECT_FALSE(wholeView.withTakeButton()->isEnabled());
    // The other part's button is disabled as well, because a preparation blocks them all and not
    // just the one that was clicked.
    EXPECT_FALSE(stemView.withTakeButton()->isEnabled());
    pump();
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(wholeView.withTakeButton()->text(), "Stop");
    // Only the part that is playing turns its button into Stop; the other keeps its label although
    // both share one player.
    EXPECT_EQ(stemView.withTakeButton()->text(), "With Take");
    wholeView.withTakeButton()->click();
    pump();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(wholeView.withTakeButton()->text(), "With Take");
}

TEST_F(PartEditor, BounceToTakeTurnsIntoCancelBounceWhileThePartBounces) {
    const InstrumentPart bass = addPart("Bass", InstrumentPreset::bass,
                                        {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)});
    PartView& view = open(keys);
    PartView& other = open(bass);
    // No pump() follows the trigger, so the bounce is still under way when the next lines look at
    // it.
    item(view.moreButton()->menu(), "Bounce to Take")->trigger();
    ASSERT_EQ(parts->bounces().bouncing(), keys.id);
    // The entry changes its text in place at the top of the menu. That is why items() is read
    // afresh each time and not kept from an earlier look.
    EXPECT_EQ(items(view.moreButton()).front(), "Cancel Bounce");
    // The other part keeps the wording "Bounce to Take" but can't start one: while a bounce runs,
    // a second is refused in the menu.
    EXPECT_FALSE(item(other.moreButton()->menu(), "Bounce to Take")->isEnabled());
    item(view.moreButton()->menu(), "Cancel Bounce")->trigger();
    pump();
    EXPECT_EQ(parts->bounces().bouncing(), std::nullopt);
    // A cancelled bounce must leave no take in the song, not even an unfinished one.
    EXPECT_TRUE(song().takes().empty());
    EXPECT_EQ(items(view.moreButton()).front(), "Bounce to Take");
}

TEST_F(PartEditor, ARateTurnsNoteRepeatOnAndAGateOrVelocityDoesNot) {
    PartView& view = open(keys);
    QMenu* menu = view.repeatButton()->menu();
    // Gate and velocity are stored while note repeat is off, "50%" as 0.5 and "110" as 110, and
    // the button's label stays plain.
    item(menu, "50%")->trigger();
    item(menu, "110")->trigger();
    EXPECT_FALSE(parts->settings().noteRepeatOn());
    EXPECT_EQ(parts->settings().noteRepeat().gate, 0.5);
    EXPECT_EQ(parts->settings().noteRepeat().velocity, 110);
    EXPECT_EQ(view.repeatButton()->text(), "Repeat");
    // Choosing a rate does two things at once: it stores the rate and switches note repeat on,
    // after which the button names the rate.
    item(menu, "1/8T")->trigger();
    pump();
    EXPECT_TRUE(parts->settings().noteRepeatOn());
    EXPECT_EQ(parts->settings().noteRepeat().rate, NoteRepeat::Rate::eighthTriplet);
    EXPECT_EQ(view.repeatButton()->text(), "Repeat 1/8T");
}

TEST_F(PartEditor, TheConfirmationsNameThePartInCurlyQuotesAndOnlyTheirButtonActs) {
    PartView& view = open(keys);
    item(view.moreButton()->menu(), "Delete Part")->trigger();
    ASSERT_TRUE(view.confirmation());
    // The same question is checked as title and as text, because on macOS a message box does not
    // show its window title.
    EXPECT_EQ(view.confirmation()->windowTitle(), "Delete “Keys”?");
    EXPECT_EQ(view.confirmation()->text(), "Delete “Keys”?") << "shown in the sheet itself";
    EXPECT_EQ(view.confirmation()->informativeText(), "Its MIDI file goes to Recently Deleted.");
    savePicture(view.confirmation(), "delete-confirmation.png");
    // Dismissing the box must leave the part alone. The second round below opens a new
    // confirmation and presses the button that carries the action's name.
    view.confirmation()->reject();
    pump();
    EXPECT_EQ(song().parts().size(), 1u);
    item(view.moreButton()->menu(), "Delete Part")->trigger();
    for (QAbstractButton* button : view.confirmation()->buttons())
        if (button->text() == "Delete Part") button->click();
    pump();
    EXPECT_TRUE(song().parts().empty());
}

TEST_F(PartEditor, WithoutItsMIDIFileThePartKeepsItsRecordAndItsDeletionPromisesNoFile) {
    // The file is removed behind the application's back, so the library has to be reloaded and the
    // caches cleared before the view opens; otherwise notes read earlier could hide the loss.
    fs::remove(midiFile());
    reloadFromOutside();
    parts->clearCaches();
    // The song lists the record still; its parts present do not.
    ASSERT_EQ(song().meta.parts.size(), 1u);
    // Copied out of the song's metadata, since song().parts() no longer offers this part.
    const InstrumentPart record = song().meta.parts.front();
    PartView& view = open(record);
    ASSERT_TRUE(view.unreadableNotice()->isVisible());
    EXPECT_EQ(view.unreadableNotice()->text(),
              PartView::unreadableText(PartUnreadable::midiMissing, record));
    savePicture(window.get(), "part-missing-midi.png");

    const fs::path songFile = songFolder / "song.json";
    // The whole text of song.json is kept, so that a change to any field shows up in the
    // comparison below, not only one to the bar count.
    const std::string before = readFile(songFile);
    EXPECT_FALSE(view.barsStepper()->isEnabled());
    // Both directions are tried with real clicks, which a disabled button ignores. The call to the
    // model after the loop goes round the widgets, so the refusal is checked there separately.
    for (QToolButton* step : {view.barsStepper()->plus(), view.barsStepper()->minus()}) {
        QTest::mouseClick(step, Qt::LeftButton);
        pump();
    }
    // Nor does the model change it when asked.
    parts->records().setBars(record.id, songID, record.bars + 1);
    // Pending writes are brought to disk first; without this the comparison could pass merely
    // because a save had not happened yet.
    written();
    pump();
    EXPECT_EQ(readFile(songFile), before);

    item(view.moreButton()->menu(), "Delete Part")->trigger();
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->text(), "Delete “Keys”?");
    // With no MIDI file there is nothing to send to Recently Deleted, so the second sentence of
    // the usual confirmation is left empty.
    EXPECT_EQ(view.confirmation()->informativeText(), "");
    savePicture(view.confirmation(), "delete-confirmation-missing-midi.png");
    view.confirmation()->reject();
    pump();
}

TEST_F(PartEditor, NotesRecordedOutOfSightComeIntoViewAtStop) {
    PartView& view = open(keys);
    ASSERT_TRUE(view.roll() && view.roll()->editor() && view.roll()->editor()->roll());
    RollZoom& zoom = view.roll()->editor()->roll()->zoom();
    RollGrid& grid = *view.roll()->editor()->body()->grid();
    // Whether the grid shows the whole of an eighth of that pitch starting there.
    const auto shows = [&](int pitch, double start = 0) {
        const RollRect r =
            zoom.metrics().noteRect(PartNote(pitch, QuarterNotes(start), QuarterNotes(0.5), 100));
        const int x = grid.horizontalScrollBar()->value();
        const int y = grid.verticalScrollBar()->value();
        return r.left() >= x && r.right() <= x + grid.viewport()->width() && r.top() >= y &&
               r.bottom() <= y + grid.viewport()->height();
    };
    // C4 to C5 in view, the lowest row shown just under C4.
    const RollRect b3 = zoom.metrics().noteRect(PartNote(59, QuarterNotes(0), QuarterNotes(1), 1));
    // Puts the bottom edge of pitch 59 on the viewport's bottom edge, which leaves every lower
    // pitch out of sight.
    grid.verticalScrollBar()->setValue(static_cast<int>(b3.bottom()) - grid.viewport()->height());
    pump();
    ASSERT_TRUE(shows(60) && shows(72));
    // Pitch 53 is the highest that will be recorded. If it is hidden now, so are the lower ones,
    // and seeing them later proves that the view scrolled.
    ASSERT_FALSE(shows(53));

    QWidget* keyboard = pianoKeys(view);
    const HostTime downbeat = countIn([&] { view.recordButton()->click(); });
    keyboard->setFocus();
    const QString typed = QStringLiteral("asdf");
    // Key i goes down at i and up at i + 0.5, which gives four eighths starting on quarters 0 to
    // 3. The upper-case character doubles as the Qt key code, which holds for Latin letters.
    for (int i = 0; i < typed.size(); ++i) {
        at(downbeat, i);
        sendKey(keyboard, QEvent::KeyPress, typed[i].toUpper().unicode(), typed[i]);
        at(downbeat, i + 0.5);
        sendKey(keyboard, QEvent::KeyRelease, typed[i].toUpper().unicode(), typed[i]);
    }
    view.recordButton()->click();
    pump();
    // Four and not seven: the recording replaces the three notes the part started with.
    ASSERT_EQ(storedNotes().size(), 4u);
    for (const PartNote& note : storedNotes()) {
        EXPECT_GE(note.pitch, 48);
        EXPECT_LE(note.pitch, 53);
        // The recorded start is passed along, so the view must have come to rest where each note
        // is visible sideways as well as up and down.
        EXPECT_TRUE(shows(note.pitch, note.start.value())) << int(note.pitch);
    }
    savePicture(window.get(), "recorded-notes-in-view.png");
}

TEST_F(PartEditor, KeysTypedAfterAClickOnRecordPlayIntoTheTake) {
    PartView& view = open(keys);
    // Qt reports a focus widget only for the active window, so without this the focus check below
    // would see nothing.
    QApplication::setActiveWindow(window.get());
    // Folded first, so that finding the keyboard unfolded after the click shows that starting to
    // record opened it.
    view.keyboard()->foldButton()->click();
    pump();
    ASSERT_TRUE(view.keyboard()->folded());
    // Uses a mouse click and not click(), because a mouse press can move the focus to the button
    // while click() never does. Only this way is the handover of the focus put to the test.
    const HostTime downbeat =
        countIn([&] { QTest::mouseClick(view.recordButton(), Qt::LeftButton); });
    EXPECT_FALSE(view.keyboard()->folded()) << "shown to be played";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, pianoKeys(view)) << "the keyboard has the typed keys, not the button";
    at(downbeat, 0);
    sendKey(focused, QEvent::KeyPress, Qt::Key_A, "a");
    EXPECT_EQ(view.keyboard()->held(), std::set<std::uint8_t>{48}) << "it sounds";
    at(downbeat, 1);
    sendKey(focused, QEvent::KeyRelease, Qt::Key_A, "a");
    QTest::mouseClick(view.recordButton(), Qt::LeftButton);
    pump();
    // Pressed at 0 and released at 1 gives one quarter note at the default typing velocity of 100,
    // with the first white key at pitch 48.
    EXPECT_EQ(storedNotes(), std::vector{PartNote(48, QuarterNotes(0), QuarterNotes(1), 100)});
}

TEST_F(PartEditor, TheFocusedKeyboardStepsNotesInAndAHeldKeyPlaysOnce) {
    PartView& view = open(keys);
    view.stepInputButton()->click();
    pump();
    ASSERT_TRUE(view.stepPanel()->isVisible());
    savePicture(window.get(), "editor-roll.png");
    QWidget* keyboard = pianoKeys(view);
    keyboard->setFocus();
    type(keyboard, "asd");
    // Each key enters one step of 0.25 quarter and moves on by the same amount, so the starts are
    // 0, 0.25 and 0.5. Step input uses its own velocity of 80, not the 100 of the typing keys.
    EXPECT_EQ(added(), (std::vector{PartNote(48, QuarterNotes(0), QuarterNotes(0.25), 80),
                                    PartNote(50, QuarterNotes(0.25), QuarterNotes(0.25), 80),
                                    PartNote(52, QuarterNotes(0.5), QuarterNotes(0.25), 80)}));
    // A held "f": the system's repeats add nothing.
    sendKey(keyboard, QEvent::KeyPress, Qt::Key_F, "f");
    // Auto-repeat arrives here as pairs of release and press marked as repeats. The releases must
    // be ignored too, or each following press would count as a new one.
    for (int repeat = 0; repeat < 3; ++repeat) {
        sendKey(keyboard, QEvent::KeyRelease, Qt::Key_F, "f", Qt::NoModifier, true);
        sendKey(keyboard, QEvent::KeyPress, Qt::Key_F, "f", Qt::NoModifier, true);
    }
    sendKey(keyboard, QEvent::KeyRelease, Qt::Key_F, "f");
    EXPECT_EQ(added().size(), 4u);
    // The three starting notes plus the four steps; step input adds to the part where recording
    // replaces its notes.
    EXPECT_EQ(storedNotes().size(), 7u) << "written to the part's file";

    // "-" makes the last step longer; with Ctrl it doesn't.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(keyboard, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(added().back(), PartNote(53, QuarterNotes(0.75), QuarterNotes(0.25), 80));
    // The last note keeps its start at 0.75 and grows by one step, from 0.25 to 0.5.
    QTest::keyClick(keyboard, Qt::Key_Minus);
    EXPECT_EQ(added().back(), PartNote(53, QuarterNotes(0.75), QuarterNotes(0.5), 80));
}

TEST_F(PartEditor, TypingKeysKeepTheirBoundsAndLetMenusHaveTheirShortcuts) {
    PartView& view = open(keys);
    PartKeyboard& strip = *view.keyboard();
    QWidget* keyboard = pianoKeys(view);
    keyboard->setFocus();
    pump();
    EXPECT_TRUE(strip.hint()->text().endsWith("velocity 100, Tab sustain"));
    savePicture(window.get(), "focused-keyboard.png");
    const struct {
        QString keys;
        int lowest;
        QString range;
    } octaves[] = {{"zzzzzz", 12, "C0–C2"}, {"xxxxxxxxx", 96, "C7–C9"}, {"z", 84, "C6–C8"}};
    // The cases run on one keyboard and build on each other. From 48, six octaves down would be
    // -24 and stop at 12; nine up from there would be 120 and stop at 96; one down gives 84.
    for (const auto& c : octaves) {
        type(keyboard, c.keys);
        EXPECT_EQ(strip.lowest(), c.lowest) << c.keys.toStdString();
        EXPECT_EQ(strip.range()->text(), c.range);
    }
    // From 100: four "v" reach 127; twelve "c" reach 4 and the thirteenth 1.
    const struct {
        char key;
        int presses;
        int velocity;
    } velocities[] = {{'v', 3, 124}, {'v', 4, 127}, {'c', 12, 4}, {'c', 13, 1}};
    for (const auto& c : velocities) {
        // A new keyboard for each case, so that every count starts from 100. A press changes the
        // velocity by 8: three "v" give 124 and a fourth stops at 127. The lower bound is 1
        // because MIDI reads a note-on with velocity 0 as a note-off.
        PartKeyboard fresh(*parts, keys);
        fresh.show();
        for (int press = 0; press < c.presses; ++press)
            type(fresh.keyboard(), QString(QChar(c.key)));
        EXPECT_EQ(fresh.typingVelocity(), c.velocity) << c.key << " x" << c.presses;
    }

    // Ctrl, Alt or Meta with a letter is left to the menus; Shift still plays.
    for (const Qt::KeyboardModifier modifier :
         {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        // The event is built here and not by sendKey(), so that its accepted flag can be read
        // afterwards. An event left unaccepted is free to be handled elsewhere.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, modifier, "a");
        QApplication::sendEvent(keyboard, &press);
        EXPECT_FALSE(press.isAccepted());
        EXPECT_TRUE(strip.held().empty());
    }
    sendKey(keyboard, QEvent::KeyPress, Qt::Key_A, "A", Qt::ShiftModifier);
    // The octave cases above left the strip at 84, so that is the pitch "A" now plays.
    EXPECT_EQ(strip.held(), std::set<std::uint8_t>{84});
    sendKey(keyboard, QEvent::KeyRelease, Qt::Key_A, "A", Qt::ShiftModifier);
    EXPECT_TRUE(strip.held().empty());
}

TEST_F(PartEditor, AKeyHeldAcrossAnOctaveChangeIsReleasedAtTheChange) {
    PartView& view = open(keys);
    QWidget* keyboard = pianoKeys(view);
    keyboard->setFocus();
    sendKey(keyboard, QEvent::KeyPress, Qt::Key_A, "a");
    EXPECT_EQ(view.keyboard()->held(), std::set<std::uint8_t>{48});
    // The octave moves from 48 to 60 while "a" is down. The old note has to end here, because from
    // now on the same key stands for 60 and its release would no longer match 48.
    type(keyboard, "x");
    EXPECT_TRUE(view.keyboard()->held().empty());
    EXPECT_EQ(view.keyboard()->lowest(), 60);
    // The late release finds nothing held and must not bring anything back.
    sendKey(keyboard, QEvent::KeyRelease, Qt::Key_A, "a");
    EXPECT_TRUE(view.keyboard()->held().empty());
}

TEST_F(PartEditor, TheKeyboardTakesThePartsSoundWhenThePageOpensAndWhenItChanges) {
    // Before a page is open the live keyboard has no sound assigned; opening the page gives it the
    // part's preset, and a later change in the model follows without reopening.
    EXPECT_FALSE(parts->recording().keyboardPreset());
    open(keys);
    EXPECT_EQ(parts->recording().keyboardPreset(), keys.preset());
    parts->records().setPreset(keys.id, song().id(), InstrumentPreset::organ);
    pump();
    EXPECT_EQ(parts->recording().keyboardPreset(), InstrumentPreset::organ);
}

TEST_F(PartEditor, TabHoldsThePedalAndLeavingThePageMidRecordingLetsGoAndFinishes) {
    PartView& view = open(keys);
    QWidget* keyboard = pianoKeys(view);
    const HostTime downbeat = countIn([&] { view.recordButton()->click(); });
    keyboard->setFocus();
    at(downbeat, 0);
    sendKey(keyboard, QEvent::KeyPress, Qt::Key_A, "a");
    at(downbeat, 1);
    sendKey(keyboard, QEvent::KeyPress, Qt::Key_Tab, "\t");
    // Neither the repeats nor a second plain press may write another pedal event. In Qt, Tab would
    // normally move the focus, so the keyboard has to take the key for itself.
    for (int repeat = 0; repeat < 3; ++repeat)
        sendKey(keyboard, QEvent::KeyPress, Qt::Key_Tab, "\t", Qt::NoModifier, true);
    sendKey(keyboard, QEvent::KeyPress, Qt::Key_Tab, "\t");
    EXPECT_TRUE(view.keyboard()->pedalDown());
    at(downbeat, 1.5);
    sendKey(keyboard, QEvent::KeyRelease, Qt::Key_Tab, "\t");
    EXPECT_FALSE(view.keyboard()->pedalDown());
    at(downbeat, 2);
    sendKey(keyboard, QEvent::KeyPress, Qt::Key_Tab, "\t");
    at(downbeat, 3);
    // Hidden at 3 with both "a" and the pedal still down. Leaving the page has to release them at
    // that moment and then finish the recording, or the file would hold a note and a pedal without
    // an end.
    view.hide();
    pump();
    EXPECT_EQ(parts->recording().recordingPartID(), std::nullopt);
    EXPECT_TRUE(view.keyboard()->held().empty());
    EXPECT_FALSE(view.keyboard()->pedalDown());
    // The note lasts from 0 to 3, as long as the key was held; the pedal is stored separately and
    // does not change the length.
    EXPECT_EQ(storedNotes(), std::vector{PartNote(48, QuarterNotes(0), QuarterNotes(3), 100)});
    const ControllerKind sustain = ControllerKind::cc(64);
    // Two pairs of down and up: 1 to 1.5 from the Tab key itself, and 2 to 3 closed by hiding the
    // page.
    EXPECT_EQ(storedControllers(), (std::vector{ControllerEvent{sustain, QuarterNotes(1), 127},
                                                ControllerEvent{sustain, QuarterNotes(1.5), 0},
                                                ControllerEvent{sustain, QuarterNotes(2), 127},
                                                ControllerEvent{sustain, QuarterNotes(3), 0}}));
}

}  // namespace
}  // namespace cadrillo
