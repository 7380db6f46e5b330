// The menu commands of the main window over a real library folder: the table of titles,
// keys and enabling, and what the items do to the models and the settings.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/entry/AppCommands.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/metronome/MetronomeModel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PianoRollCommands.h"
#include "app/shell/ScoreMarkingCommands.h"
#include "app/shell/UpdateCommands.h"
#include "app/song/views/CorkboardView.h"
#include "app/takes/TakesModel.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/NoteEditors.h"
#include "app/testing/ShellFixture.h"
#include "app/window/SectionCollapse.h"
#include "core/cloud/CloudAPI.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"

using namespace cadrillo;

namespace {

// Keeps one application per test, built on the first use of any helper over the settings and
// services that ShellTest sets up. Because nothing exists before that first use, a test can write
// settings beforehand, and can reset app_ to start again over changed ones.
class Commands : public testsupport::ShellTest {
  protected:
    // The application was given *defaults by reference, so it has to go while the base class still
    // holds those settings.
    ~Commands() override { app_.reset(); }

    // The main window is made at once because the application's command pointers stay null until
    // then; commands() and the menu accessors could not be dereferenced otherwise.
    CadrillworkApp& app() {
        if (!app_) {
            app_ = std::make_unique<CadrillworkApp>(*defaults, services());
            app_->mainWindow();
        }
        return *app_;
    }
    AppModel& m() { return app().delegate().model(); }
    LibraryModels& appModels() { return app().delegate().models(); }
    AppCommands& commands() { return *app().commands(); }
    // Looks an item up by its exact text, including the one-character ellipsis, and gives null
    // when there is none, as the account test relies on.
    QAction* item(const QString& text) { return commands().action(text); }

    // A library with the project "Band" and its songs "Board" (corkboard on) and "Plain".
    void openLibrary() {
        // The project and both songs are put on disk before the library is opened, so that the
        // opening finds them. The corkboard is switched on only afterwards, since song() needs the
        // opened library's snapshot to find the id.
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        folders.createSong("Board", band, std::nullopt);
        folders.createSong("Plain", band, std::nullopt);
        await(appModels().opening.open(dir / "Lib", false));
        appModels().corkboard.setCorkboardOn(true, song("Board"));
        settle();
    }
    // Answers the first song with this title in the current snapshot, so titles must differ within
    // a test. An unknown title throws, which fails the test instead of handing on a made-up id.
    UUID song(std::string_view title) {
        for (const SongNode* node : m().snapshot().allSongs())
            if (node->title() == title) return node->id();
        throw std::runtime_error("no song");
    }
    // The titles of a menu's items, separators as "-".
    static QStringList titles(QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    }

    std::unique_ptr<CadrillworkApp> app_;
};

// Puts a plain field, a roll and a score side by side in the real main window, then moves the
// focus between them and reads the menus and Ctrl+R after each move.
TEST_F(Commands, NotesFollowTheFocusedRollMarkingsTheScoreAndCtrlRRepeatsInARoll) {
    MainWindow& window = app().mainWindow();
    // Only a widget in the active window can hold the keyboard focus; without these three calls
    // the check in the focus helper below would fail.
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    auto* editors = new QWidget(window.centralWidget());
    auto* layout = new QVBoxLayout(editors);
    std::vector<std::string> log;
    auto* plain = new QPlainTextEdit(editors);
    auto* roll = new testsupport::TestRoll(
        log, {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100)}, editors);
    auto* score =
        new testsupport::TestEditor(FocusedEditor::Kind::scoreEditor, "score", log, editors);
    // A field inside an editor counts as the editor.
    auto* inside = new QPlainTextEdit(score);
    for (QWidget* widget :
         {static_cast<QWidget*>(plain), static_cast<QWidget*>(roll), static_cast<QWidget*>(score)})
        layout->addWidget(widget);
    // Children added to a window that is already visible stay hidden until shown, and a hidden
    // widget cannot take the focus.
    editors->show();
    QMenu* notes = app().pianoRollCommands()->menu();
    QMenu* markings = app().scoreMarkingCommands()->menu();
    // Events are processed before the check so that whatever follows from the focus change has
    // happened by the time a menu is read.
    const auto focus = [](QWidget* widget) {
        widget->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    };

