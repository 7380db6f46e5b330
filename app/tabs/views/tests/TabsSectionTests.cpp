// The tabs card by mouse and keyboard over the application's models and a real library:
// tab parts made, renamed and deleted in "song.json" and the tab files, the practice menu,
// the settings menu's tunings, text copy and MusicXML export, and pictures of its states.

#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/audio/SoundLoader.h"
#include "app/kit/PageAccent.h"
#include "app/metronome/MetronomeModel.h"
#include "app/tabs/views/tests/TabsCardFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/Onsets.h"
#include "app/testing/Parecord.h"
#include "app/testing/ShownText.h"
#include "core/library/RecentlyDeleted.h"
#include "core/tabs/TabPart.h"
#include "core/tabs/tests/TabTestSupport.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo::testsupport {
namespace {

using TabsCard = TabsCardTest;

// Bars 1 to 3 fill four quarters; bar 4 holds three, so the picture shows an unfilled bar too.
const std::string fullOfMarks =
    "| 1\nsection: Intro\nrepeat: start\n4 chord=Em 6:0 h\n4 6:2\n8 pm 5:2\n8 pm 5:2\n8 pm 5:0 g\n"
    "8 5:0 tie\n| 2\n4 3:7 b1\n4 3:9 v\n4 2:7 x nh\n4 1:12 nh\n| 3\nrepeat: end 3\n8 4:4 sl\n"
    "8 4:6\n16 4:7\n16 4:5\n8 4:4 h\n4 chord=D 3:7 tap\n4\n| 4\n4 2:5 h\n4 2:3\n4 1:0\n";

using tabtest::run;

// The title must match exactly, and callers click the result at once, so it has to be one the
// dialog shows.
QPushButton* buttonTitled(QWidget* dialog, const QString& title) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

TEST_F(TabsCard, ASongWithoutTabsOffersOnlyANewPartWhichAddsTheSection) {
    {
        // The part and its section are removed behind the application's back, on a copy of the
        // library, so the model knows nothing of it until the library is loaded again.
        Library library = *models().model.library();
        TabParts(library).deleteTab(ref(tabID), songFolder);
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& m) { m.removeSection("tabs"); });
    }
    loadLibraryNow(models().model);
    open();
    EXPECT_EQ(card->messageLabel()->text(),
              "Write a riff down as tab: + makes a guitar or bass part, then click a string and "
              "type fret numbers.");
    // These four act on a part and make no sense without one, so only the button for a new part
    // and the section's menu are left.
    for (QToolButton* hidden : {card->playButton(), card->practiceButton(),
                                card->techniquesButton(), card->settingsButton()})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(card->newButton()->isVisible());
    EXPECT_TRUE(sectionMenu->isVisible());
    savePicture(card.get(), "card-no-tabs.png");

    item(card->newButton()->menu(), "New Guitar Part")->trigger();
    pump();
    const SongMeta meta = storedMeta();
    ASSERT_EQ(meta.tabs.size(), 1u);
    // The section was taken out of the order above, so finding it again shows that making a part
    // puts it back.
    EXPECT_NE(std::find(meta.sectionOrder.begin(), meta.sectionOrder.end(), "tabs"),
              meta.sectionOrder.end());
    ASSERT_NE(card->staff(), nullptr);
    EXPECT_TRUE(card->staff()->isVisible());
    EXPECT_EQ(card->summaryLabel()->text(),
              QString::fromStdString(meta.tabs[0].title) + " · Standard · Capo 0 · Clean Guitar");
}

