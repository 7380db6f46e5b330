// The song tools and the input picker in the application main() builds: the chords
// card's key strip, the history dot of a text card, Find Key writing the song's key, and
// the input picker saving where the recorder and the tuner read.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "app/base/ManualClock.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/SidebarItem.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/ChordShapesView.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/SongView.h"
#include "app/song/views/TextSectionView.h"
#include "app/songtools/views/FindKeyButton.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/songtools/views/HistoryButton.h"
#include "app/songtools/views/KeyStrip.h"
#include "app/takes/views/InputPicker.h"
#include "app/testing/ShellFixture.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/library/TextHistory.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/log/SystemLog.h"

using namespace cadrillo;
using namespace std::chrono_literals;

namespace {

// Drives the song page's tools by mouse and keyboard in a whole application, over a library
// written to disk. openSong writes the package, opens it through the application's models, selects
// the song and hands back its page once the cards are filled. Tests then work the widgets, move
// the test's clock forward and settle before they look, since delayed work waits for that clock.
// Results are read from the widgets, the settings or the files themselves.
class SongTools : public testsupport::ShellTest {
  protected:
    // The application goes while the base fixture's defaults and services, which it was built
    // with, still exist.
    ~SongTools() override { app_.reset(); }

    // Built on the first call and shared by later ones, so a test can arrange its surroundings
    // before the application starts.
    CadrillworkApp& app() {
        if (!app_) app_ = std::make_unique<CadrillworkApp>(*defaults, services());
        return *app_;
    }
    LibraryModels& appModels() { return app().delegate().models(); }

    // `prepare` changes the song's folder before the library opens.
    SongView& openSong(const std::function<void(Library&)>& prepare = {}) {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
            meta.sectionOrder = {"lyrics", "chords"};
        });
        // Runs with songFolder set and the default section order stored, so it can replace that
        // order; the chord shapes test turns lyrics and chords into chordShapes alone.
        if (prepare) prepare(library);
        writeFile(songFolder / "chords.md", "Em  Am  B7  Em\n");
        writeFile(songFolder / "lyrics.md", "Words\n");
        // The lyrics get an earlier version that differs from their file and the chords get none,
        // so just one of the two cards has a history to show.
        TextHistory(library).saveVersion("Other words\n", "lyrics.md", songFolder, "Phone", true,
                                         std::chrono::system_clock::now() - 1min);
        await(appModels().opening.open(dir / "Lib", false));
        const UUID id = appModels().model.snapshot().projects.front().unsorted.front().id();
        MainWindow& window = app().mainWindow();
        window.resize(1100, 900);
        window.show();
        appModels().selection.setSelection(SidebarItem::song(id));
        settle();
        auto* page = window.findChild<SongView*>();
        // Failures throw here because the ASSERT macros need a function that returns void, and
        // this one returns a reference.
        if (!page) throw std::runtime_error("no song page");
        // Its cards are built a turn at a time and read their files on the pool.
        for (int round = 0; round < 100 && !page->isFilled(); ++round) {
            settle();
            QApplication::processEvents();
        }
        if (!page->isFilled()) throw std::runtime_error("the song page was never filled");
        return *page;
    }

    fs::path songFolder;
    std::unique_ptr<CadrillworkApp> app_;
};

