/*
 * Drives the window's root view with clicks, key presses, menu actions and drops, and checks what
 * follows on screen, in the models and on disk. The fixture points the home and settings folders
 * into the test's own folder, builds the view over the window fixture's models and takes the view
 * down before them. A usual test opens the sample library, calls makeRoot, acts, and calls pump so
 * that queued work can finish before the checks. The snapshot is the state shared by model and
 * sidebar: tests change files and load the library again, or set an edited snapshot directly.
 * Tests that need more models build their own environment and view.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include <chrono>
#include <functional>
#include <future>

#include "app/analysis/StemSplitModel.h"
#include "app/audio/SoundLoader.h"
#include "app/drums/DrumsModel.h"
#include "app/follow/TakeFollowing.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/player/NowPlayingModel.h"

#include "app/kit/Color.h"
#include "app/kit/DetailView.h"
#include "app/kit/EmptyDetail.h"
#include "app/kit/PageAccent.h"
#include "app/kit/StatusDot.h"
#include "app/metronome/MetronomeModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/Pictures.h"
#include "app/window/ImportDropZone.h"
#include "app/window/LibraryRootView.h"
#include "app/window/OnboardingView.h"
#include "app/window/PageMenu.h"
#include "app/window/SearchResultsView.h"
#include "app/window/SidebarView.h"
#include "app/window/tests/WindowFixture.h"
#include "core/library/PackageFolders.h"
#include "core/library/SetLists.h"
#include "core/library/SongParts.h"
#include "core/model/LibraryJSON.h"
#include "core/model/LibraryLayout.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo::testsupport {
namespace {

// Keeps one window and one song menu on top of the window fixture's models. The view is handed
// plain pointers to those models, so it has to go first: this destructor runs before the base
// class's members are destroyed, and a test that replaces the models itself calls closeRoot
// beforehand.
class RootView : public WindowTest {
  protected:
    RootView() {
        LibraryRootView::install();
        // The default folder lies in this test's own music folder.
        home = dir / "home";
        fs::create_directories(home / "Music");
        // qputenv changes the environment of the whole process, so a value outlasts the test that
        // set it. The constructor therefore sets or clears all four variables anew for each test
        // instead of relying on what the one before left.
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir / "config").string()));
        // A music folder named in the environment of the machine running the tests must not take
        // part in finding the default folder.
        qunsetenv("XDG_MUSIC_DIR");
        // The sandbox test sets this variable and unsets it in its last line. A failed ASSERT
        // there returns before that line, so clearing it here keeps the sandbox out of the tests
        // that follow.
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
    }

    ~RootView() override {
        // The sidebar owns its menus: the one kept goes before the window.
        songMenu_.reset();
        closeRoot();
    }

    // The root view stops its watch of the folder; the watch ends at its next tick.
    void closeRoot() {
        root_.reset();
        // Each round lets the test clock wake whoever waits on it, then runs the event loop so
        // that the woken work can go on. Three rounds leave room beyond the one tick the watch
        // needs.
        for (int tick = 0; tick < 3; ++tick) {
            clock->advanceToNext();
            pump();
        }
    }

    LibraryRootView& makeRoot() {
        ViewEnvironment environment;
        // Uses the model the test already has and makes one only if there is none. A window still
        // held in root_ is destroyed only after the new one is built, so a test in which the two
        // must not overlap calls closeRoot first.
        environment.model = model ? model : &makeModel();
        // Read after the line above on purpose: when there was no model yet, makeModel has just
        // filled models too.
        environment.models = models.get();
        root_ = std::make_unique<LibraryRootView>(environment);
        root_->resize(1100, 700);
        root_->show();
        // Showing the window activates the application, which refreshes the library.
        pump();
        return *root_;
    }

    // Acts on the sidebar row of the item as a click does.
    void clickRow(const QModelIndex& index) {
        // Works on the window in root_, so makeRoot must have run. The row is scrolled into view
        // before its rectangle is asked for, and the click goes to the viewport because visualRect
        // is in the viewport's coordinates and an item view takes its mouse events there.
        QTreeView* tree = root_->sidebar()->tree();
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        pump();
    }

    QAction* action(QMenu& menu, const QString& text) {
        // Searches depth first and returns the first action whose text matches exactly, or null. A
        // submenu's contents are searched before the next action of the outer menu, so "Second" in
        // a song's menu is found inside Move To without the test naming that submenu.
        for (QAction* each : menu.actions()) {
            if (each->text() == text) return each;
            if (each->menu())
                if (QAction* inner = action(*each->menu(), text)) return inner;
        }
        return nullptr;
    }

    // Opens the library at `root` in the window and the Move To menu of the song's row.
    QMenu* openMoveTo(const std::string& song) {
        // The returned submenu belongs to the song menu kept in songMenu_, so the pointer is good
        // until the next call or the end of the fixture. Null means that the row gave no menu, or
        // a menu without Move To.
        makeModel();
        await(models->opening.open(root, true));
        LibraryRootView& view = makeRoot();
        songMenu_.reset(view.sidebar()->contextMenu(
            view.sidebar()->rows()->index(SidebarItem::song(songNamed(song).id()))));
        QAction* moveTo = songMenu_ ? action(*songMenu_, QStringLiteral("Move To")) : nullptr;
        if (!moveTo || !moveTo->menu()) return nullptr;
        // popup returns at once instead of waiting for a choice, so the test can go on. Once
        // shown, the menu has the layout that actionGeometry and the saved pictures depend on.
        moveTo->menu()->popup(view.mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        return moveTo->menu();
    }

    void giveTheFirstAlbumARedCover() {
        // The colour has to be strong, because sidebarCoverColor passes over anything with a
        // saturation of 150 or less. Red at 0.9 against 0.1 for the others comes to about 226 of
        // 255.
        writePPM(first / "art.ppm", 30, 10, {0.9, 0.1, 0.1});
        JSONValue record = JSONValue::parse(readFile(first / LibraryLayout::albumFileName));
        // Sets this one entry, replacing an older one if there is any; the rest of the album's
        // record goes back into the file as it was read.
        record.asObject()->insert_or_assign("artFile", JSONValue("art.ppm"));
        writeFile(first / LibraryLayout::albumFileName, makeLibraryJSONEncoder().encode(record));
        loadLibraryNow(*model);
    }

    // The first strong colour of the album's sidebar row: its cover, drawn first after
    // the row's indent, or its symbol.
    static QColor sidebarCoverColor(LibraryRootView& view, const UUID& album) {
        QTreeView* tree = view.sidebar()->tree();
        const QModelIndex index = view.sidebar()->rows()->index(SidebarItem::album(album));
        tree->scrollTo(index);
        const QRect row = tree->visualRect(index);
        // The picture is read at the row's own coordinates, which agree with its pixels as long as
        // the device pixel ratio is 1.
        QImage picture = tree->viewport()->grab().toImage();
        // Walks along the middle of the row from the left, one pixel at a time, so the cover or
        // symbol is met before the title. The saturation limit skips greys and pale backgrounds.
        for (int x = row.left(); x < row.right(); ++x) {
            const QColor c = picture.pixelColor(x, row.center().y());
            if (c.saturation() > 150) return c;
        }
        // No strong colour in the row gives an invalid QColor. Its red reads 0, which also meets a
        // check for little red, so a test that needs a cover should ask for a high value.
        return QColor();
    }

    fs::path home;
    std::unique_ptr<LibraryRootView> root_;
    // The sidebar is this menu's owner as well. If the window were destroyed while the pointer
    // still held the menu, the menu would be deleted twice, which is why the destructor resets it
    // first.
    std::unique_ptr<QMenu> songMenu_;
};

TEST_F(RootView, AFirstStartShowsOnboardingAndTheDefaultFolderOpensAndIsRemembered) {
    LibraryRootView& view = makeRoot();
    ASSERT_EQ(view.content(), LibraryRootView::Content::onboarding);
    OnboardingView* onboarding = view.onboarding();
    ASSERT_NE(onboarding->mainButton(), nullptr);
    EXPECT_EQ(onboarding->mainButton()->text(), QStringLiteral("Use Music › Cadrillwork"));
    ASSERT_NE(onboarding->otherFolderButton(), nullptr);

    QTest::mouseClick(onboarding->mainButton(), Qt::LeftButton);
    pump();
    const fs::path folder = home / "Music" / "Cadrillwork";
    EXPECT_TRUE(fs::is_directory(folder / LibraryLayout::inboxFolderName));
    EXPECT_TRUE(fs::is_directory(folder / LibraryLayout::recentlyDeletedFolderName));
    EXPECT_EQ(view.content(), LibraryRootView::Content::split);
    // canonical resolves links and needs an existing path, so this comparison comes after the
    // folder is known to be made, and it holds also where the temporary folder is reached through
    // a link.
    EXPECT_EQ(LibraryLocation::bookmarkedFolder(*defaults), fs::canonical(folder));

    // The next start opens the remembered folder, with no onboarding.
    closeRoot();
    // The models go only after closeRoot, since the window held pointers to them. The settings in
    // defaults stay, and they are what carries the folder over to the second start.
    models.reset();
    AppModel& next = makeModel();
    // Awaited before the window is made, so that the library is already open when makeRoot builds
    // the view and the split is its first content.
    await(models->opening.beginStartup());
    EXPECT_TRUE(next.library());
    EXPECT_EQ(makeRoot().content(), LibraryRootView::Content::split);
}

TEST_F(RootView, AnotherFolderChosenInThePickerOpensAndIsRemembered) {
    LibraryRootView& view = makeRoot();
    QTest::mouseClick(view.onboarding()->otherFolderButton(), Qt::LeftButton);
    QFileDialog* picker = view.onboarding()->picker();
    ASSERT_NE(picker, nullptr);
    // The steps below drive the dialog as a Qt widget, by selectFile and accept, which a dialog of
    // the desktop's own could not be counted on to follow.
    EXPECT_TRUE(picker->testOption(QFileDialog::DontUseNativeDialog));
    const fs::path chosen = dir / "Elsewhere";
    fs::create_directories(chosen);
    picker->selectFile(QString::fromStdString(chosen.string()));
    // accept is a protected slot of QFileDialog, so it is called by name through the meta-object.
    // The chosen folder has to exist by now, which is why it was created above.
    QMetaObject::invokeMethod(picker, "accept");
    pump();
    EXPECT_EQ(view.content(), LibraryRootView::Content::split);
    EXPECT_EQ(LibraryLocation::bookmarkedFolder(*defaults), fs::canonical(chosen));
}

TEST_F(RootView, ACancelledPickLeavesOnboardingAsItWas) {
    LibraryRootView& view = makeRoot();
    QTest::mouseClick(view.onboarding()->otherFolderButton(), Qt::LeftButton);
    view.onboarding()->picker()->reject();
    pump();
    EXPECT_EQ(view.content(), LibraryRootView::Content::onboarding);
    // Cancelling is a choice and not a failure, so no alert may follow from it.
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(RootView, WithoutAMusicFolderTheDefaultFolderIsStillOfferedAndMade) {
    // Takes away the folder that the fixture made, before the window looks for it.
    fs::remove_all(home / "Music");
    LibraryRootView& view = makeRoot();
    ASSERT_NE(view.onboarding()->mainButton(), nullptr);
    EXPECT_EQ(view.onboarding()->mainButton()->text(), QStringLiteral("Use Music › Cadrillwork"));
    EXPECT_EQ(view.onboarding()->hint(), nullptr);
    EXPECT_NE(view.onboarding()->otherFolderButton(), nullptr);
    // The screen's texts are the title and the introduction, in the words of this system.
    QStringList texts;
    for (const QLabel* label : view.onboarding()->findChildren<QLabel*>())
        texts << label->text();
    // The whole list is compared, so any further label on the screen, a hint for example, fails
    // the test as much as a changed text does.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Cadrillo"),
                                  QStringLiteral("Pick where your songs live. Use a folder your "
                                                 "other devices sync, and they will share it.")}));

    QTest::mouseClick(view.onboarding()->mainButton(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(fs::is_directory(home / "Music" / "Cadrillwork" / LibraryLayout::inboxFolderName));
    EXPECT_EQ(view.content(), LibraryRootView::Content::split);
}

TEST_F(RootView, ASandboxedStartOffersOnlyThePicker) {
    // Set after the fixture's constructor has cleared it and before makeRoot, so that the
    // onboarding is built with the variable in place.
    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    LibraryRootView& view = makeRoot();
    ASSERT_NE(view.onboarding()->mainButton(), nullptr);
    EXPECT_EQ(view.onboarding()->mainButton()->text(),
              QStringLiteral("Choose Your Cadrillwork Folder"));
    EXPECT_EQ(view.onboarding()->otherFolderButton(), nullptr);
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
}

TEST_F(RootView, ModelErrorsShowOneAlertAtATimeAndDismissingClearsThem) {
    LibraryRootView& view = makeRoot();
    model->setErrorMessage(QStringLiteral("The disk is full."));
    pump();
    QMessageBox* alert = view.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("The disk is full."));
    // Exactly one button is required before buttons()[0] is used; it also means the alert offers
    // nothing but to dismiss it.
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("OK"));
    alert->buttons()[0]->click();
    pump();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(view.alert(), nullptr);
    // A later error comes up again, and one the model clears itself goes away.
    model->setErrorMessage(QStringLiteral("Again."));
    pump();
    ASSERT_NE(view.alert(), nullptr);
    model->setErrorMessage(std::nullopt);
    pump();
    EXPECT_EQ(view.alert(), nullptr);
}

TEST_F(RootView, SeveralErrorsComeUpOneAfterTheOtherInTheirOrder) {
    AppModel& app = makeModel();
    MetronomeModel metronome(*defaults);
    NowPlayingModel player(*models);
    TakesModel takes(*models, metronome, player);
    new TakeFollowing(*models, takes);
    ViewEnvironment environment;
    environment.model = &app;
    environment.models = models.get();
    environment.takes = &takes;
    // Built by hand because makeRoot passes on only the model and models, while this test needs
    // takes as well. The view is declared last so that it is destroyed first, while the models its
    // environment points to still stand.
    LibraryRootView view(environment);
    view.show();
    app.setErrorMessage(QStringLiteral("Library trouble."));
    takes.setErrorMessage(QStringLiteral("Recording trouble."));
    pump();
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(), QStringLiteral("Something went wrong"));
    view.alert()->buttons()[0]->click();
    pump();
    // The recording's text waited for the first alert to close.
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(), QStringLiteral("Recording"));
    // The first click cleared the library's text alone. The recording's text has to outlive it, or
    // the second alert would have nothing to show.
    EXPECT_FALSE(app.errorMessage());
    view.alert()->buttons()[0]->click();
    pump();
    EXPECT_FALSE(takes.errorMessage());
    EXPECT_EQ(view.alert(), nullptr);
}

TEST_F(RootView, EverySixModelsErrorsWaitTheirTurnInTheTablesOrder) {
    AppModel& app = makeModel();
    MetronomeModel metronome(*defaults);
    NowPlayingModel player(*models);
    TakesModel takes(*models, metronome, player);
    new TakeFollowing(*models, takes);
    StemSplitModel stems(app);
    PartsModel parts(app, models->records, metronome);
    DrumsModel drums(app, parts);
    ViewEnvironment environment;
    environment.model = &app;
    environment.models = models.get();
    environment.nowPlaying = &player;
    environment.takes = &takes;
    environment.stems = &stems;
    environment.parts = &parts;
    environment.drums = &drums;
    LibraryRootView view(environment);
    view.show();
    // One alert shows; the others come up after it, in the window's own order.
    app.setErrorMessage(QStringLiteral("Library trouble."));
    pump();
    // The other five texts are set in exactly the reverse of the order expected below: takes,
    // drums, parts, stems, player. An alert order that followed the time of setting would
    // therefore fail, and only the window's own order passes.
    takes.setErrorMessage(QStringLiteral("Recording trouble."));
    drums.setErrorMessage(QStringLiteral("Drum trouble."));
    parts.setErrorMessage(QStringLiteral("Part trouble."));
    stems.setErrorMessage(QStringLiteral("Split trouble."));
    player.setErrorMessage(QStringLiteral("Player trouble."));
    pump();
    std::vector<std::pair<QString, QString>> shown;
    // Each click clears the text on show and pump brings up the next alert, so the loop ends when
    // no model has a text left.
    while (view.alert()) {
        shown.emplace_back(view.alert()->text(), view.alert()->informativeText());
        view.alert()->buttons()[0]->click();
        pump();
    }
    EXPECT_EQ(shown, (std::vector<std::pair<QString, QString>>{
                         {"Something went wrong", "Library trouble."},
                         {"Player", "Player trouble."},
                         {"Couldn't split into parts", "Split trouble."},
                         {"Parts", "Part trouble."},
                         {"Drums", "Drum trouble."},
                         {"Recording", "Recording trouble."}}));
    // Dismissing cleared every text.
    EXPECT_FALSE(player.errorMessage() || stems.errorMessage() || parts.errorMessage() ||
                 drums.errorMessage() || takes.errorMessage() || app.errorMessage());
}

// A part played where Cadrillo's instrument sounds are missing: the alert's heading says
// what happened, as the other alerts' do, and its text why, of the one part.
TEST_F(RootView, APlayWithoutTheInstrumentSoundsIsHeadedCouldntPlay) {
    // The song and its part are written to disk before the model opens the folder, so that the
    // snapshot read at opening already holds them.
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const auto folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const InstrumentPart keys =
        SongParts(library).createPart("Keys", InstrumentPreset::grandPiano, folder);
    AppModel& app = makeModel();
    await(models->opening.open(dir / "Lib", false));
    MetronomeModel metronome(*defaults);
    // This folder is never created, which is the whole cause of the failure. The loader and the
    // player's settings are both pointed at it.
    SoundLoader loader(dir / "no sounds");
    PartsModel parts(app, models->records, metronome, {loader, dir / "no sounds"});
    ViewEnvironment environment;
    environment.model = &app;
    environment.models = models.get();
    environment.parts = &parts;
    LibraryRootView view(environment);
    view.resize(900, 600);
    view.show();
    pump();
    // createSong returned only a folder, so the song's id is read from its file there. The node is
    // copied out of the snapshot, and a later snapshot cannot pull it away while the part is being
    // played.
    const SongNode song = *app.snapshot().song(library.readMeta<SongMeta>(folder).meta.id);
    parts.player().playPart(song, keys.id);
    pump();
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(), QStringLiteral("Couldn't play"));
    EXPECT_EQ(view.alert()->informativeText(),
              QStringLiteral("The part couldn't play: Cadrillo's installation is incomplete: its "
                             "instrument sounds are missing. Install Cadrillo again."));
    // The text wraps as a paragraph, some fifty letters a line, not a column of a few words.
    const auto* words =
        view.alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    // The object name is one that Qt gives to a label inside its message box, not one set in this
    // program. If Qt named it otherwise, the test would stop here.
    ASSERT_TRUE(words);
    // Forty average letters is the least width allowed: in a font that averages 7 pixels a letter,
    // the label has to be at least 280 wide.
    EXPECT_GE(words->width(), words->fontMetrics().averageCharWidth() * 40);
    savePicture(view.alert(), "missing-sounds-alert.png");
    view.alert()->buttons()[0]->click();
    pump();
    EXPECT_FALSE(parts.errorMessage());
}

TEST_F(RootView, LibraryNotesAndTheInboxCountShowInTheSidebar) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    EXPECT_TRUE(view.sidebar()->warningsButton()->isHidden());
    // A snapshot is changed by copying it, editing the copy and setting it back, which makes the
    // model tell the sidebar. The single note put in here is the "1" expected on the button.
    LibrarySnapshot noted = model->snapshot();
    noted.warnings = {"One folder could not be read."};
    model->setSnapshot(noted);
    pump();
    EXPECT_FALSE(view.sidebar()->warningsButton()->isHidden());
    EXPECT_EQ(view.sidebar()->warningsButton()->text(), QStringLiteral("1"));
    const QModelIndex inbox = view.sidebar()->rows()->index(SidebarItem::inbox());
    // An empty inbox still has its row, with a count of 0, so the index looked up above has to be
    // valid for this line to work.
    EXPECT_EQ(view.sidebar()->rows()->row(inbox)->count, 0);
    EXPECT_EQ(
        view.sidebar()->refreshButton()->toolTip(),
        QStringLiteral("Refresh: show changes made on your other devices (Ctrl+Shift+R). Also "
                       "happens when you come back to the app."));
}

TEST_F(RootView, TheFirstSyncShowsTheStillLoadingRowAfterTheProjects) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    SidebarModel* rows = view.sidebar()->rows();
    const auto stillLoading = [rows]() -> const SidebarModel::Row* {
        // Looks through the sections and the rows directly under them, and gives null if none is
        // of this kind. The checks call it anew after each pump instead of keeping the pointer,
        // since the rows may have been rebuilt in between.
        for (int top = 0; top < rows->rowCount(); ++top) {
            const QModelIndex section = rows->index(top, 0);
            for (int row = 0; row < rows->rowCount(section); ++row)
                if (const auto* found = rows->row(rows->index(row, 0, section));
                    found->kind == SidebarModel::RowKind::stillLoading)
                    return found;
        }
        return nullptr;
    };
    EXPECT_EQ(stillLoading(), nullptr);
    models->cloudFiles.setCloudFirstSyncRunning(true);
    pump();
    ASSERT_NE(stillLoading(), nullptr);
    EXPECT_EQ(stillLoading()->text, QStringLiteral("Still loading…"));
    EXPECT_FALSE(rows->flags(rows->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    models->cloudFiles.setCloudFirstSyncRunning(false);
    pump();
    EXPECT_EQ(stillLoading(), nullptr);
}

TEST_F(RootView, NewProjectAndNewSetListMakeTheirFiles) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    ASSERT_EQ(view.content(), LibraryRootView::Content::split);
    QTest::mouseClick(view.sidebar()->newProjectButton(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(fs::is_directory(root / "New Project.cwpr"));
    ASSERT_TRUE(models->selection.selection());
    EXPECT_EQ(models->selection.selection()->kind(), SidebarItem::Kind::project);

    // This row is found by its kind, two levels down, because it is a command and stands for no
    // set list yet. newSetList stays invalid if there is none, and the ASSERT below catches that
    // before the click.
    SidebarModel* rows = view.sidebar()->rows();
    QModelIndex newSetList;
    for (int row = 0; row < rows->rowCount(); ++row)
        for (int inner = 0; inner < rows->rowCount(rows->index(row, 0)); ++inner) {
            const QModelIndex index = rows->index(inner, 0, rows->index(row, 0));
            if (rows->row(index)->kind == SidebarModel::RowKind::newSetList) newSetList = index;
        }
    ASSERT_TRUE(newSetList.isValid());
    clickRow(newSetList);
    EXPECT_TRUE(
        fs::is_regular_file(root / LibraryLayout::setListsFolderName / "New Set List.setlist"));
    // A set list is identified by its file name, extension included, whereas songs, albums and
    // parts are identified by a UUID.
    EXPECT_EQ(models->selection.selection(), SidebarItem::setList("New Set List.setlist"));
}

TEST_F(RootView, SelectingRowsAndPartsHighlightsTheirSong) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    SidebarView* sidebar = view.sidebar();
    const SongNode& b = songNamed("B");
    clickRow(sidebar->rows()->index(SidebarItem::song(b.id())));
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(b.id()));
    EXPECT_EQ(view.detail()->identity(), QStringLiteral("empty"));

    // A part of the song highlights the song's row; choosing that row keeps the part.
    const UUID part = UUID::random();
    models->selection.setSelection(SidebarItem::part(b.id(), part));
    pump();
    EXPECT_EQ(sidebar->tree()->currentIndex(), sidebar->rows()->index(SidebarItem::song(b.id())));
    // The song's row is already the current one, so this click brings no change of row. Turning it
    // into a selection of the song would throw the user out of the part.
    clickRow(sidebar->rows()->index(SidebarItem::song(b.id())));
    EXPECT_EQ(models->selection.selection(), SidebarItem::part(b.id(), part));

    // "My Library" selects nothing.
    QModelIndex myLibrary;
    for (int row = 0; row < sidebar->rows()->rowCount(); ++row)
        if (sidebar->rows()->row(sidebar->rows()->index(row, 0))->kind ==
            SidebarModel::RowKind::myLibrary)
            myLibrary = sidebar->rows()->index(row, 0);
    clickRow(myLibrary);
    EXPECT_FALSE(models->selection.selection());
}

// The parts of the sidebar's list painted while it runs.
class ListPaints : public QObject {
  public:
    // As an event filter it sees the viewport's events before the viewport does. Qt drops a
    // destroyed filter from the object it watched, so a ListPaints in a small scope records just
    // the paints of that scope.
    explicit ListPaints(QWidget* viewport) : viewport_(viewport) {
        viewport_->installEventFilter(this);
    }
    // A region and not a bounding rectangle: with two painted rows far apart, a rectangle would
    // count the rows between them as painted too.
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the event go on to the viewport, so the list is still drawn while
        // it is being watched.
        return false;
    }

  private:
    QWidget* viewport_;
};

TEST_F(RootView, TheListIsDrawnAgainWhenWhatItsRowsShowChangesAndNotForASongsFiles) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    SidebarView* sidebar = view.sidebar();
    const UUID a = songNamed("A").id();
    // Taken once for both changes, since neither of them moves the song's row.
    const QRect row = sidebar->tree()->visualRect(sidebar->rows()->index(SidebarItem::song(a)));
    ASSERT_FALSE(row.isEmpty());
    const auto changeA = [&](const std::function<void(SongNode&)>& change) {
        // Edits song A in a copy of the whole snapshot, sets the copy and returns the area painted
        // as a result. The other songs stay equal, so what is painted over A's row can only come
        // from the change made here or from a needless redraw.
        LibrarySnapshot changed = model->snapshot();
        for (ProjectNode& project : changed.projects)
            for (AlbumNode& album : project.albums)
                for (SongNode& song : album.songs)
                    if (song.id() == a) change(song);
        // Starts watching only now, after makeRoot and the edit are done, so that the first
        // painting of the window is not counted.
        ListPaints paints(sidebar->tree()->viewport());
        model->setSnapshot(std::move(changed));
        pump();
        return paints.painted;
    };

    // A take filed into the song changes nothing a row shows.
    EXPECT_FALSE(
        changeA([](SongNode& song) { song.takeFiles.push_back("Take 9.m4a"); }).intersects(row));
    // Its status shows as the colour of its dot.
    EXPECT_TRUE(
        changeA([](SongNode& song) { song.meta.status = SongStatus::done; }).intersects(row));
    const QImage list = sidebar->tree()->viewport()->grab().toImage();
    // Six pixels in from the row's left edge has to lie within the dot. If the delegate places the
    // dot elsewhere, this offset must follow.
    EXPECT_EQ(list.pixelColor(row.left() + 2 + 4, row.center().y()),
              StatusDot::color(SongStatus::done));
}

TEST_F(RootView, GroupsCloseAndOpenByKeysAndStayClosedAcrossReloads) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    SidebarView* sidebar = view.sidebar();
    const QModelIndex album = sidebar->rows()->index(SidebarItem::album(
        model->snapshot().album(model->snapshot().projects[0].albums[0].meta.id)->meta.id));
    ASSERT_TRUE(sidebar->tree()->isExpanded(album));
    // The key is kept instead of the index because a reload may build the rows anew. After it,
    // indexOfKey finds the same album again, and the list of closed groups is matched by the same
    // key.
    const QString key = sidebar->rows()->row(album)->key;
    EXPECT_EQ(key, SidebarModel::idText(model->snapshot().projects[0].albums[0].meta.id));
    EXPECT_EQ(key, key.toUpper());
    sidebar->tree()->setFocus();
    // The arrow keys act on the current row, so it is set before each key: Left closes an open
    // group and Right opens a closed one.
    sidebar->tree()->setCurrentIndex(album);
    QTest::keyClick(sidebar->tree(), Qt::Key_Left);
    EXPECT_FALSE(sidebar->tree()->isExpanded(album));
    EXPECT_TRUE(sidebar->collapsed().contains(key));
    loadLibraryNow(*model);
    pump();
    EXPECT_FALSE(sidebar->tree()->isExpanded(sidebar->rows()->indexOfKey(key)));
    sidebar->tree()->setCurrentIndex(sidebar->rows()->indexOfKey(key));
    QTest::keyClick(sidebar->tree(), Qt::Key_Right);
    EXPECT_TRUE(sidebar->tree()->isExpanded(sidebar->rows()->indexOfKey(key)));
    EXPECT_FALSE(sidebar->collapsed().contains(key));
    // A project's unsorted songs are a group of their own, also with none in it.
    EXPECT_TRUE(sidebar->rows()
                    ->indexOfKey(QStringLiteral("unsorted-") +
                                 SidebarModel::idText(model->snapshot().projects[0].meta.id))
                    .isValid());
}

TEST_F(RootView, SongsDragAsTheirIdAndMoveWhenDroppedOnAnAlbum) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    SidebarModel* rows = view.sidebar()->rows();
    const SongNode& c = songNamed("C");
    const SongNode& d = songNamed("D");
    // mimeData hands over a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> dragged(rows->mimeData({rows->index(SidebarItem::song(d.id()))}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->text(), QString::fromStdString(d.id().text()).toUpper());

    const UUID firstID = model->snapshot().projects[0].albums[0].meta.id;
    const QModelIndex firstRow = rows->index(SidebarItem::album(firstID));
    QMimeData both;
    // A drag of several songs is one id on each line. D is put before C, against the alphabet, so
    // that the order checked below can only come from the drop.
    both.setText(dragged->text() + '\n' + QString::fromStdString(c.id().text()).toUpper());
    // Row -1 with the album as parent is Qt's way of saying that the drop fell on the item itself
    // and not between two of its children.
    ASSERT_TRUE(rows->dropMimeData(&both, Qt::MoveAction, -1, 0, firstRow));
    pump();
    EXPECT_TRUE(fs::is_directory(first / "D.cwso"));
    EXPECT_TRUE(fs::is_directory(first / "C.cwso"));
    const std::string order = readFile(first / LibraryLayout::albumFileName);
    // The position of an id in the album file's text stands for the song's place in the album.
    // Songs are looked up again by name because the drop has led to a new snapshot. The expected
    // order is A, D, C: the songs already there, then the dropped ones as dragged.
    const auto at = [&](const SongNode& song) { return order.find(song.id().text()); };
    EXPECT_LT(at(songNamed("A")), at(songNamed("D")));
    EXPECT_LT(at(songNamed("D")), at(songNamed("C")));

    // Text that is no song id, and songs already there, are refused.
    QMimeData noise;
    noise.setText(QStringLiteral("not a uuid"));
    EXPECT_FALSE(rows->dropMimeData(&noise, Qt::MoveAction, -1, 0,
                                    rows->index(SidebarItem::album(firstID))));
    QMimeData already;
    already.setText(QString::fromStdString(songNamed("A").id().text()));
    EXPECT_FALSE(rows->dropMimeData(&already, Qt::MoveAction, -1, 0,
                                    rows->index(SidebarItem::album(firstID))));
}

TEST_F(RootView, TheSongMenuMovesToRecentlyDeletedAtOnce) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    const SongNode& b = songNamed("B");
    std::unique_ptr<QMenu> menu(
        view.sidebar()->contextMenu(view.sidebar()->rows()->index(SidebarItem::song(b.id()))));
    ASSERT_TRUE(menu);
    QAction* moveTo = action(*menu, QStringLiteral("Second"));
    ASSERT_NE(moveTo, nullptr);
    ASSERT_NE(action(*menu, QStringLiteral("First")), nullptr);
    QAction* remove = action(*menu, QStringLiteral("Move Song to Recently Deleted"));
    ASSERT_NE(remove, nullptr);
    // A song row's command acts without asking, unlike the page menu's, which opens a
    // confirmation. One trigger is therefore enough to move the folder.
    remove->trigger();
    pump();
    EXPECT_FALSE(fs::exists(songB));
    bool found = false;
    // The search is recursive because the test does not fix how deep inside Recently Deleted the
    // package lands. What it does fix is that the deletion record lies beside the package, in the
    // same parent folder.
    for (const auto& entry :
         fs::recursive_directory_iterator(root / LibraryLayout::recentlyDeletedFolderName))
        if (entry.path().filename() == "B.cwso")
            found = fs::is_regular_file(entry.path().parent_path() /
                                        LibraryLayout::deletionRecordFileName);
    EXPECT_TRUE(found);
}

// A project's title heads its albums in the song's Move To menu, whole however short the
// albums' titles are.
TEST_F(RootView, TheMoveToMenuShowsEveryProjectTitleWhole) {
    root = dir / "Library";
    Library library = makeLibrary(root);
    PackageFolders folders(library);
    const fs::path band = folders.createProject("Band");
    folders.createSong("A", band, folders.createAlbum("EP", band));
    // This project has no album, and its title is far longer than anything else in the menu. It
    // still has to get a heading, and that heading alone sets the width needed.
    folders.createProject("The Lighthouse Keepers' Reunion Tour");
    QMenu* moveTo = openMoveTo("A");
    ASSERT_TRUE(moveTo);
    QMenu& projects = *moveTo;
    savePicture(&projects, "move-to-menu.png");
    const QFontMetrics metrics(projects.font());
    QStringList titles;
    for (QAction* section : projects.actions()) {
        // QMenu makes a section as a separator that carries a text, so the separators are the
        // project headings and the other actions are places to move to.
        if (!section->isSeparator()) continue;
        titles << section->text();
        const int inset = 5;  // on each side of a section's title
        // The item must have room for the title and the inset on both sides: a title 200 pixels
        // wide needs at least 210.
        EXPECT_GE(projects.actionGeometry(section).width(),
                  metrics.horizontalAdvance(section->text()) + 2 * inset)
            << section->text().toStdString();
    }
    EXPECT_EQ(titles, QStringList({"Band", "The Lighthouse Keepers' Reunion Tour"}));
    projects.hide();
}

// An "&" in a title is part of the name, not the mark of a shortcut letter: the Move To menu
// shows "Rock & Roll" and "R&B" as written, and the project heading its albums too.
TEST_F(RootView, TheMoveToMenuShowsAmpersandsInTitles) {
    root = dir / "Library";
    Library library = makeLibrary(root);
    PackageFolders folders(library);
    const fs::path band = folders.createProject("Salt & Pepper");
    for (const char* album : {"Rock & Roll", "R&B"})
        folders.createAlbum(album, band);
    folders.createSong("A", band, std::nullopt);
    QMenu* moveTo = openMoveTo("A");
    ASSERT_TRUE(moveTo);
    QMenu& albums = *moveTo;
    savePicture(&albums, "move-to-ampersands.png");
    // A section's title is drawn as it stands; an item's text loses each lone "&", as its
    // icon text does.
    QStringList shown;
    for (QAction* item : albums.actions())
        shown << (item->isSeparator() ? item->text() : item->iconText());
    EXPECT_EQ(shown.join(" | ").toStdString(), "Salt & Pepper | Rock & Roll | R&B | Unsorted");
    albums.hide();
}

TEST_F(RootView, ThePageMenuMovesOnlyAfterItsConfirmation) {
    openSampleLibrary();
    makeRoot();
    const SongNode& a = songNamed("A");
    // The title has curly quotes of its own, to show that the question puts it between quotes
    // unchanged.
    PageMenu menu(*models, PackageRef::song(a.id()), QStringLiteral("Say “Hi”"));
    menu.show();
    menu.moveAction()->trigger();
    QMessageBox* confirmation = menu.confirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Move “Say “Hi”” to Recently Deleted?"));
    EXPECT_EQ(confirmation->informativeText(),
              QStringLiteral("You can restore it from Recently Deleted for 30 days."));
    // Turning the question down must leave the song's folder where it is, and the menu must be
    // able to ask again afterwards.
    confirmation->reject();
    pump();
    EXPECT_TRUE(fs::exists(songA));

    menu.moveAction()->trigger();
    // The confirmation is asked for again, because the second trigger may have made a new box. The
    // button is picked by its text, so the test does not depend on the order in which the
    // desktop's style places the buttons.
    for (QAbstractButton* button : menu.confirmation()->buttons())
        if (button->text() == QStringLiteral("Move to Recently Deleted")) button->click();
    pump();
    EXPECT_FALSE(fs::exists(songA));
    EXPECT_EQ(PageMenu::confirmationMessage(PackageRef::Kind::project),
              QStringLiteral("Its albums and songs go with it. You can restore it from Recently "
                             "Deleted for 30 days."));
}

TEST_F(RootView, ExportCopiesThePackageWithItsLinksAsLinks) {
    openSampleLibrary();
    makeRoot();
    // The link's target is relative. A copy that followed links would write a plain file in its
    // place, and one that resolved them would change the target, which read_symlink below returns
    // exactly as stored.
    fs::create_symlink("lyrics.md", songA / "link.md");
    const SongNode& a = songNamed("A");
    models->exports.exportPackage(PackageRef::song(a.id()));
    pump();
    ASSERT_TRUE(models->exports.exporting());
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // writePackageExport writes the pending export under its own name into the folder given. The
    // export stays pending afterwards, so the same call can be made again below to meet the name
    // it has already taken.
    const fs::path written = PackageExports::writePackageExport(*models->exports.exporting(), out);
    EXPECT_EQ(written, out / "A.cwso");
    EXPECT_TRUE(fs::is_symlink(written / "link.md"));
    EXPECT_EQ(fs::read_symlink(written / "link.md"), "lyrics.md");
    // The place is taken now: nothing is replaced.
    EXPECT_THROW(PackageExports::writePackageExport(*models->exports.exporting(), out),
                 fs::filesystem_error);
}

TEST_F(RootView, TheDropZoneImportsLocalPackagesAndZipsAndRefusesRemoteOnes) {
    openSampleLibrary();
    makeRoot();
    // Packages made in another library.
    const fs::path other = dir / "Other";
    Library library = makeLibrary(other);
    PackageFolders folders(library);
    const fs::path otherProject = folders.createProject("Elsewhere");
    const fs::path x = folders.createSong("X", otherProject, std::nullopt);
    const fs::path y = folders.createSong("Y", otherProject, std::nullopt);
    const fs::path z = folders.createSong("Z", otherProject, std::nullopt);
    // Runs the system's zip tool, so the machine needs one. The cd makes the archive hold Z.cwso
    // at its top level; zipped by its full path, the package would lie under the folders leading
    // to it.
    ASSERT_EQ(std::system(("cd '" + otherProject.string() + "' && zip -qr '" +
                           (dir / "z.zip").string() + "' Z.cwso")
                              .c_str()),
              0);
    ImportDropZone zone(models->imports);
    QMimeData remote;
    // X is a local package that the next drop takes without trouble, so it is the remote address
    // beside it that makes the zone refuse the drop. One such entry turns down the whole drop.
    remote.setUrls({QUrl::fromLocalFile(QString::fromStdString(x.string())),
                    QUrl(QStringLiteral("https://example.com/Y.cwso"))});
    EXPECT_FALSE(zone.take(remote));
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(QString::fromStdString(x.string())),
                   QUrl::fromLocalFile(QString::fromStdString(y.string())),
                   QUrl::fromLocalFile(QString::fromStdString((dir / "z.zip").string()))});
    EXPECT_TRUE(zone.take(local));
    pump();
    std::set<std::string> titles;
    for (const SongNode* song : model->snapshot().allSongs())
        titles.insert(song->title());
    // The sample library's own songs are in the set too, so the test asks for the three titles and
    // does not compare the whole set.
    EXPECT_TRUE(titles.contains("X") && titles.contains("Y") && titles.contains("Z"));
    EXPECT_FALSE(model->errorMessage());

    // A click asks for the picker, a Qt dialog that takes folders and files.
    QTest::mouseClick(&zone, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(models->imports.showingImportPicker());
    ASSERT_NE(zone.picker(), nullptr);
    // Closing the picker has to clear the model's flag as well, or the model would go on saying
    // that a picker is open.
    zone.picker()->reject();
    EXPECT_FALSE(models->imports.showingImportPicker());
}

TEST_F(RootView, SearchShowsItsRowsAndAClickOpensTheSongAndEndsTheSearch) {
    openSampleLibrary();
    // The lyrics are written behind the model's back, so the library is loaded again before the
    // window is made and searched.
    writeFile(songC / LibraryLayout::lyricsFileName, "walking down the river\nriver deep\n");
    loadLibraryNow(*model);
    LibraryRootView& view = makeRoot();
    QLineEdit* field = view.sidebar()->searchField();
    QTest::keyClicks(field, QStringLiteral("river"));
    EXPECT_EQ(models->selection.searchText(), QStringLiteral("river"));
    // The detail shows the results page as soon as there is a search text; the hits themselves are
    // looked at only after pump.
    auto* results = qobject_cast<SearchResultsView*>(view.detail()->page());
    ASSERT_NE(results, nullptr);
    pump();
    ASSERT_FALSE(results->hits().empty());
    EXPECT_EQ(results->hits()[0].songTitle, "C");
    EXPECT_EQ(SearchResultsView::fieldWord(results->hits()[0].field), QStringLiteral("lyrics"));
    EXPECT_EQ(SearchResultsView::fieldWord(SearchIndex::Field::other), QStringLiteral("section"));

    // The click falls 5 pixels from the right edge, far from the short title, so the whole width
    // of a row has to open the song.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      QPoint(results->viewport()->width() - 5,
                             results->visualRect(results->model()->index(0, 0)).center().y()));
    pump();
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(songNamed("C").id()));
    EXPECT_TRUE(models->selection.searchText().isEmpty());
    EXPECT_TRUE(field->text().isEmpty());

    // The spaces are part of the test: the search text is kept as typed, and the message below
    // quotes it with them.
    QTest::keyClicks(field, QStringLiteral("  zzz "));
    auto* none = qobject_cast<SearchResultsView*>(view.detail()->page());
    ASSERT_NE(none, nullptr);
    pump();
    EXPECT_TRUE(none->hits().empty());
    EXPECT_EQ(none->noMatchText(), QStringLiteral("Nothing matches “  zzz ”."));
    // Without a hit the list still has one row, which carries the message. rowCount is therefore
    // no measure of the number of hits.
    EXPECT_EQ(none->model()->rowCount(), 1);
}

TEST_F(RootView, SearchResultsComeAPageAtATimeAsTheListScrolls) {
    openSampleLibrary();
    {
        Library library = *model->library();
        PackageFolders folders(library);
        // Each song gives four hits: its title, which matches in spite of the capital letter, and
        // one line in each of three files. Forty songs make the 160 expected below, with none from
        // the sample library.
        for (int n = 0; n < 40; ++n) {
            const fs::path song =
                folders.createSong("River " + std::to_string(n), project, std::nullopt);
            for (const std::string_view file :
                 {LibraryLayout::lyricsFileName, LibraryLayout::chordsFileName,
                  LibraryLayout::notesFileName})
                writeFile(song / file, "down the river\n");
        }
    }
    loadLibraryNow(*model);
    LibraryRootView& view = makeRoot();
    QTest::keyClicks(view.sidebar()->searchField(), QStringLiteral("river"));
    pump();
    auto* results = qobject_cast<SearchResultsView*>(view.detail()->page());
    ASSERT_NE(results, nullptr);
    const auto found = models->selection.searchResults();
    // Waits for the full result of the same search, which is the measure for the list: first its
    // leading 100 hits, then all of it.
    await(found);
    ASSERT_TRUE(found.result());
    const std::vector<SearchIndex::Hit> all = *found.result();
    ASSERT_EQ(all.size(), 160u);

    // A page fills the list and more: the rest waits until it is scrolled to.
    ASSERT_EQ(results->hits().size(), 100u);
    EXPECT_EQ(results->hits(), std::vector(all.begin(), all.begin() + 100));
    // At most five scrolls, so a list that stops growing fails the comparison below instead of
    // keeping the test running. From 100 hits only 60 are still to come.
    for (int scroll = 0; scroll < 5 && results->hits().size() < 160; ++scroll) {
        results->scrollToBottom();
        pump();
    }
    EXPECT_EQ(results->hits(), all);
    EXPECT_EQ(results->model()->rowCount(), 160);
}

TEST_F(RootView, ComingBackToTheApplicationRefreshesOnce) {
    openSampleLibrary();
    makeRoot();
    // The desktop's word that the application became active or went to the back.
    const auto setState = [](Qt::ApplicationState state) {
        // Emits the application's signal directly, so the test needs no desktop that really moves
        // the focus.
        emit qGuiApp->applicationStateChanged(state);
    };
    // The application already counts as active since makeRoot showed the window, so this repeats a
    // known state and must not refresh. Only the step from inactive to active below does.
    setState(Qt::ApplicationActive);
    EXPECT_FALSE(models->watch.isRefreshing());
    setState(Qt::ApplicationInactive);
    EXPECT_FALSE(models->watch.isRefreshing());
    setState(Qt::ApplicationActive);
    EXPECT_TRUE(models->watch.isRefreshing());
    // Lets the refresh come to its end before the fixture takes the window and the models down.
    awaitWithTime(models->watch.refresh());
}

TEST_F(RootView, RefreshShowsAProgressRingWhileTheLibraryRefreshes) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    SidebarView* sidebar = view.sidebar();
    EXPECT_FALSE(sidebar->refreshSpinning());
    // The icon at rest is kept as a picture, so that the ring can be told from it and its return
    // checked once the refresh is over.
    const QImage resting = sidebar->refreshButton()->icon().pixmap(14).toImage();
    QTest::mouseClick(sidebar->refreshButton(), Qt::LeftButton);
    // The click's task starts on the next turn of the event loop; the refresh itself
    // ends only once the test lets its background work finish.
    QCoreApplication::processEvents();
    ASSERT_TRUE(models->watch.isRefreshing());
    EXPECT_TRUE(sidebar->refreshSpinning());
    EXPECT_FALSE(sidebar->refreshButton()->isEnabled());
    EXPECT_NE(sidebar->refreshButton()->icon().pixmap(14).toImage(), resting);
    const fs::path pictures = fs::path(CADRILLO_BINARY_DIR) / "pictures";
    fs::create_directories(pictures);
    // The picture is for a person to look at. Whether it could be saved is not checked, and no
    // later line depends on it.
    sidebar->grab().save(QString::fromStdString((pictures / "sidebar-refreshing.png").string()));
    awaitWithTime(models->watch.refresh());
    pump();
    EXPECT_FALSE(sidebar->refreshSpinning());
    EXPECT_TRUE(sidebar->refreshButton()->isEnabled());
    EXPECT_EQ(sidebar->refreshButton()->icon().pixmap(14).toImage(), resting);
}

TEST_F(RootView, CoverArtOfTheSelectionSetsTheAccentAndTheNeutralTone) {
    openSampleLibrary();
    // Done before the window is made, so the first snapshot the window shows already names the
    // cover.
    giveTheFirstAlbumARedCover();
    LibraryRootView& view = makeRoot();
    models->selection.setSelection(
        SidebarItem::album(model->snapshot().projects[0].albums[0].meta.id));
    pump();
    EXPECT_TRUE(ThemeTone::shared().neutral());
    const QColor accent = PageAccent::of(view.detail());
    EXPECT_NE(accent, Color::defaultAccent());
    // The exact accent is left open, since it is derived from the cover. It has to differ from the
    // theme's own and lean towards the red of the picture.
    EXPECT_GT(accent.red(), accent.green());
    // A set list has no art: the theme's accent and the tinted tone come back.
    models->setLists.newSetList();
    // Making a set list also selects it, and that is what takes the selection away from the album
    // with the cover.
    pump();
    EXPECT_FALSE(ThemeTone::shared().neutral());
    EXPECT_EQ(PageAccent::of(view.detail()), Color::defaultAccent());
}

TEST_F(RootView, ASidebarCoverRewrittenUnderItsOldNameIsDrawnAnew) {
    openSampleLibrary();
    giveTheFirstAlbumARedCover();
    LibraryRootView& view = makeRoot();
    const UUID album = model->snapshot().projects[0].albums[0].meta.id;
    const auto coverColor = [&] { return sidebarCoverColor(view, album); };
    // This first look matters beyond its own check: it makes sure that the old cover has been read
    // and drawn, so a kept copy of it would show up below.
    EXPECT_GT(coverColor().red(), 150);

    // A new cover under the same name, as the album page's art well writes it.
    const auto before = fs::last_write_time(first / "art.ppm");
    writePPM(first / "art.ppm", 30, 10, {0.1, 0.1, 0.9});
    // Two writes in quick succession can carry the same time on a file system with coarse time
    // stamps. Moving the time on by a full second makes the new file differ from the old one, as
    // the name and the size in pixels do not.
    fs::last_write_time(first / "art.ppm", before + std::chrono::seconds(1));
    loadLibraryNow(*model);
    pump();
    const QColor after = coverColor();
    EXPECT_GT(after.blue(), 150);
    EXPECT_LT(after.red(), 100);
}

// Reads covers once the test opens the gate, or after ten seconds.
class GatedImages : public ArtImageLoader {
  public:
    explicit GatedImages(std::shared_ptr<const ArtImageLoader> images)
        : images_(std::move(images)), opened_(gate_.get_future().share()) {}
    std::shared_ptr<const ArtImage> thumbnail(const fs::path& file,
                                              int largestSide) const override {
        // Waits on whichever thread asks for the cover. Once the gate is open this returns at once
        // for later calls too; the limit means that a test which never opens it becomes slow but
        // does not hang.
        opened_.wait_for(std::chrono::seconds(10));
        return images_->thumbnail(file, largestSide);
    }
    // May be called once only: a promise whose value is already set throws on a second try.
    void open() { gate_.set_value(); }

  private:
    std::shared_ptr<const ArtImageLoader> images_;
    std::promise<void> gate_;
    // Made from gate_ in the constructor, so it has to stay declared after it. Waiting on a shared
    // future uses nothing up, so any number of covers can pass through the one gate.
    std::shared_future<void> opened_;
};

TEST_F(RootView, TheSidebarIsPaintedBeforeItsCoversAreReadAndItsSearchIndexIsMade) {
    auto gated = std::make_shared<GatedImages>(images);
    // The loader is swapped in the services before the model is made from them. openSampleLibrary
    // then works on that model, so the covers read for the window go through the gate.
    AppModel::Services withGate = services();
    withGate.images = gated;
    makeModel(std::move(withGate));
    openSampleLibrary();
    giveTheFirstAlbumARedCover();
    ViewEnvironment environment;
    environment.model = model;
    environment.models = models.get();
    // Built by hand because makeRoot ends with pump. Here a single processEvents has to be all
    // that runs before the first look at the sidebar, while the gate is still shut.
    root_ = std::make_unique<LibraryRootView>(environment);
    root_->resize(1100, 700);
    root_->show();
    QApplication::processEvents();
    const UUID album = model->snapshot().projects[0].albums[0].meta.id;
    const auto coverColor = [&] { return sidebarCoverColor(*root_, album); };
    // Painted while the cover cannot be read: the album's symbol in its place.
    EXPECT_LT(coverColor().red(), 100);

    gated->open();
    // With the gate open, pump can finish reading the cover and paint the row again, and red takes
    // the place of the symbol.
    pump();
    EXPECT_GT(coverColor().red(), 150);
    // The search index was made after the paint, without a search.
    EXPECT_TRUE(models->selection.cachedSearchIndex());
}

TEST_F(RootView, TheEmptyDetailCarriesTheDropZone) {
    openSampleLibrary();
    LibraryRootView& view = makeRoot();
    // Nothing is selected and nothing is searched for after opening, so the detail falls back to
    // its empty page. The cast gives null for a page of another type, and the ASSERT stops there
    // before the page is used.
    auto* empty = qobject_cast<EmptyDetail*>(view.detail()->page());
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(qobject_cast<ImportDropZone*>(empty->dropZone()), nullptr);
}

}  // namespace
}  // namespace cadrillo::testsupport