// The title lives in two places, the song's record and the tab file, and a rename has to change
// both, with the blanks at either end gone.
TEST_F(TabsCard, RenameTrimsBlanksAndDeleteAsksThenGoesToRecentlyDeleted) {
    open();
    item(card->settingsButton()->menu(), "Rename…")->trigger();
    ASSERT_NE(card->renameDialog(), nullptr);
    auto* field = card->renameDialog()->findChild<QLineEdit*>();
    EXPECT_EQ(field->text(), "Guitar 1");
    // The field opens with the old title in it; without clearing it, the typed text would join
    // "Guitar 1".
    field->clear();
    QTest::keyClicks(field, "  Lead  ");
    buttonTitled(card->renameDialog(), "Rename")->click();
    pump();
    EXPECT_EQ(storedMeta().tabs[0].title, "Lead");
    EXPECT_EQ(stored().title, "Lead");
    EXPECT_TRUE(card->summaryLabel()->text().startsWith("Lead · "));

    item(card->settingsButton()->menu(), "Delete…")->trigger();
    ASSERT_NE(card->deleteDialog(), nullptr);
    EXPECT_EQ(card->deleteDialog()->text(), "Delete Lead?");
    EXPECT_EQ(card->deleteDialog()->informativeText(),
              "It goes to Recently Deleted, so it can be brought back.");
    card->deleteDialog()->reject();  // dismissed: nothing goes
    pump();
    EXPECT_EQ(storedMeta().tabs.size(), 1u);
    // The same question is asked again after being dismissed, so the first answer must not have
    // left anything behind that blocks it.
    item(card->settingsButton()->menu(), "Delete…")->trigger();
    buttonTitled(card->deleteDialog(), "Delete")->click();
    pump();
    EXPECT_TRUE(storedMeta().tabs.empty());
    Library library = *models().model.library();
    const auto deleted = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].title, "Lead");
    // The staff widget outlives the last part and is only hidden, which is why it can still be
    // asked here.
    EXPECT_FALSE(card->staff()->isVisible());
}

TEST_F(TabsCard, TheTwoPartPickerShowsTheChosenPart) {
    open();
    // With a single part the picker may have no buttons or hidden ones; both count as not shown.
    EXPECT_TRUE(card->pickerButtons().empty() || !card->pickerButtons()[0]->isVisible());
    item(card->newButton()->menu(), "New Bass Part")->trigger();
    pump();
    const auto buttons = card->pickerButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), "Guitar 1");
    EXPECT_EQ(buttons[1]->text(), "Bass 1");
    // The new part is shown at once, without a click on the picker.
    EXPECT_TRUE(card->summaryLabel()->text().startsWith("Bass 1 · Bass · Capo 0"));
    buttons[0]->click();
    pump();
    EXPECT_EQ(card->shownPart()->id, tabID);
}

// A part's title with an "&" shows as written on the picker (Qt would hide a lone "&" as a
// shortcut letter's mark), whose buttons stay while the card refreshes: one made anew would
// drop a click under way.
TEST_F(TabsCard, ThePickerShowsAnAmpersandAndKeepsItsButtonsThroughARefresh) {
    open();
    item(card->newButton()->menu(), "New Bass Part")->trigger();
    pump();
    item(card->settingsButton()->menu(), "Rename…")->trigger();
    ASSERT_NE(card->renameDialog(), nullptr);
    card->renameDialog()->findChild<QLineEdit*>()->setText("Rhythm & Lead");
    buttonTitled(card->renameDialog(), "Rename")->click();
    pump();
    const auto buttons = card->pickerButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(shownText(buttons[1]).toStdString(), "Rhythm & Lead");
    // Choosing a speed is used here to make the card refresh.
    item(card->practiceButton()->menu(), "75%")->trigger();
    pump();
    // Compares pointers, so buttons made anew with the same texts would fail.
    EXPECT_EQ(card->pickerButtons(), buttons);
}