TEST_F(SongTools, TheSongPageCarriesTheKeyStripHistoryAndFindKey) {
    SongView& page = openSong();
    auto* chords = qobject_cast<TextSectionView*>(page.card("chords"));
    auto* lyrics = qobject_cast<TextSectionView*>(page.card("lyrics"));
    ASSERT_TRUE(chords && lyrics);
    ASSERT_NE(chords->keyStrip(), nullptr);
    EXPECT_EQ(lyrics->keyStrip(), nullptr);
    clock->advance(500ms);
    // Em, Am, B7 and Em, as openSong wrote them to chords.md, are read as E minor.
    EXPECT_EQ(chords->keyStrip()->keyLineLabel()->text(), "E minor");
    EXPECT_TRUE(lyrics->historyButton()->showsBadge());
    EXPECT_FALSE(chords->historyButton()->showsBadge());

    FindKeyButton* findKey = page.header()->findKeyButton();
    ASSERT_NE(findKey, nullptr);
    QTest::mouseClick(findKey, Qt::LeftButton);
    clock->advance(50ms);
    ASSERT_NE(findKey->popover(), nullptr);
    QTest::mouseClick(findKey->popover()->useButton(), Qt::LeftButton);
    settle();
    // A second Library reads the record from disk, so the check sees what was stored and not what
    // the application holds in memory.
    EXPECT_EQ(Library(dir / "Lib", nullptr, AppModel::readTimeout)
                  .readMeta<SongMeta>(songFolder)
                  .meta.key,
              "E minor");
}

TEST_F(SongTools, TheChordShapesCardAddsChordsAndListensToTheCurrentTake) {
    SongView& page = openSong([this](Library& library) {
        Take take(UUID::random(), "take.wav", "Band take", Date());
        take.chordTimeline = std::vector<ChordSpan>{{Seconds(0), Seconds(2), "Em", {}, false},
                                                    {Seconds(2), Seconds(4), "C", {}, false}};
        // The take's file exists but holds no sound, so listening to it must fail while its chord
        // timeline stays usable.
        writeFile(SongTakes(library).makeTakesFolder(songFolder) / "take.wav", "not audio");
        // The take is replaced by the one recordTake returns, so currentTakeID below names the
        // take as it was recorded.
        take = SongTakes(library).recordTake(take, songFolder);
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            meta.sectionOrder = {"chordShapes"};
            meta.currentTakeID = take.id;
        });
    });
    auto* card = qobject_cast<ChordShapesView*>(page.card("chordShapes"));
    ASSERT_NE(card, nullptr);
    card->nameField()->setFocus();
    QTest::keyClicks(card->nameField(), QStringLiteral("Em"));
    QTest::keyClick(card->nameField(), Qt::Key_Return);
    std::vector<std::string> logged;
    SystemLog::setSink([&logged](SystemLog::Level, std::string_view line) {
        if (line.starts_with("Guess shapes")) logged.emplace_back(line);
    });
    QTest::mouseClick(card->guessButton(), Qt::LeftButton);
    const bool done = QTest::qWaitFor([card] { return !card->guessing().guessing(); }, 60'000);
    // The sink holds a reference to `logged`, so it is taken out before the assertion below can
    // return and end the life of that vector.
    SystemLog::setSink({});
    ASSERT_TRUE(done);
    // The take could not be heard, through the application's takes model.
    EXPECT_EQ(logged.size(), 1u);
    std::vector<std::string> names;
    for (const auto& entry :
         ChordShapesDocument::parse(readFile(songFolder / "chord-shapes.md")).entries())
        names.push_back(entry.name);
    // Em was typed and is in the take's timeline too, yet is listed once; C comes from the
    // timeline alone.
    EXPECT_EQ(names, (std::vector<std::string>{"Em", "C"}));
}

TEST_F(SongTools, TheInputPickerSavesWhereTheRecorderReads) {
    testsupport::PrivatePulseAudio server;
    server.loadSink("mono", "Mono", 1);
    UserDefaults& settings = app().delegate().model().defaults();
    int changes = 0;
    // No deadline passes while the devices are read.
    DeviceQuestions questions(std::make_shared<ManualClock>());
    InputPicker picker(settings, questions, [&] { ++changes; });
    // The spy listens before the picker is shown, so an early answer is not missed.
    QSignalSpy read(&picker, &InputPicker::devicesRead);
    picker.show();
    ASSERT_TRUE(read.wait(20000)) << "the devices were never read";
    picker.pickerMenu()->popup(QPoint(0, 0));
    QAction* mono = nullptr;
    for (QAction* action : picker.pickerMenu()->actions())
        if (action->text() == "Monitor of Mono") mono = action;
    ASSERT_NE(mono, nullptr);
    mono->trigger();
    picker.pickerMenu()->close();
    EXPECT_EQ(changes, 1);
    // The choice is resolved from the same settings the picker wrote to. The sink has one channel,
    // so the channel list is just index 0.
    const auto [device, input] = RecordingInputChoice::resolve(settings);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->uid, "mono.monitor");
    EXPECT_EQ(input.channels, std::vector<std::int64_t>{0});
}

}  // namespace

