// The part page over real drum and MIDI files: which editor a part gets, the notice of a
// damaged drum file and its Try Again, and a part whose MIDI file can't be read.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <fstream>

#include "app/drums/views/DrumPartView.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/LoadFailedNotice.h"
#include "app/kit/Stepper.h"
#include "app/kit/SymbolLabel.h"
#include "app/library/LibraryModels.h"
#include "app/library/LibrarySelection.h"
#include "app/pages/PartPage.h"
#include "app/pages/PartView.h"
#include "app/parts/views/KeyboardView.h"
#include "app/parts/views/PartKeyboard.h"
#include "app/roll/views/PianoRollView.h"
#include "app/score/views/ScoreView.h"
#include "app/testing/PartEditorFixture.h"
#include "app/testing/Pictures.h"
#include "core/drums/DrumParts.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// Tests here damage and mend files by writing to them directly, behind the library's back. The
// page must find the state of the file by itself, on opening or on Try Again.
class PartPages : public PartEditorTest {
  protected:
    // The beat is created through a copy of the library, so the model learns of it from the
    // reload. The part is fetched by its id after that, as the model now holds it.
    InstrumentPart addBeat() {
        Library library = *model->library();
        const UUID id = DrumParts(library).createDrumPart(songFolder, false, 7).id;
        reloadFromOutside();
        return part(id);
    }
    // The drum file lies beside the part's MIDI file and shares its stem: Keys.mid would lead to
    // Keys.drums.
    fs::path drumFile(const InstrumentPart& beat) {
        return songFolder / "parts" / (fs::path(beat.file).stem().string() + ".drums");
    }
    // Replaces the whole content. The temporary stream closes at the end of the statement, so the
    // bytes can be read back at once.
    static void writeFile(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // The page gets a function that builds the drum editor. Its parameters hide the fixture's
    // members of the same names, so the editor is made from what the page hands over.
    PartPage& open(const InstrumentPart& shown) {
        return show(new PartPage(
            environment, song(), shown,
            [](const ViewEnvironment& environment, const SongNode& song, const InstrumentPart& part,
               QWidget* parent) { return new DrumPartView(environment, song, part, parent); }));
    }
};

TEST_F(PartPages, AReadableDrumFileGetsTheDrumEditorAndAMelodicPartThePartEditor) {
    const InstrumentPart beat = addBeat();
    PartPage& drumPage = open(beat);
    EXPECT_EQ(drumPage.content(), PartPage::Content::drums);
    EXPECT_TRUE(qobject_cast<DrumPartView*>(drumPage.shown()));

    // A melodic part whose file name would lead to a damaged drum file never reads it.
    writeFile(songFolder / "parts" / (fs::path(keys.file).stem().string() + ".drums"), "{{{");
    PartPage& page = open(keys);
    EXPECT_EQ(page.content(), PartPage::Content::editor);
    // Grids that couldn't be read are noted by part id, so the absence of this id shows that the
    // damaged file beside it was left alone.
    EXPECT_FALSE(drums->unreadableGrids().contains(keys.id));
}

TEST_F(PartPages, ADamagedDrumFileShowsItsNameAndTryAgainReadsItAgain) {
    const InstrumentPart beat = addBeat();
    // The bytes are kept before the damage, so that mending restores exactly what the library
    // wrote.
    const std::string good = [&] {
        std::ifstream in(drumFile(beat), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The bytes FF and FE can't occur in UTF-8 text, so the file is damaged although its first
    // line is plain.
    writeFile(drumFile(beat), "Swing: 10\n\xff\xfe\n");
    PartPage& page = open(beat);
    ASSERT_EQ(page.content(), PartPage::Content::notice);
    ASSERT_TRUE(page.notice());
    const QString name = PartPage::drumFileName(beat);
    EXPECT_EQ(name, QString::fromStdString(fs::path(beat.file).stem().string()) + ".drums");
    EXPECT_EQ(page.notice()->label()->text(), LoadFailedNotice::text(name));
    savePicture(window.get(), "drum-notice.png");

    // Still damaged: the notice stays; mended: the drum editor.
    QTest::mouseClick(page.notice()->tryAgain(), Qt::LeftButton);
    pump();
    EXPECT_EQ(page.content(), PartPage::Content::notice);
    // Mended on disk without a reload of the library, so the button itself has to read the file
    // again.
    writeFile(drumFile(beat), good);
    QTest::mouseClick(page.notice()->tryAgain(), Qt::LeftButton);
    pump();
    // This is the same page object as before; it swaps its content in place and needn't be opened
    // again.
    EXPECT_EQ(page.content(), PartPage::Content::drums);
}

// A beat whose drum file was cut inside a line is still the part's page: its title above
// the notice, and the way back to its song, by the button and by Ctrl+[.
TEST_F(PartPages, ACutDrumFilesPageKeepsThePartsTitleAndItsWayBack) {
    const InstrumentPart beat = addBeat();
    const std::string whole = [&] {
        std::ifstream in(drumFile(beat), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Keeps the text up to 16 characters past the start of "Kick": if that word begins at 100, the
    // first 116 characters remain.
    writeFile(drumFile(beat), whole.substr(0, whole.find("Kick") + 16));
    // The part is selected first, so that going back to the song is a change the test can see.
    models->selection.setSelection(SidebarItem::part(song().id(), beat.id));
    PartPage& page = open(beat);
    ASSERT_EQ(page.content(), PartPage::Content::notice);
    savePicture(window.get(), "drum-cut-notice.png");
    // Searched inside the widget the page shows, so the title has to be part of the same view as
    // the notice. It stays null when no label has the text.
    QLabel* title = nullptr;
    for (QLabel* label : page.shown()->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Beat 1")) title = label;
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisible());
    auto* back = page.shown()->findChild<QPushButton*>(QStringLiteral("back"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(back->text(), QString::fromStdString(song().title()));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(song().id()));

    // The click above already went back to the song. Without selecting the part again, the check
    // after the key press would pass by itself.
    models->selection.setSelection(SidebarItem::part(song().id(), beat.id));
    // Shortcuts are matched against the active window, so the key press needs this one to be
    // active.
    page.shown()->activateWindow();
    QTest::keyClick(page.shown(), Qt::Key_BracketLeft, Qt::ControlModifier);
    pump();
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(song().id()));
}

TEST_F(PartPages, ADrumKitPartWithoutDrumFileIsEditedAsNotesWithoutScoreAndOffersOnlyKits) {
    // Both settings ask for the score, so its absence below comes from the part being a drum kit.
    defaults->setData(PartView::debugScoreKey, "true");
    defaults->setData(PartView::editorKey, "score");
    // This part has a MIDI file but no drum file beside it, and so it gets the note editor and not
    // the drum editor.
    const InstrumentPart kit = addPart("Kit", InstrumentPreset::standardKit,
                                       {PartNote(36, QuarterNotes(0), QuarterNotes(1), 100)});
    PartPage& page = open(kit);
    ASSERT_EQ(page.content(), PartPage::Content::editor);
    PartView& view = *page.editor();
    EXPECT_FALSE(view.viewPicker()->isVisible());
    EXPECT_FALSE(view.showsScore());
    EXPECT_TRUE(view.roll() && view.roll()->isVisible());
    QStringList kits;
    for (QAction* item : view.instrumentButton()->menu()->actions())
        if (!item->isSeparator()) kits << item->text();
    // The count and the loop work together: the loop finds each kit by name, and the count leaves
    // no room for other instruments.
    EXPECT_EQ(kits.size(), 8);
    for (const InstrumentPreset preset : InstrumentPresets::drumKits())
        EXPECT_TRUE(kits.contains(QString::fromUtf8(displayName(preset).data())));

    // A melodic part shows the score while "debugScore" is on, whatever the picker holds.
    PartView& keysView = *open(keys).editor();
    keysView.rollChoice()->click();
    pump();
    EXPECT_TRUE(keysView.score() && keysView.score()->isVisible());
    // With the setting off, the same click on the roll choice now takes effect and is stored in
    // place of "score".
    defaults->setData(PartView::debugScoreKey, "false");
    keysView.rollChoice()->click();
    pump();
    EXPECT_EQ(defaults->data(PartView::editorKey), "roll");
    EXPECT_TRUE(keysView.roll()->isVisible());
}

TEST_F(PartPages, AnUnreadableMIDIFileShowsTheRedTextAndDisablesWhatNeedsItsNotes) {
    writeFile(midiFile(), "MThd garbage");
    reloadFromOutside();
    // Forgets what was read earlier, so old notes can't stand in for the damaged file.
    parts->clearCaches();
    PartView& view = *open(part()).editor();
    EXPECT_TRUE(view.unreadableNotice()->isVisible());
    EXPECT_EQ(view.unreadableNotice()->text(),
              PartView::unreadableText(PartUnreadable::midi, part()));
    // A page that says its part can't be changed offers no change of its record either.
    for (QWidget* control : std::initializer_list<QWidget*>{
             view.recordButton(), view.backToStartButton(), view.playButton(),
             view.stepInputButton(), view.barsStepper(), view.instrumentButton(), view.title()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // Its menu still offers to delete the part.
    EXPECT_TRUE(view.moreButton()->isEnabled());
}

TEST_F(PartPages, TheNoticeNamesTheFileThatCantBeReadAndTryAgainReadsItAgain) {
    const InstrumentPart record = part();
    const fs::path sidecar = songFolder / "parts" / PartExtras::fileName(record.file);
    const std::string good = readFile(midiFile());
    // Each case carries its damage as a function, run inside the loop, because the first case must
    // be mended before the second is set up.
    const struct {
        const char* picture;
        std::function<void()> damage;
        PartUnreadable why;
        QString names;
    } cases[] = {
        {"part-notice-midi.png", [&] { writeFile(midiFile(), ""); }, PartUnreadable::midi,
         QStringLiteral("\u201CKeys.mid\u201D")},
        {"part-notice-sidecar.png", [&] { fs::create_directory(sidecar); }, PartUnreadable::sidecar,
         QStringLiteral("\u201C.Keys.mid.cadrillo.json\u201D")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        c.damage();
        reloadFromOutside();
        // Opened with the record taken before the damage; the fault lies in the files, not in the
        // part's entry.
        PartView& view = *open(record).editor();
        ASSERT_TRUE(view.unreadableNotice()->isVisible());
        EXPECT_EQ(view.unreadableNotice()->text(), PartView::unreadableText(c.why, record));
        // The line above compares the text with the function that makes it, so this checks on its
        // own that the right file is named.
        EXPECT_TRUE(view.unreadableNotice()->text().contains(c.names));
        EXPECT_FALSE(view.recordButton()->isEnabled());
        savePicture(window.get(), c.picture);

        // Still unreadable: the notice stays; mended: the notes, with no refresh of the library.
        QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
        pump();
        EXPECT_TRUE(view.unreadableNotice()->isVisible());
        // Undoes either kind of damage, whichever case ran: remove takes away the empty directory
        // that stood in the sidecar's place, and does nothing when the path doesn't exist.
        fs::remove(sidecar);
        writeFile(midiFile(), good);
        QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
        pump();
        EXPECT_FALSE(view.unreadableNotice()->isVisible());
        ASSERT_TRUE(view.roll());
        EXPECT_TRUE(view.roll()->isVisible());
        EXPECT_TRUE(view.recordButton()->isEnabled());
    }
}

TEST_F(PartPages, TheBarsStepperSaysOneBarAndStaysWithinOneTo999) {
    // Starts at the lower limit, so that the first press of minus has nothing left to take away.
    changeSong([&](SongMeta& meta) {
        for (InstrumentPart& p : meta.parts)
            p.bars = 1;
    });
    PartView& view = *open(part()).editor();
    EXPECT_EQ(view.barsStepper()->text(), "1 bar");
    view.barsStepper()->minus()->click();
    pump();
    // Read from the stored part and not from the stepper, so a value that was shown but never
    // saved would be caught.
    EXPECT_EQ(part().bars, 1);
    view.barsStepper()->plus()->click();
    pump();
    EXPECT_EQ(part().bars, 2);
    EXPECT_EQ(view.barsStepper()->text(), "2 bars");
    // Jumps to the upper limit directly instead of clicking there from 2.
    changeSong([&](SongMeta& meta) {
        for (InstrumentPart& p : meta.parts)
            p.bars = 999;
    });
    // Lets the open page take in the new count before plus is pressed.
    pump();
    view.barsStepper()->plus()->click();
    pump();
    EXPECT_EQ(part().bars, 999);
}

TEST_F(PartPages, CtrlBracketReturnsToTheSongFromAnywhereOnThePage) {
    models->selection.setSelection(SidebarItem::part(songID, keys.id));
    PartView& view = *open(keys).editor();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    // Focus goes to the piano keyboard deep inside the page, a widget that might keep key presses
    // to itself; the shortcut has to work from there too.
    view.keyboard()->keyboard()->setFocus();
    pump();
    QTest::keySequence(view.keyboard()->keyboard(), QKeySequence(QStringLiteral("Ctrl+[")));
    pump();
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(songID));
}

}  // namespace
}  // namespace cadrillo