    struct Case {
        const char* name;
        QWidget* focus;
        bool notes;
        bool markings;
    };
    // The order matters: the score comes straight after the roll, so its row also proves that
    // Notes is switched off again when the roll loses the focus.
    const Case cases[] = {{"a plain field", plain, false, false},
                          {"the piano roll", roll, true, false},
                          {"the score", score, false, true},
                          {"a field inside the score", inside, false, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        focus(test.focus);
        EXPECT_EQ(notes->isEnabled(), test.notes);
        EXPECT_EQ(markings->isEnabled(), test.markings);
    }
    // Stands in for opening the menu, without a popup on screen. The last case left the focus in
    // the field inside the score, so the one item expected carries that editor's name.
    emit markings->aboutToShow();
    EXPECT_EQ(titles(markings), QStringList{"Markings of score"});

    // Ctrl+R records while no roll has the focus, and is the roll's "Repeat…" while one has.
    QAction* record = item(QStringLiteral("Record / Stop Recording"));
    // With no song selected and the takes idle this item is disabled, and a disabled action
    // ignores its shortcut, so it is enabled by hand.
    record->setEnabled(true);
    TakesModel& takes = app().delegate().takes();
    focus(plain);
    QTest::keyClick(plain, Qt::Key_R, Qt::ControlModifier);
    // No song is selected, so recording refuses; its message is the sign that the key reached the
    // Record item and not the roll.
    EXPECT_EQ(takes.errorMessage(), QString::fromUtf8(TakesModel::noSongMessage.data(),
                                                      TakesModel::noSongMessage.size()));
    EXPECT_FALSE(roll->controller.menus().askingRepeat());
    // Cleared so that a message after the next key press could only come from that press.
    takes.setErrorMessage(std::nullopt);
    focus(roll);
    QTest::keyClick(roll, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(roll->controller.menus().askingRepeat());
    EXPECT_FALSE(takes.errorMessage());
    // Leaving the roll has to give Ctrl+R back to recording, whatever was done to the shortcut
    // while the roll had the focus.
    focus(plain);
    EXPECT_EQ(record->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

TEST_F(Commands, FoldedSectionsAreKeptInTheSettingsTheApplicationWasMadeWith) {
    // Called only for its effect: the section state is shared and not owned by the test, and
    // making the application is what directs it to this test's settings. It has to come before the
    // toggle.
    app();
    SectionCollapse::shared().toggle(QStringLiteral("album.stages"));
    // The folded sections are stored as a JSON list of their keys. One toggle from the unfolded
    // state gives a list of one.
    EXPECT_EQ(defaults->data(SectionCollapse::storageKey), "[\"album.stages\"]");
}

TEST_F(Commands, MenusHoldTheItemsWithTheirKeys) {
    MainWindow& window = app().mainWindow();
    // The ampersands mark the keyboard mnemonics and are part of the text that is compared, so a
    // changed mnemonic fails here too.
    const QStringList bar{"&Cadrillo",  "&File", "&Edit",   "&View",
                          "&Metronome", "Notes", "Markings"};
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, bar);

    EXPECT_EQ(titles(window.menu(MainWindow::Menu::application)),
              (QStringList{"About Cadrillo", "Check for Updates\u2026", "-", "Settings\u2026", "-",
                           "Quit Cadrillo"}));
    EXPECT_EQ(titles(window.menu(MainWindow::Menu::file)),
              (QStringList{"New Song", "New Project", "-", "Import from the Web\u2026", "-",
                           "Close Window"}));
    EXPECT_EQ(titles(window.menu(MainWindow::Menu::view)),
              (QStringList{"Refresh", "-", "Zoom In", "Zoom Out", "Actual Size", "-", "-"}));
    EXPECT_EQ(titles(window.menu(MainWindow::Menu::edit)),
              (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Paste Replace", "Delete",
                           "Select All", "-", "Search Everything"}));
    EXPECT_EQ(titles(commands().metronomeMenu()),
              (QStringList{"Start / Stop Click", "Tap Tempo", "-", "Record / Stop Recording"}));

    struct Keys {
        const char* item;
        const char* keys;
    };
    // An empty string means that the item has no shortcut.
    const Keys table[] = {
        {"New Song", "Ctrl+N"},
        {"New Project", "Ctrl+Alt+N"},
        {"Import from the Web\u2026", ""},
        {"Refresh", "Ctrl+Shift+R"},
        {"Zoom In", "Ctrl+="},
        {"Zoom Out", "Ctrl+-"},
        {"Actual Size", "Ctrl+0"},
        {"Search Everything", "Ctrl+F"},
        {"Start / Stop Click", "Ctrl+K"},
        {"Tap Tempo", "Ctrl+Alt+T"},
        {"Record / Stop Recording", "Ctrl+R"},
        {"Check for Updates\u2026", ""},
    };
    for (const Keys& row : table) {
        SCOPED_TRACE(row.item);
        QAction* action = item(QString::fromUtf8(row.item));
        ASSERT_TRUE(action);
        // The portable form spells the keys the same on every platform and in every language, so
        // the table can hold plain text.
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), row.keys);
    }
}