namespace {

TEST_F(SongTools, APopoverStillOpenWhenTheApplicationQuitsGoesQuietly) {
    SongView& page = openSong();
    FindKeyButton* findKey = page.header()->findKeyButton();
    QTest::mouseClick(findKey, Qt::LeftButton);
    clock->advance(50ms);
    ASSERT_NE(findKey->popover(), nullptr);
    // The keyboard focus sits inside the open popover when the application is destroyed, so the
    // teardown has to cope with both. The test passes by reaching its end, and `page` and
    // `findKey` must not be used after the reset.
    findKey->popover()->useButton()->setFocus();
    app_.reset();
}

// Typing at the end of long lyrics, on a page scrolled down to them, leaves the page where
// it was while the saves go through; only the growing text moves what lies below.
TEST_F(SongTools, TypingInLongLyricsKeepsThePageWhereItWas) {
    std::string words;
    for (int line = 1; line <= 80; ++line)
        words += "Line " + std::to_string(line) + " of the song\n";
    SongView& page = openSong();
    auto* lyrics = qobject_cast<TextSectionView*>(page.card("lyrics"));
    ASSERT_TRUE(lyrics);
    GrowingTextEditor* editor = lyrics->editor();
    editor->setPlainText(QString::fromStdString(words));
    // Six steps of 500 ms give the new text 3 s of the test's clock, so its saving and growing are
    // over before the scroll position matters.
    for (int round = 0; round < 6; ++round) {
        clock->advance(500ms);
        settle();
    }
    QScrollArea* scroll = nullptr;
    // The walk goes on to the top and keeps the last match, so it ends with the outermost scroll
    // area, the page's own.
    for (QWidget* up = editor->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) scroll = area;
    ASSERT_TRUE(scroll);
    app().mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app().mainWindow()));
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    end.movePosition(QTextCursor::PreviousBlock);
    editor->setTextCursor(end);
    const QRect caret = editor->cursorRect();
    // ensureVisible takes coordinates of the scrolled widget, hence the mapping. A margin of half
    // the viewport's height brings the caret near the middle, with room for the lines typed below.
    scroll->ensureVisible(editor->mapTo(scroll->widget(), caret.center()).x(),
                          editor->mapTo(scroll->widget(), caret.center()).y(), 0,
                          scroll->viewport()->height() / 2);
    settle();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, caret.center());
    settle();
    ASSERT_TRUE(editor->hasFocus());
    const int scrolled = scroll->verticalScrollBar()->value();
    // At 0 a jump to the top of the page could not be noticed.
    ASSERT_GT(scrolled, 0);
    for (const char* typed : {"la", "\n", "la la", "\n"}) {
        if (typed[0] == '\n')
            QTest::keyClick(editor, Qt::Key_Return);
        else
            QTest::keyClicks(editor, QString::fromLatin1(typed));
        for (int round = 0; round < 6; ++round) {
            clock->advance(500ms);
            settle();
        }
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << typed;
        EXPECT_TRUE(editor->hasFocus()) << typed;
    }
    // Shows that saves really went through during the loop, without which an unmoved page would
    // prove little.
    EXPECT_NE(readFile(songFolder / "lyrics.md").find("la la"), std::string::npos);
}

}  // namespace
