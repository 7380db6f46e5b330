// The part page in the application main() builds: a part chosen from its song's page shows
// the part editor over the part's notes, a drum part the drum editor, and Ctrl+[ goes back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/drums/views/DrumPartView.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/Stepper.h"
#include "app/library/LibrarySelection.h"
#include "app/pages/PartPage.h"
#include "app/pages/PartView.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartsModel.h"
#include "app/parts/views/PartKeyboard.h"
#include "app/roll/views/PianoRollView.h"
#include "app/score/views/ScorePageArea.h"
#include "app/score/views/ScoreSettingsBar.h"
#include "app/score/views/ScoreToolbar.h"
#include "app/score/views/ScoreView.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongView.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Pictures.h"
#include "app/window/SidebarModel.h"
#include "app/window/SidebarView.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"

using namespace cadrillo;

namespace {

using PartPageApp = testsupport::LibraryWindowAppTest;

TEST_F(PartPageApp, APartOpenedFromItsSongShowsItsEditorAndCtrlBracketGoesBack) {
    SongWithKeys start = makeSongWithKeys();
    Library& library = start.library;
    const fs::path& folder = start.folder;
    const InstrumentPart& keys = start.keys;
    // Written to the song's folder before the application exists, so the library is opened with
    // both parts already in it.
    const InstrumentPart beat = DrumParts(library).createDrumPart(folder, false, 7);
    auto app = std::make_unique<CadrillworkApp>(*defaults, services());
    LibraryModels& models = app->delegate().models();
    await(models.opening.open(dir / "Lib", false));
    const UUID songID = library.readSongMeta(folder).meta.id;

    MainWindow& window = app->mainWindow();
    window.resize(1100, 820);
    window.show();
    QApplication::setActiveWindow(&window);
    models.selection.setSelection(SidebarItem::song(songID));
    pump();
    ASSERT_TRUE(window.findChild<SongView*>());

    models.selection.setSelection(SidebarItem::part(songID, keys.id));
    pump();
    auto* page = window.findChild<PartPage*>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::editor);
    PartView& editor = *page->editor();
    ASSERT_TRUE(editor.roll());
    EXPECT_TRUE(editor.roll()->isVisible());
    // One note is expected: pitch 60 at the start, a quarter note long, at velocity 90. Notes that
    // couldn't be read would come back empty and fail the comparison too.
    EXPECT_EQ(app->delegate().parts().notes(keys, editor.song()),
              std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)});
    QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+[")));
    pump();
    EXPECT_EQ(models.selection.selection(), SidebarItem::song(songID));
    EXPECT_TRUE(window.findChild<SongView*>());

    models.selection.setSelection(SidebarItem::part(songID, beat.id));
    pump();
    // The page found earlier was left for the song's page, so it is looked up again instead of
    // reusing the old pointer.
    page = window.findChild<PartPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->content(), PartPage::Content::drums);
    // The cast gives null for a widget of another class, so this checks the view really on the
    // page and not just the content it reports.
    EXPECT_TRUE(qobject_cast<DrumPartView*>(page->shown()));
    app.reset();
}

// Each control of the row is as wide as what it shows: nothing of it is cut.
void expectUncut(const PartView& editor) {
    // A layout short of room can make a button narrower than its size hint, which is how a cut
    // label or icon shows up here. The trace joins accessible name and text so that a failure
    // tells which control it was.
    for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
             editor.recordButton(), editor.backToStartButton(), editor.playButton(),
             editor.stepInputButton(), editor.repeatButton(), editor.instrumentButton(),
             editor.moreButton()}) {
        SCOPED_TRACE(control->accessibleName().toStdString() + control->text().toStdString());
        EXPECT_GE(control->width(), control->sizeHint().width());
    }
}