// Zoom needs a selected song whose corkboard is on. Recording needs a selected song or a phase
// other than idle, so a take under way can still be stopped after the selection is gone: nothing
// selected while recording gives zoom off, record on.
TEST_F(Commands, EnablingFollowsSelectionCorkboardAndRecordingPhase) {
    openLibrary();
    const UUID board = song("Board");
    struct Case {
        const char* name;
        std::optional<SidebarItem> selection;
        TakesModel::Phase phase;
        bool zoom;
        bool record;
    };
    // A part of "Board" enables neither, although its song has a corkboard. A song id missing from
    // the library still enables recording, because that goes by the kind of selection, while zoom
    // has no corkboard to find.
    const std::vector<Case> cases{
        {"nothing, idle", std::nullopt, TakesModel::Phase::idle, false, false},
        {"nothing, counting in", std::nullopt, TakesModel::Phase::countingIn, false, true},
        {"nothing, recording", std::nullopt, TakesModel::Phase::recording, false, true},
        {"nothing, saving", std::nullopt, TakesModel::Phase::saving, false, true},
        {"song with corkboard", SidebarItem::song(board), TakesModel::Phase::idle, true, true},
        {"song without", SidebarItem::song(song("Plain")), TakesModel::Phase::idle, false, true},
        {"part of the corkboard song", SidebarItem::part(board, UUID::random()),
         TakesModel::Phase::idle, false, false},
        {"song gone from the library", SidebarItem::song(UUID::random()), TakesModel::Phase::idle,
         false, true},
        {"inbox", SidebarItem::inbox(), TakesModel::Phase::idle, false, false},
    };
    TakesModel& takes = app().delegate().takes();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // No events are run between these changes and the checks, so the items have to be right
        // immediately.
        appModels().selection.setSelection(test.selection);
        takes.setPhase(test.phase);
        for (const char* zoom : {"Zoom In", "Zoom Out", "Actual Size"})
            EXPECT_EQ(item(zoom)->isEnabled(), test.zoom) << zoom;
        EXPECT_EQ(item("Record / Stop Recording")->isEnabled(), test.record);
        for (const char* always : {"New Song", "New Project", "Refresh", "Search Everything",
                                   "Start / Stop Click", "Tap Tempo"})
            EXPECT_TRUE(item(always)->isEnabled()) << always;
    }
    // Leaves the takes idle when the application is destroyed, whichever case comes last in the
    // table.
    takes.setPhase(TakesModel::Phase::idle);
}

TEST_F(Commands, ZoomStepsBetweenItsBoundsAndActualSizeResets) {
    openLibrary();
    // The zoom items are enabled only for a song with its corkboard on, and triggering a disabled
    // action does nothing.
    appModels().selection.setSelection(SidebarItem::song(song("Board")));
    // Steps are 0.1 and the upper bound is 1.5: from 1.2 three presses reach 1.3, 1.4 and 1.5, and
    // the other three must change nothing.
    defaults->setData(CorkboardView::zoomKey, "1.2");
    for (int press = 0; press < 6; ++press)
        item("Zoom In")->trigger();
    EXPECT_EQ(CorkboardView::storedZoom(*defaults), 1.5);

    // A value between steps: 0.55 less 0.1 would be 0.45, below the lower bound, so it stops at
    // 0.5. The next step in counts from there and gives 0.6.
    defaults->setData(CorkboardView::zoomKey, "0.55");
    item("Zoom Out")->trigger();
    EXPECT_EQ(CorkboardView::storedZoom(*defaults), 0.5);
    item("Zoom In")->trigger();
    EXPECT_EQ(CorkboardView::storedZoom(*defaults), 0.6);

    item("Actual Size")->trigger();
    EXPECT_EQ(defaults->data(CorkboardView::zoomKey), "1");
}