TEST_F(TabsCard, TuningsOfferedFollowTheStringCount) {
    // The signal is sent at each call so that the menu is brought up to date with the part, and a
    // star marks the checked tuning.
    const auto names = [&] {
        QMenu* settings = card->settingsButton()->menu();
        emit settings->aboutToShow();
        std::vector<std::string> shown;
        for (QAction* action : settings->actions())
            if (action->text() == "Tuning")
                for (QAction* tuning : action->menu()->actions())
                    shown.push_back(tuning->text().toStdString() +
                                    (tuning->isChecked() ? "*" : ""));
        return shown;
    };
    open();
    const auto six = names();
    EXPECT_EQ(six.size(), 9u);
    EXPECT_EQ(six.front(), "Standard*");
    EXPECT_NE(std::find(six.begin(), six.end(), "Bass"), six.end());
    // Written while the card is open: four strings must cut the nine tunings down to two and move
    // the check mark to "Bass".
    writeTab("| 1\n4 1:0\n", "tuning: E1 A1 D2 G2\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"Standard", "Bass*"}));
    item(card->settingsButton()->menu(), "Standard")->trigger();
    pump();
    // "Standard" is offered to a four-string part as well, and choosing it gives the part the
    // standard tuning itself.
    EXPECT_EQ(stored().tuning(), Tuning::standard());
    EXPECT_EQ(tabs().undoName(tabID), "Change Tuning");
    item(card->settingsButton()->menu(), "Fret 3")->trigger();
    pump();
    EXPECT_EQ(stored().capo(), 3);
    const auto steps = tabs().history(tabID)->entries().size();
    // Choosing the value already set must not record a step, or an undo would seem to do nothing.
    item(card->settingsButton()->menu(), "Fret 3")->trigger();  // the marked one
    pump();
    EXPECT_EQ(tabs().history(tabID)->entries().size(), steps);
}

TEST_F(TabsCard, NineMeasuresCopyAsRowsOfFourFourAndOne) {
    std::string measures;
    for (int m = 1; m <= 9; ++m)
        measures += "| " + std::to_string(m) + "\n4 1:" + std::to_string(m) + "\n4\n4\n4\n";
    writeTab(measures);
    open();
    item(card->settingsButton()->menu(), "Copy as Text Tab")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    std::vector<int> perRow;
    // Each row of the text has one line for the top string. Its bar lines are one more than its
    // measures, so five strokes mean four measures.
    for (const QString& line : copied.split('\n'))
        if (line.startsWith("e|")) perRow.push_back(static_cast<int>(line.count('|')) - 1);
    EXPECT_EQ(perRow, (std::vector<int>{4, 4, 1}));
}

// The file passes the MusicXML 4.0 schema and MuseScore 3 opens it as tab.
void validatesAndOpensInMuseScore(const fs::path& file, const fs::path& dir) {
    const fs::path schema = fs::path(CADRILLO_SOURCE_DIR) / "testdata/musicxml/musicxml-local.xsd";
    // The paths stand in single quotes, which keeps a file name with blanks, such as "one
    // bar.musicxml", one argument for the shell.
    const auto [valid, log] =
        run("xmllint --noout --schema '" + schema.string() + "' '" + file.string() + "'");
    EXPECT_EQ(valid, 0) << log;
    // MuseScore gets a home inside the test's folder, so the user's settings neither change the
    // result nor are changed by it.
    const fs::path home = dir / "home";
    fs::create_directories(home);
    fs::path out = file;
    // The ending of the output file tells MuseScore which format to write; its own format is plain
    // text that can be searched below.
    out.replace_extension("mscx");
    // The offscreen platform needs no display, and the time limit turns a program that hangs into
    // a failed test after two minutes.
    const auto [imported, mlog] = run(
        "env HOME='" + home.string() + "' XDG_CONFIG_HOME='" + home.string() + "' XDG_DATA_HOME='" +
        home.string() + "' XDG_CACHE_HOME='" + home.string() + "' XDG_RUNTIME_DIR='" +
        home.string() + "' QT_QPA_PLATFORM=offscreen timeout 120 mscore3 -o '" + out.string() +
        "' '" + file.string() + "'");
    EXPECT_EQ(imported, 0) << mlog;
    // A successful import alone would also pass for ordinary notation, so the staff type is
    // checked too.
    EXPECT_NE(readFile(out).find("<StaffType group=\"tablature\">"), std::string::npos);
}

class TabsExport : public TabsCardTest {
  protected:
    // The tab's MusicXML as "Export MusicXML…" saves it into `file`.
    std::string exportMusicXML(const fs::path& file) {
        // The dialog is accepted in code and nobody has to answer it. The file is read back only
        // after the event loop has run, when the save is done.
        item(card->settingsButton()->menu(), "Export MusicXML…")->trigger();
        QFileDialog* exporter = card->exporter();
        // ASSERT can't be used in a function that returns a value, hence the check followed by an
        // early return.
        EXPECT_NE(exporter, nullptr);
        if (!exporter) return {};
        // Qt's own dialog can be driven from the test, while a native one belongs to the desktop.
        EXPECT_TRUE(exporter->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(exporter->selectedFiles().value(0).section('/', -1), "Song - Guitar 1.musicxml");
        exporter->selectFile(QString::fromStdString(file.string()));
        // The slot is protected in QFileDialog, so it is called by name.
        QMetaObject::invokeMethod(exporter, "accept");
        pump();
        return readFile(file);
    }
};

// E minor has one sharp, so fifths is 1 and the mode minor. A key that can't be read falls back to
// 0 and major instead of stopping the export.
TEST_F(TabsExport, MusicXMLCarriesTheSongsKeyAndValidates) {
    writeTab("| 1\n4 6:0\n4 5:2\n4 4:2\n4 3:0\n");
    open();
    struct Case {
        std::string key;
        std::string fifths;
        std::string mode;
    };
    for (const Case& c : {Case{"Em", "<fifths>1</fifths>", "<mode>minor</mode>"},
                          Case{"xyz", "<fifths>0</fifths>", "<mode>major</mode>"}}) {
        ASSERT_TRUE(models().records.changeSong(songID, [&](SongMeta& m) { m.key = c.key; }));
        // The open card has to see the new key before the export, so the library is loaded and the
        // events handled in each round.
        loadLibraryNow(models().model);
        pump();
        const fs::path file = dir / ("tab-" + c.key + ".musicxml");
        const std::string xml = exportMusicXML(file);
        EXPECT_NE(xml.find(c.fifths), std::string::npos) << c.key;
        EXPECT_NE(xml.find(c.mode), std::string::npos) << c.key;
        validatesAndOpensInMuseScore(file, dir.path());
    }
}

// A tab without a bar is exported as one empty bar: a part of a MusicXML document holds a
// measure, and readers refuse one that holds none.
TEST_F(TabsExport, MusicXMLOfAnEmptyAndAOneBarTabValidates) {
    // The three cases are no bar at all, a bar without beats, and a bar of three quarters (4 and
    // 2), which doesn't fill the measure.
    for (const auto& [name, measures] : {std::pair{"empty", ""}, std::pair{"one bar", "| 1\n"},
                                         std::pair{"one bar of notes", "| 1\n4 6:0\n2 1:3\n"}}) {
        SCOPED_TRACE(name);
        writeTab(measures);
        // A new card in each round replaces the one before, so a dialog from the last export isn't
        // found again.
        open();
        const fs::path file = dir / (std::string(name) + ".musicxml");
        const std::string xml = exportMusicXML(file);
        // For the tab without bars this measure comes from the export alone, as the file has none.
        EXPECT_NE(xml.find("<measure number=\"1\">"), std::string::npos) << xml;
        validatesAndOpensInMuseScore(file, dir.path());
    }
}

// A slash in a title would be taken for a folder. Each slash or colon becomes one hyphen and
// blanks stay, so "Lead/Rhythm" gives "Lead-Rhythm".
TEST_F(TabsCard, MusicXMLIsOfferedUnderANameSafeFromTheTitlesSlashes) {
    writeTab("| 1\n4 6:0\n4 5:2\n4 4:2\n4 3:0\n");
    ASSERT_TRUE(models().records.changeSong(songID, [](SongMeta& m) {
        m.title = "AC/DC: Live";
        m.tabs[0].title = "Lead/Rhythm";
    }));
    loadLibraryNow(models().model);
    open();
    item(card->settingsButton()->menu(), "Export MusicXML…")->trigger();
    QFileDialog* exporter = card->exporter();
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(exporter->selectedFiles().value(0).section('/', -1),
              "AC-DC- Live - Lead-Rhythm.musicxml");
    // Closed without saving, as only the suggested name is of interest.
    QMetaObject::invokeMethod(exporter, "reject");
    pump();
}

TEST_F(TabsCard, ChordNamesAreTypedIntoThePromptTheShortcutOpens) {
    open();
    QTest::mouseClick(&staff(), Qt::LeftButton, {}, at(0, 1, 1));
    pump();
    // Only the beat matters to a chord name: the click on string 1 of beat 1 decides that the name
    // lands on beats[1].
    type(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(card->promptDialog(), nullptr);
    EXPECT_EQ(card->promptDialog()->windowTitle(), "Chord Name");
    QTest::keyClicks(card->promptDialog()->findChild<QLineEdit*>(), "Am7");
    buttonTitled(card->promptDialog(), "OK")->click();
    pump();
    EXPECT_EQ(stored().measures[0].beats[1].chord, "Am7");
    EXPECT_EQ(tabs().undoName(tabID), "Chord Name");
    // The prompt has to be cleared once answered, or the model would go on asking for text.
    EXPECT_EQ(tabs().textPrompt(), std::nullopt);

    // The item's text includes the shortcut after two blanks, and the lookup needs it in full.
    item(card->techniquesButton()->menu(), "Section Label…  Ctrl+Shift+L")->trigger();
    pump();
    ASSERT_NE(card->promptDialog(), nullptr);
    EXPECT_EQ(card->promptDialog()->windowTitle(), "Section Label");
    buttonTitled(card->promptDialog(), "Cancel")->click();
    pump();
    EXPECT_EQ(tabs().textPrompt(), std::nullopt);
    // Cancelling writes nothing, so the measure has no section rather than an empty one.
    EXPECT_EQ(stored().measures[0].section, std::nullopt);
}

TEST_F(TabsCard, PicturesOfAFullStaffAnUnreadablePartAndTheMenus) {
    writeTab(fullOfMarks);
    open(760);
    // A click on beat 1 and a Shift+click on beat 3 of the second measure put a selection into the
    // picture.
    QTest::mouseClick(&staff(), Qt::LeftButton, Qt::NoModifier, at(1, 1, 3));
    QTest::mouseClick(&staff(), Qt::LeftButton, Qt::ShiftModifier, at(1, 3, 3));
    pump();
    // The list belongs to the view, so the counts are taken before anything below makes the staff
    // draw again.
    const TabDrawing& drawn = staff().lastDrawing();
    const auto count = [&](const QString& text) {
        return std::count_if(drawn.begin(), drawn.end(), [&](const auto& item) {
            const auto* t = std::get_if<TabDrawnText>(&item);
            return t && t->text == text;
        });
    };
    // Each text stands for one mark: the repeat played three times gives "×3", the bend "full",
    // and three muted eighths in a row a single "P.M.".
    EXPECT_EQ(count("Intro"), 1);
    EXPECT_EQ(count("×3"), 1);
    EXPECT_EQ(count("P.M."), 1);
    EXPECT_EQ(count("full"), 1);
    savePicture(card.get(), "card-full-staff.png");
    for (QToolButton* button : {card->techniquesButton(), card->settingsButton()}) {
        QMenu* menu = button->menu();
        // The menus are never opened, so they are told to fill themselves and then sized to their
        // items before the picture is taken.
        emit menu->aboutToShow();
        menu->adjustSize();
        savePicture(
            menu, button == card->techniquesButton() ? "menu-techniques.png" : "menu-settings.png");
    }
    // writeTab() can't be used here because it puts a proper first line in front, which would make
    // the file readable; its other steps are repeated by hand.
    writeFile(tabFile(tabID), "\xff\xfe");
    loadLibraryNow(models().model);
    tabs().forgetStates();
    pump();
    EXPECT_EQ(card->messageLabel()->text(),
              "Guitar 1's file couldn't be read, so it's left exactly as it is.");
    EXPECT_FALSE(card->settingsButton()->isVisible());
    EXPECT_FALSE(card->playButton()->isVisible());
    savePicture(card.get(), "card-unreadable.png");
}

// The label follows the speed alone, while practiceActive() also covers a loop: at 100% with "This
// Bar" chosen the button says "Practice" again and is still active.
TEST_F(TabsCard, ThePracticeLabelShowsASlowerSpeedInTheAccent) {
    open();
    EXPECT_EQ(card->practiceButton()->text(), "Practice");
    EXPECT_FALSE(card->practiceActive());
    item(card->practiceButton()->menu(), "75%")->trigger();
    pump();
    EXPECT_EQ(tabs().practice().speed(), 75);
    // The speed is also kept in the settings, as text.
    EXPECT_EQ(defaults->data(TabPracticeSettings::speedKey), "75");
    EXPECT_EQ(card->practiceButton()->text(), "75%");
    EXPECT_TRUE(card->practiceButton()->styleSheet().contains(PageAccent::of(card.get()).name()));
    item(card->practiceButton()->menu(), "100%")->trigger();
    item(card->practiceButton()->menu(), "This Bar")->trigger();
    pump();
    EXPECT_EQ(card->practiceButton()->text(), "Practice");
    EXPECT_TRUE(card->practiceActive());
}

// The card with the parts' sound going to a private sound server's null sink.
class TabsCardWithSound : public TabsCard {
  protected:
    // The card as a user finds it a moment after opening it: its sound in.
    TabsSection& open() {
        // Hides the fixture's open() rather than overriding it, so only calls made through this
        // class wait for the sound.
        TabsCard::open();
        soundIn();
        return *card;
    }
    // Waits for the tab's sound, which a shown card asks for.
    static void soundIn() {
        // Loading goes on while the event loop runs, so the wait has to run it too; a minute is
        // the most it may take.
        EXPECT_TRUE(
            testsupport::runUntil([&] { return SoundLoader::shared().isLoaded(TabPart().sound()); },
                                  std::chrono::seconds(60)));
    }
    // A member is built before SetUp() runs, so the server is there when the application starts.
    PrivatePulseAudio server;
};

TEST_F(TabsCardWithSound, PlayTurnsToStopAndASpeedChangeRestartsAtTheNewTempo) {
    writeTab("| 1\n4 1:0\n4 1:2\n4 1:3\n4 1:5\n| 2\n4 1:7\n4 1:5\n4 1:3\n4 1:2\n");
    open();
    card->playButton()->click();
    PartsModel& parts = app->delegate().parts();
    // The tab's sound may still be loading: the play begins once it is in.
    ASSERT_TRUE(testsupport::runUntil([&] { return parts.playing() || parts.errorMessage(); },
                                      std::chrono::seconds(20)));
    pump();
    ASSERT_EQ(parts.playing(), PartsModel::Playing::tab(tabID))
        << parts.errorMessage().value_or("").toStdString();
    EXPECT_EQ(card->playButton()->text(), "Stop");
    savePicture(card.get(), "card-playing.png");
    item(card->practiceButton()->menu(), "50%")->trigger();
    pump();
    // The change of speed must keep the same tab playing, without a second click on Play.
    EXPECT_EQ(parts.playing(), PartsModel::Playing::tab(tabID));
    // Half of the song's 120 beats a minute is 60, and the metronome has to follow the tab's new
    // tempo.
    EXPECT_EQ(app->delegate().metronome().settings().bpm, MeterBPM(60));
    card->playButton()->click();
    pump();
    EXPECT_EQ(parts.playing(), std::nullopt);
    EXPECT_EQ(card->playButton()->text(), "Play");
}

TEST_F(TabsCardWithSound, FourQuartersAtHalfSpeedSoundASecondApart) {
    writeTab("| 1\n4 2:0\n4 2:0\n4 2:0\n4 2:0\n");
    tabs().practice().setSpeed(50);  // 120 a minute at half speed: a quarter lasts 1 s
    // Recording begins before Play is clicked, from the monitor of the sink the sound goes to, and
    // the server is given time to settle first.
    Parecord recording(std::string(PrivatePulseAudio::firstSink) + ".monitor", dir / "heard.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    open();
    card->playButton()->click();
    // Keeps the event loop running while it waits, and tests the condition once more at the end,
    // so an onset that arrives just at the deadline still counts.
    const auto until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    ASSERT_TRUE(until([&] { return onsets(recording.samples(), 48000).size() >= 5; }));
    card->playButton()->click();
    // Read again after the stop. Starting at 2, the loop compares three gaps, onsets 1 to 2, 2 to
    // 3 and 3 to 4, each within 5 ms of a second.
    const auto heard = onsets(recording.samples(), 48000);
    // The first sound may come before the sink is heard; the next four are whole quarters.
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_NEAR(heard[i] - heard[i - 1], 1.0, 0.005) << i;
}

// Six bars at a width of 330 wrap to at least three rows, more than the low window can show at
// once, so following the music has to scroll.
TEST_F(TabsCardWithSound, SpacePlaysFromTheCursorAndTheStaffFollowsThePlayingRow) {
    std::string measures;
    for (int m = 1; m <= 6; ++m)
        measures += "| " + std::to_string(m) + "\n4 1:" + std::to_string(m) + "\n4\n4\n4\n";
    writeTab(measures);
    QScrollArea area;
    area.setWidgetResizable(true);
    // The scroll area takes ownership of the section. As a local variable it is destroyed before
    // TearDown() drops the application whose model the section uses. The fixture's own card stays
    // unset, so its helpers can't be used in this test.
    auto* inArea = new TabsSection(tabs(), songID, nullptr);
    area.setWidget(inArea);
    area.resize(330, 300);
    area.show();
    pump();
    soundIn();
    TabStaffView* view = inArea->staff();
    ASSERT_NE(view, nullptr);
    const auto staff = view->renderer();
    ASSERT_GE(staff->rows().size(), 3u);
    // Measure 2 must not lie in the first row, or there would be nothing to scroll to.
    const int row = static_cast<int>(*staff->rowOf(2));
    ASSERT_GT(row, 0);
    // The click goes to the first beat of the row, on the top string, so no string distance is
    // added to the height.
    const auto beat = staff->beats(static_cast<std::size_t>(row)).front();
    QTest::mouseClick(view, Qt::LeftButton, {},
                      QPointF(beat.x + TabStaffView::ring,
                              TabStaffView::ring + staff->rowHeight() * row + staff->above())
                          .toPoint());
    pump();
    EXPECT_EQ(view->followedRow(), std::nullopt) << "nothing follows the cursor";
    area.verticalScrollBar()->setValue(0);  // the focus brought the staff into view
    QTest::keyClick(view, Qt::Key_Space);
    pump();
    ASSERT_TRUE(tabs().playback().isPlaying(tabID));
    // The follow poll runs on the app clock; the sound runs in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // Two clocks are at work: each pass moves the application's clock on by one poll, while the
    // eight seconds are real time, as the sound needs them to reach the row.
    while (view->followedRow() != static_cast<std::size_t>(row) &&
           std::chrono::steady_clock::now() < deadline) {
        clock->advance(TabStaffView::followInterval);
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(view->followedRow(), static_cast<std::size_t>(row));
    // The bar was set to 0 before playing, so any other value comes from the staff following the
    // music.
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    // The same key stops what it started.
    QTest::keyClick(view, Qt::Key_Space);
    pump();
    EXPECT_FALSE(tabs().playback().isPlaying(tabID));
    EXPECT_EQ(tabs().states().at(tabID).cursor.measure, 2) << "playing moves no cursor";
}

}  // namespace
}  // namespace cadrillo::testsupport