// The label's text shows whole: on one line as wide as it, or wrapped into lines that all
// show, and nothing of the label is hidden by what holds it.
void expectShownWhole(const QLabel& label) {
    SCOPED_TRACE(label.text().toStdString());
    const QRect room = label.contentsRect();
    // The text is measured in a box as wide as the label's room and 10,000 pixels high, so wrapped
    // lines can grow downwards freely. In a room 200 wide, a text of 250 that doesn't wrap fails
    // the width check; one that wraps takes two or more lines, and the height check decides.
    const QRect needed = label.fontMetrics().boundingRect(
        QRect(room.topLeft(), QSize(room.width(), 10'000)),
        static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0),
        label.text());
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height());
    // The visible region leaves out what a parent clips or another widget covers, which the
    // label's own size can't tell. A hidden label has an empty region and fails as well.
    EXPECT_EQ(label.visibleRegion().boundingRect(), label.rect());
}

// The steps build on each other: the keyboard folds and unfolds by itself as the window changes
// size, and only then is it opened by hand. Clicking the fold button earlier would leave the
// automatic folding untested.
TEST_F(PartPageApp, AtTheWindowsSmallestWidthTheKeyboardFoldsAwayAndNoControlIsCut) {
    SongWithKeys start = makeSongWithKeys();
    auto app = std::make_unique<CadrillworkApp>(*defaults, services());
    LibraryModels& models = app->delegate().models();
    await(models.opening.open(dir / "Lib", false));
    const UUID songID = start.library.readSongMeta(start.folder).meta.id;
    MainWindow& window = app->mainWindow();
    // As narrow as the window goes.
    window.resize(MainWindow::minimumWindowWidth, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    models.selection.setSelection(SidebarItem::part(songID, start.keys.id));
    pump();
    auto* page = window.findChild<PartPage*>();
    ASSERT_TRUE(page && page->editor());
    PartView& editor = *page->editor();
    ASSERT_TRUE(editor.roll());
    testsupport::savePicture(&window, "part-page-900x700-roll.png");
    EXPECT_TRUE(editor.keyboard()->folded());
    EXPECT_GE(editor.roll()->height(), 300);
    expectUncut(editor);

    // From here on the score takes the roll's place, and the remaining checks measure the score
    // with the keyboard folded and open.
    editor.scoreChoice()->click();
    pump();
    ASSERT_TRUE(editor.score());
    testsupport::savePicture(&window, "part-page-900x700-score.png");
    EXPECT_GE(editor.score()->pageArea()->height(), 200);
    // A bar whose height depends on its width is measured at the width it has now, since a narrow
    // window may wrap it into more rows; the others need their minimum size hint. For example, a
    // bar that needs 80 pixels at this width fails at 79. The checks don't stop at the first
    // failure, so each squeezed bar is named.
    const auto expectWhole = [](const ScoreView& score) {
        for (const QWidget* bar : std::initializer_list<const QWidget*>{
                 score.settingsBar(), score.toolbar(), score.pageArea()})
            EXPECT_GE(bar->height(), bar->hasHeightForWidth() ? bar->heightForWidth(bar->width())
                                                              : bar->minimumSizeHint().height())
                << bar->metaObject()->className() << " is squeezed under what it holds";
    };
    expectWhole(*editor.score());

    // A taller window shows the keys by itself.
    window.resize(1100, 900);
    pump();
    EXPECT_FALSE(editor.keyboard()->folded());
    window.resize(MainWindow::minimumWindowWidth, 700);
    pump();
    // Nobody has touched the fold button yet, so the window's size alone must close the keyboard
    // again.
    EXPECT_TRUE(editor.keyboard()->folded());

    // Shown by hand, the keys stay, shorter; nothing is squeezed under the rest.
    editor.keyboard()->foldButton()->click();
    pump();
    EXPECT_FALSE(editor.keyboard()->folded());
    testsupport::savePicture(&window, "part-page-900x700-keyboard.png");
    // The open keyboard now takes height in the same small window, so the score's bars are
    // measured once more.
    expectWhole(*editor.score());

    // Played from the computer's keys, the longest hint shows whole too.
    PartKeyboard& keys = *editor.keyboard();
    expectShownWhole(*keys.hint());
    keys.takeTypingKeys();
    pump();
    // This has to hold before measuring: otherwise the hint shown without focus would be measured
    // twice. Only the start is compared, so the hint may go on after the constant's text.
    ASSERT_TRUE(keys.hint()->text().startsWith(QString::fromUtf8(PartKeyboard::focusedHint)));
    testsupport::savePicture(&window, "part-page-900x700-keyboard-hint.png");
    expectShownWhole(*keys.hint());
    expectWhole(*editor.score());
    app.reset();
}

TEST_F(PartPageApp, APartWhoseMIDIFileIsMissingKeepsItsRowAndItsPageSaysSoUntilItIsBack) {
    SongWithKeys start = makeSongWithKeys();
    const fs::path midi = start.folder / "parts" / start.keys.file;
    // The contents are kept in memory so that the very same file can be put back later. It is
    // removed before the application starts, so the part is already missing when the library
    // opens.
    const std::string bytes = readFile(midi);
    fs::remove(midi);
    auto app = std::make_unique<CadrillworkApp>(*defaults, services());
    LibraryModels& models = app->delegate().models();
    await(models.opening.open(dir / "Lib", false));
    const UUID songID = start.library.readSongMeta(start.folder).meta.id;
    MainWindow& window = app->mainWindow();
    window.resize(1100, 820);
    window.show();
    QApplication::setActiveWindow(&window);
    pump();

    auto* sidebar = window.findChild<SidebarView*>();
    ASSERT_TRUE(sidebar);
    const SidebarItem item = SidebarItem::part(songID, start.keys.id);
    QModelIndex row = sidebar->rows()->index(item);
    ASSERT_TRUE(row.isValid()) << "the part keeps its row";
    EXPECT_EQ(sidebar->rows()->row(row)->text, QStringLiteral("Keys (missing)"));
    // The row is scrolled into view first, because its rectangle is in the viewport's coordinates
    // and a click outside the viewport would miss it.
    sidebar->tree()->scrollTo(row);
    QTest::mouseClick(sidebar->tree()->viewport(), Qt::LeftButton, {},
                      sidebar->tree()->visualRect(row).center());
    pump();
    EXPECT_EQ(models.selection.selection(), item);
    auto* page = window.findChild<PartPage*>();
    ASSERT_TRUE(page && page->editor());
    PartView& editor = *page->editor();
    ASSERT_TRUE(editor.unreadableNotice()->isVisible());
    // The expected text comes from the same function the view offers, so what is checked is the
    // reason given, a missing file rather than an unreadable one, and the part it names.
    EXPECT_EQ(editor.unreadableNotice()->text(),
              PartView::unreadableText(PartUnreadable::midiMissing, start.keys));
    EXPECT_FALSE(editor.recordButton()->isEnabled());
    testsupport::savePicture(&window, "part-missing.png");

    // Back in its folder: Try Again reads it, and the row loses its mark.
    writeFile(midi, bytes);
    QTest::mouseClick(editor.tryAgainButton(), Qt::LeftButton);
    pump();
    // Page and editor are looked up afresh, as reading the part again may have replaced them.
    page = window.findChild<PartPage*>();
    ASSERT_TRUE(page && page->editor());
    ASSERT_TRUE(page->editor()->roll());
    EXPECT_TRUE(page->editor()->roll()->isVisible());
    EXPECT_TRUE(page->editor()->recordButton()->isEnabled());
    // A model index isn't meant to be kept across changes of the model, so the row is found again
    // from its item.
    row = sidebar->rows()->index(item);
    EXPECT_EQ(sidebar->rows()->row(row)->text, QStringLiteral("Keys"));
    app.reset();
}

// A part whose MIDI file is there but can't be read: its page says it can't be changed
// here, and nothing on it writes. A change of another part of the song leaves its record
// as it was stored, written by hand without "muted".
TEST_F(PartPageApp, APartWhoseMIDIFileCantBeReadIsChangedByNothingOnItsPage) {
    SongWithKeys start = makeSongWithKeys();
    const fs::path& folder = start.folder;
    // The bass is added after the keys, which therefore stay first in the record's list; the end
    // of the test relies on that order.
    const InstrumentPart bass =
        SongParts(start.library).createPart("Bass", InstrumentPreset::bass, folder);
    const fs::path midi = folder / "parts" / bass.file;
    // A MIDI file starts with "MThd" and a binary length. This one has the four letters but no
    // usable header after them, so it exists and yet can't be parsed.
    writeFile(midi, "MThd, cut short");
    const fs::path record = folder / "song.json";
    JSONValue handMade = JSONValue::parse(readFile(record));
    for (JSONValue& part : *(*handMade.asObject())["parts"].asArray())
        part.asObject()->erase("muted");
    writeFile(record, makeLibraryJSONEncoder().encode(handMade));
    // Both files are read back from disk after the last change by hand, so the later comparisons
    // are byte for byte against what the application found.
    const std::string storedRecord = readFile(record);
    const std::string storedMIDI = readFile(midi);

    auto app = std::make_unique<CadrillworkApp>(*defaults, services());
    LibraryModels& models = app->delegate().models();
    await(models.opening.open(dir / "Lib", false));
    const UUID songID = start.library.readSongMeta(folder).meta.id;
    MainWindow& window = app->mainWindow();
    window.resize(1100, 820);
    window.show();
    QApplication::setActiveWindow(&window);
    models.selection.setSelection(SidebarItem::part(songID, bass.id));
    pump();
    auto* page = window.findChild<PartPage*>();
    ASSERT_TRUE(page && page->editor());
    PartView& editor = *page->editor();
    ASSERT_TRUE(editor.unreadableNotice()->isVisible());
    EXPECT_EQ(editor.unreadableNotice()->text(),
              PartView::unreadableText(PartUnreadable::midi, bass));
    testsupport::savePicture(&window, "part-unreadable-midi.png");

    for (QWidget* control : std::initializer_list<QWidget*>{
             editor.barsStepper(), editor.instrumentButton(), editor.title(), editor.recordButton(),
             editor.playButton(), editor.stepInputButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // The clicks are sent although the buttons are disabled, with events pumped after each, so
    // that a write they caused would be on disk before the files are compared.
    for (QToolButton* step : {editor.barsStepper()->plus(), editor.barsStepper()->minus()}) {
        QTest::mouseClick(step, Qt::LeftButton);
        pump();
    }
    QTest::mouseClick(editor.title()->button(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(editor.title()->isEditing());
    QMenu* more = editor.moreButton()->menu();
    // The signal is sent by hand, without opening the menu, so that anything the menu sets up on
    // showing is in place before its actions are read.
    emit more->aboutToShow();
    for (QAction* action : more->actions()) {
        SCOPED_TRACE(action->text().toStdString());
        // Deleting keeps its files whole in Recently Deleted; nothing else is offered.
        EXPECT_EQ(action->isEnabled(), action->text() == QStringLiteral("Delete Part"));
    }
    // Nor does the model change its length when asked.
    app->delegate().parts().records().setBars(bass.id, songID, bass.bars + 1);
    pump();
    EXPECT_EQ(readFile(record), storedRecord);
    EXPECT_EQ(readFile(midi), storedMIDI);

    // A change of the piano's length writes only that length.
    models.selection.setSelection(SidebarItem::part(songID, start.keys.id));
    pump();
    // The part's page, not the one it replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page = window.findChild<PartPage*>();
    ASSERT_TRUE(page && page->editor() && page->editor()->barsStepper()->isEnabled());
    QTest::mouseClick(page->editor()->barsStepper()->plus(), Qt::LeftButton);
    pump();
    // The expectation starts from the stored record, so "muted" has to stay absent from the parts.
    // Only the length of the first part is raised by one: 4 bars would become 5 after the single
    // click.
    JSONValue expected = JSONValue::parse(storedRecord);
    JSONValue& keys = (*(*expected.asObject())["parts"].asArray())[0];
    ASSERT_EQ(*keys.find("title"), JSONValue("Keys"));
    keys.asObject()->at("bars") = JSONValue(start.keys.bars + 1);
    // The records are compared as parsed values, so the layout of the rewritten file doesn't
    // matter, but a key added, dropped or changed in either part does.
    EXPECT_EQ(JSONValue::parse(readFile(record)), expected);
    EXPECT_EQ(readFile(midi), storedMIDI);
    app.reset();
}

}  // namespace