// The first press finds no project and makes only that, with no song in it; the second puts a song
// into it.
TEST_F(Commands, NewSongWithNothingSelectedGoesToTheFirstProjectOrMakesOne) {
    makeLibrary(dir / "Empty");
    await(appModels().opening.open(dir / "Empty", false));
    item("New Song")->trigger();
    settle();
    ASSERT_EQ(m().snapshot().projects.size(), 1u);
    // Copied, because the snapshot changes with the next press.
    const fs::path project = m().snapshot().projects.front().url;
    EXPECT_EQ(m().snapshot().projects.front().title(), "New Project");

    // Cleared so that the second press again starts with nothing selected, whatever the first one
    // selected.
    appModels().selection.setSelection(std::nullopt);
    item("New Song")->trigger();
    settle();
    EXPECT_TRUE(
        fs::is_directory(project / ("New Song." + std::string(LibraryLayout::songExtension))));
    ASSERT_EQ(m().snapshot().projects.front().unsorted.size(), 1u);
    // The new song also becomes the selection.
    EXPECT_EQ(appModels().selection.selection(),
              SidebarItem::song(m().snapshot().projects.front().unsorted.front().id()));
}

TEST_F(Commands, SearchAndMetronomeItemsReachTheirModels) {
    // The request is a counter, so the test compares it with its value beforehand and not with a
    // fixed number.
    const auto requests = appModels().selection.searchFocusRequest();
    item("Search Everything")->trigger();
    EXPECT_EQ(appModels().selection.searchFocusRequest(), requests + 1);

    // No sound device opens here: the click says so once its device has failed to open.
    item("Start / Stop Click")->trigger();
    // The failure arrives some time after the trigger, so events are run until the message is
    // there, for ten seconds at most.
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return app().delegate().metronome().errorMessage().has_value(); },
        std::chrono::seconds(10)));
    // Only the beginning is compared, as the reason that follows depends on the machine.
    EXPECT_TRUE(
        app().delegate().metronome().errorMessage()->startsWith("The click couldn't start: "));
    EXPECT_FALSE(app().delegate().metronome().isPlaying());

    // No song: recording refuses with its message.
    item("Record / Stop Recording")->setEnabled(true);
    item("Record / Stop Recording")->trigger();
    EXPECT_EQ(
        app().delegate().takes().errorMessage(),
        QString::fromUtf8(TakesModel::noSongMessage.data(), TakesModel::noSongMessage.size()));
}

TEST_F(Commands, AccountItemOnlyWithACloudServiceAndItsTwoTexts) {
    EXPECT_FALSE(commands().accountItem());
    EXPECT_FALSE(item("Account settings\u2026"));
    EXPECT_FALSE(item("Sign in to Cadrillo\u2026"));

    // The application is torn down before the settings change, so that the next one is built with
    // a cloud address and a user who works in a folder library.
    app_.reset();
    defaults->setData(CloudAPI::baseURLKey, "https://cloud.example.com");
    defaults->setData(CloudUIState::usingFolderLibraryKey, "true");
    QAction* account = commands().accountItem();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->text(), "Sign in to Cadrillo\u2026");
    // Right after Settings.
    const QList<QAction*> items = app().mainWindow().menu(MainWindow::Menu::application)->actions();
    // indexOf gives -1 for an item that is absent, so a missing account item can't pass: the right
    // side is at least 0.
    EXPECT_EQ(items.indexOf(account),
              items.indexOf(app().mainWindow().item(MainWindow::Item::settings)) + 1);

    // The same action does two things in turn. The first trigger leaves the folder library, stores
    // that and changes the item's text; the second opens the account settings.
    account->trigger();
    EXPECT_FALSE(appModels().opening.cloudUI().usingFolderLibrary());
    EXPECT_EQ(defaults->data(CloudUIState::usingFolderLibraryKey), "false");
    EXPECT_EQ(account->text(), "Account settings\u2026");
    account->trigger();
    EXPECT_TRUE(appModels().opening.cloudUI().showingAccountSettings());
}

}  // namespace
