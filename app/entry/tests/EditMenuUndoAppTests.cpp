// Edit ▸ Undo and Redo in the application main() builds act on the history of what the
// window shows (a drum part, a part in its roll or score, a tab, a multitrack session)
// wherever the focus sits: on the sidebar after a row was chosen, on the on-screen
// keyboard, on the menu bar after a menu was closed with Escape. A text field with the
// focus keeps its own undo.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/drums/views/DrumPartView.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibraryModels.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SidebarItem.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWLaneHeader.h"
#include "app/multitrack/views/DAWLanes.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/pages/PartView.h"
#include "app/parts/views/KeyboardView.h"
#include "app/parts/views/PartKeyboard.h"
#include "app/parts/views/StepInputPanel.h"
#include "app/score/views/ScoreView.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/SongView.h"
#include "app/song/views/TakeRow.h"
#include "app/song/views/TextSectionView.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/tabs/views/TabStaffView.h"
#include "app/tabs/views/TabsSection.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/Pictures.h"
#include "app/window/SidebarModel.h"
#include "app/window/SidebarView.h"
#include "core/drums/DrumParts.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/multitrack/DAWNewLane.h"
#include "core/tabs/TabParts.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

// A song whose page holds its tabs card with a tab and its multitrack card with the session
// "Mix" of one instrument lane, with a drum part "Beat" and the piano part "Keys".
class EditMenuUndoApp : public testsupport::LibraryWindowAppTest {
  protected:
    void SetUp() override {
        SongWithKeys start = makeSongWithKeys();
        library = start.library;
        folder = start.folder;
        keys = start.keys;
        library->updateMeta<SongMeta>(folder, [](SongMeta& meta) {
            meta.bpm = MeterBPM(120);
            meta.addSection("tabs");
            meta.addSection("parts");
        });
        beat = DrumParts(*library).createDrumPart(folder, false, 7);
        tab = TabParts(*library).createTabPart(false, folder);
        session = DAWLibraryFiles::createSession(*library, "Mix", folder).folder;
        DAWLibraryFiles files = sessionFiles();
        files.applyEdits(
            {DAWNewLane::edits(DAWLaneKind::instrument, files.readSession(), UUID::random())},
            files.readSession().revision, false);
        songID = library->readSongMeta(folder).meta.id;

        app = std::make_unique<CadrillworkApp>(*defaults, services());
        await(models().opening.open(dir / "Lib", false));
        MainWindow& shown = window();
        shown.resize(1500, 900);
        shown.show();
        shown.activateWindow();
        QApplication::setActiveWindow(&shown);
        pump();
    }
    void TearDown() override {
        pump();
        app.reset();
    }

    LibraryModels& models() { return app->delegate().models(); }
    MainWindow& window() { return app->mainWindow(); }
    DAWLibraryFiles sessionFiles() { return DAWLibraryFiles(*library, session, folder); }

    // Pumps until the check holds, for the session's edits, which run off the main thread.
    void until(const std::function<bool()>& check) {
        for (int round = 0; round < 50 && !check(); ++round)
            pump();
    }

    void showSong() {
        models().selection.setSelection(SidebarItem::song(songID));
        pump();
        auto* area = window().findChild<DAWSection*>();
        ASSERT_TRUE(area);
        until([&] { return area->model() && area->model()->session(); });
        ASSERT_TRUE(area->model() && area->model()->session());
        until([&] { return !area->lanes()->headers().empty(); });
    }
    void showPart(const InstrumentPart& part) {
        models().selection.setSelection(SidebarItem::part(songID, part.id));
        pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PartView& partView() {
        auto* view = window().findChild<PartView*>();
        EXPECT_TRUE(view);
        return *view;
    }

    // The offscreen platform leaves no window active once a menu closed, as a desktop does.
    void activate() {
        window().activateWindow();
        QApplication::setActiveWindow(&window());
    }
    // The focus on the sidebar's row of the page shown, as a click on it leaves it.
    void focusSidebar() {
        activate();
        auto* sidebar = window().findChild<SidebarView*>();
        ASSERT_TRUE(sidebar);
        const QModelIndex row = sidebar->rows()->index(*models().selection.selection());
        ASSERT_TRUE(row.isValid());
        sidebar->tree()->scrollTo(row);
        QTest::mouseClick(sidebar->tree()->viewport(), Qt::LeftButton, {},
                          sidebar->tree()->visualRect(row).center());
        pump();
        ASSERT_EQ(QApplication::focusWidget(), sidebar->tree());
    }
    void focusKeyboard() {
        activate();
        KeyboardView* keyboard = partView().keyboard()->keyboard();
        ASSERT_TRUE(keyboard->isVisible());
        keyboard->setFocus(Qt::MouseFocusReason);
        pump();
        ASSERT_EQ(QApplication::focusWidget(), keyboard);
    }
    // A menu opened from the menu bar and closed with Escape leaves the focus on the bar.
    void focusMenuBar() {
        activate();
        QMenu* file = window().menu(MainWindow::Menu::file);
        openFromMenuBar(*file);
        QTest::keyClick(file, Qt::Key_Escape);
        pump();
        ASSERT_FALSE(file->isVisible());
        activate();
        ASSERT_EQ(QApplication::focusWidget(), window().menuBar());
    }
    void openFromMenuBar(QMenu& menu) {
        QMenuBar* bar = window().menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu.menuAction()).center());
        ASSERT_TRUE(menu.isVisible());
    }

    // Edit ▸ item chosen with the mouse; the item's text as the open menu showed it.
    QString chooseFromEditMenu(MainWindow::Item item, const std::string& picture = {}) {
        QMenu* edit = window().menu(MainWindow::Menu::edit);
        openFromMenuBar(*edit);
        QAction* action = window().item(item);
        const QString shown = action->text();
        if (!picture.empty()) saveWithMenu(*edit, picture);
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(action).center());
        pump();
        return shown;
    }
    // The window with the open menu drawn where it stands over it.
    void saveWithMenu(QMenu& menu, const std::string& name) {
        QImage image = window().grab().toImage();
        QPainter painter(&image);
        painter.drawPixmap(window().mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.grab());
        painter.end();
        const fs::path pictures = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(pictures);
        EXPECT_TRUE(image.save(QString::fromStdString((pictures / name).string())));
    }
    // Ctrl+Z or Ctrl+Shift+Z where the focus sits.
    void pressKeys(bool redo) {
        ASSERT_TRUE(QApplication::focusWidget());
        // Through the window, as the desktop hands a key to the application.
        QTest::keyClick(window().windowHandle(), Qt::Key_Z,
                        redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        pump();
    }

    // The part's notes as its files hold them.
    std::string keysNotes() {
        std::string text;
        for (const PartNote& note : SongParts(*library).readPartNotes(keys, folder))
            text += std::to_string(note.pitch) + "@" + std::to_string(note.start.value()) + "+" +
                    std::to_string(note.length.value()) + " ";
        return text;
    }
    fs::path drumFile() {
        return folder / "parts" / (fs::path(beat.file).stem().string() + ".drums");
    }
    TabStaffView* staff() {
        auto* card = window().findChild<TabsSection*>();
        return card ? card->staff() : nullptr;
    }
    // A fret typed at the start of the tab, into the staff clicked there.
    void typeFret() {
        activate();
        TabStaffView* typed = staff();
        ASSERT_TRUE(typed);
        QTest::mouseClick(typed, Qt::LeftButton, {}, QPoint(40, TabStaffView::ring + 18));
        pump();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        pump();
    }
    QAbstractButton* muteToggle() {
        auto* area = window().findChild<DAWSection*>();
        return area && !area->lanes()->headers().empty()
                   ? area->lanes()->headers().front()->muteToggle()
                   : nullptr;
    }
    void toggleMute() {
        QAbstractButton* mute = muteToggle();
        ASSERT_TRUE(mute);
        QTest::mouseClick(mute, Qt::LeftButton);
        pump();
    }
    bool laneMuted() { return sessionFiles().readSession().lanes.at(0).muted; }

    // The on-screen keyboard sounds what it plays; without an output an alert would hold
    // the window.
    testsupport::PrivatePulseAudio server;
    std::optional<Library> library;
    fs::path folder;
    InstrumentPart keys;
    InstrumentPart beat;
    TabPartRef tab;
    std::string session;
    UUID songID;
    std::unique_ptr<CadrillworkApp> app;
};

enum class Focus { sidebar, keyboard, menuBar };

std::string focusName(Focus focus) {
    switch (focus) {
        case Focus::sidebar:
            return "the sidebar";
        case Focus::keyboard:
            return "the on-screen keyboard";
        case Focus::menuBar:
            return "the menu bar";
    }
    return {};
}

TEST_F(EditMenuUndoApp, UndoAndRedoActOnWhatTheWindowShowsWhereverTheFocusSits) {
    struct Page {
        const char* name;
        std::function<void()> show;  // the page chosen and made ready
        std::function<void()> edit;  // one edit, made as a user makes it
        // What the edit changes, as the library stores it.
        std::function<std::string()> stored;
        std::string step;
        bool keyboard;
    };
    const Page pages[] = {
        {"the drum page", [&] { showPart(beat); },
         [&] {
             auto* drums = window().findChild<DrumPartView*>();
             ASSERT_TRUE(drums);
             drums->modeButton(true)->click();
             pump();
         },
         [&] { return readFile(drumFile()) + readFile(folder / "parts" / beat.file); }, "Drummer",
         false},
        {"the part page's roll",
         [&] {
             showPart(keys);
             ASSERT_TRUE(partView().roll());
             partView().stepInputButton()->click();
             pump();
         },
         [&] {
             KeyboardView* played = partView().keyboard()->keyboard();
             played->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(played, Qt::Key_A);
             pump();
         },
         [&] { return keysNotes(); }, "Step Input", true},
        {"the part page's score",
         [&] {
             showPart(keys);
             if (partView().stepPanel() && partView().stepPanel()->isVisible())
                 partView().stepInputButton()->click();
             partView().scoreChoice()->click();
             pump();
             ASSERT_TRUE(partView().score());
         },
         [&] {
             ScoreView* score = partView().score();
             score->setFocus(Qt::MouseFocusReason);
             QTest::keyClick(score, Qt::Key_E);
             pump();
         },
         [&] { return keysNotes(); }, "Write Note", true},
        {"the song page's tab", [&] { showSong(); }, [&] { typeFret(); },
         [&] { return readFile(folder / "tabs" / tab.file); }, "Type Fret", false},
        {"the song page's multitrack session", [&] { showSong(); }, [&] { toggleMute(); },
         [&] { return std::string(laneMuted() ? "muted" : "sounding"); }, "Mute", false},
    };
    const auto place = [&](Focus focus) {
        switch (focus) {
            case Focus::sidebar:
                return focusSidebar();
            case Focus::keyboard:
                return focusKeyboard();
            case Focus::menuBar:
                return focusMenuBar();
        }
    };

    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        page.show();
        for (const Focus focus : {Focus::sidebar, Focus::keyboard, Focus::menuBar}) {
            if (focus == Focus::keyboard && !page.keyboard) continue;
            SCOPED_TRACE(focusName(focus));
            const std::string before = page.stored();
            activate();
            page.edit();
            const std::string after = page.stored();
            ASSERT_NE(after, before) << "the edit changed nothing";
            const auto reaches = [&](const std::string& wanted) {
                until([&] { return page.stored() == wanted; });
                EXPECT_EQ(page.stored(), wanted);
                return page.stored() == wanted;
            };

            place(focus);
            const bool drummer = page.step == "Drummer" && focus == Focus::sidebar;
            EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::undo,
                                         drummer ? "edit-menu-undo-drummer.png" : ""),
                      QString::fromStdString("Undo " + page.step));
            EXPECT_TRUE(reaches(before)) << "Edit ▸ Undo";
            place(focus);
            pressKeys(true);
            EXPECT_TRUE(reaches(after)) << "Ctrl+Shift+Z";
            place(focus);
            pressKeys(false);
            EXPECT_TRUE(reaches(before)) << "Ctrl+Z";
            place(focus);
            EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::redo),
                      QString::fromStdString("Redo " + page.step));
            EXPECT_TRUE(reaches(after)) << "Edit ▸ Redo";
            // Back where the next round starts.
            place(focus);
            EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::undo),
                      QString::fromStdString("Undo " + page.step));
            ASSERT_TRUE(reaches(before));
        }
    }
}

// Of the song page's tabs card and session, Undo takes back a step of the one the focus
// was in last.
TEST_F(EditMenuUndoApp, TheSongPageUndoesTheCardWorkedInLast) {
    showSong();
    const fs::path tabFile = folder / "tabs" / tab.file;
    const std::string blank = readFile(tabFile);
    typeFret();
    const std::string typed = readFile(tabFile);
    ASSERT_NE(typed, blank);
    toggleMute();
    until([&] { return laneMuted(); });
    ASSERT_TRUE(laneMuted());

    focusSidebar();
    EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::undo), QStringLiteral("Undo Mute"));
    until([&] { return !laneMuted(); });
    EXPECT_FALSE(laneMuted());
    EXPECT_EQ(readFile(tabFile), typed);

    // Back in the staff without an edit, then away: the tab's step is next.
    activate();
    QTest::mouseClick(staff(), Qt::LeftButton, {}, QPoint(40, TabStaffView::ring + 18));
    pump();
    focusMenuBar();
    pressKeys(false);
    EXPECT_EQ(readFile(tabFile), blank);
    EXPECT_FALSE(laneMuted());
    focusSidebar();
    EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::redo), QStringLiteral("Redo Type Fret"));
    EXPECT_EQ(readFile(tabFile), typed);
}

// Typing in a card is working in it, whether the focus came to it or was there already:
// once the sidebar was clicked, Undo takes back the typing in the lyrics, not a session's
// step out of sight; typing in a field that keeps no history of its own (a checklist's)
// takes back nothing of another card. Undo brings what it takes back into view.
TEST_F(EditMenuUndoApp, TypingInACardIsWorkingInIt) {
    window().resize(1500, MainWindow::minimumWindowHeight);
    showSong();
    auto* song = window().findChild<SongView*>();
    ASSERT_TRUE(song);
    auto* lyrics = qobject_cast<TextSectionView*>(song->card("lyrics"));
    auto* checklist = window().findChild<ChecklistView*>();
    auto* session = window().findChild<DAWSection*>();
    ASSERT_TRUE(lyrics && checklist && session);
    QScrollArea* column = song->column();
    // Whether the area of the widget shows in the page's column.
    const auto inView = [&](const QWidget* widget, const QRect& area) {
        const QRect at(widget->mapTo(column->viewport(), area.topLeft()), area.size());
        return column->viewport()->rect().contains(at);
    };
    const auto scrollTo = [&](bool end) {
        QScrollBar* bar = column->verticalScrollBar();
        bar->setValue(end ? bar->maximum() : bar->minimum());
        pump();
    };

    activate();
    QTest::mouseClick(lyrics->editor()->viewport(), Qt::LeftButton);
    pump();
    ASSERT_EQ(QApplication::focusWidget(), lyrics->editor());
    lyrics->editor()->moveCursor(QTextCursor::End);
    const QString before = lyrics->editor()->toPlainText();
    // The mute takes no focus: the keys still go to the lyrics.
    toggleMute();
    until([&] { return laneMuted(); });
    ASSERT_TRUE(laneMuted());
    ASSERT_EQ(QApplication::focusWidget(), lyrics->editor());
    QTest::keyClicks(lyrics->editor(), QStringLiteral("Hello"));
    pump();
    const QString typed = lyrics->editor()->toPlainText();
    ASSERT_EQ(typed, before + QStringLiteral("Hello"));

    scrollTo(true);
    // Where the typing was, as the editor places its cursor.
    const auto typing = [&] {
        return inView(lyrics->editor()->viewport(), lyrics->editor()->cursorRect());
    };
    ASSERT_FALSE(typing()) << "the lyrics show still";
    focusSidebar();
    EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::undo), QStringLiteral("Undo Typing"));
    EXPECT_EQ(lyrics->editor()->toPlainText(), before);
    EXPECT_TRUE(laneMuted()) << "the session's step stays";
    EXPECT_TRUE(typing()) << "the lyrics come into view";
    testsupport::savePicture(&window(), "undo-typing-from-the-sidebar.png");
    focusSidebar();
    pressKeys(true);
    EXPECT_EQ(lyrics->editor()->toPlainText(), typed);

    // Typed into the checklist's field, then away: nothing of another card is undone.
    activate();
    QTest::mouseClick(checklist->newItemField(), Qt::LeftButton);
    QTest::keyClicks(checklist->newItemField(), QStringLiteral("Strings"));
    pump();
    focusSidebar();
    EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::undo), QStringLiteral("Undo"));
    focusSidebar();
    pressKeys(false);
    EXPECT_EQ(lyrics->editor()->toPlainText(), typed);
    EXPECT_TRUE(laneMuted());

    // The session's step, undone from the top of the page, brings the session into view.
    toggleMute();
    until([&] { return !laneMuted(); });
    scrollTo(false);
    // The session's lane headers, at its top.
    const QRect top(0, 0, session->width(), 40);
    ASSERT_FALSE(inView(session, top)) << "the session shows still";
    focusSidebar();
    pressKeys(false);
    until([&] { return laneMuted(); });
    EXPECT_TRUE(laneMuted());
    EXPECT_TRUE(inView(session, top)) << "the session comes into view";
    EXPECT_EQ(lyrics->editor()->toPlainText(), typed);
}

// A field typed into keeps its own undo, by the keys and by the Edit menu, and the menu
// names no step of the page behind it.
TEST_F(EditMenuUndoApp, ATextFieldWithTheFocusKeepsItsOwnUndo) {
    showSong();
    const fs::path tabFile = folder / "tabs" / tab.file;
    typeFret();
    const std::string typed = readFile(tabFile);
    auto* song = window().findChild<SongView*>();
    ASSERT_TRUE(song);
    auto* lyrics = qobject_cast<TextSectionView*>(song->card("lyrics"));
    ASSERT_TRUE(lyrics);

    const struct {
        const char* name;
        QWidget* field;
        std::function<QString()> text;
    } fields[] = {
        {"the song's key", song->header()->keyField(),
         [&] { return song->header()->keyField()->text(); }},
        {"the lyrics", lyrics->editor(), [&] { return lyrics->editor()->toPlainText(); }},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        activate();
        f.field->setFocus(Qt::MouseFocusReason);
        pump();
        ASSERT_EQ(QApplication::focusWidget(), f.field);
        const QString empty = f.text();
        QTest::keyClicks(f.field, QStringLiteral("Am"));
        ASSERT_EQ(f.text(), empty + QStringLiteral("Am"));
        pressKeys(false);
        EXPECT_EQ(f.text(), empty);
        pressKeys(true);
        EXPECT_EQ(f.text(), empty + QStringLiteral("Am"));
        EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::undo), QStringLiteral("Undo"));
        EXPECT_EQ(f.text(), empty);
        EXPECT_EQ(readFile(tabFile), typed) << "the tab keeps its fret";
    }
}

// Deleting a take asks nothing and is one step of the window's history: Undo brings the
// take back from Recently Deleted with its file and record, Redo deletes it again, and
// neither reaches the fret typed before in the tabs card.
TEST_F(EditMenuUndoApp, DeletingATakeIsOneUndoStepThatBringsItBackWhole) {
    const fs::path takeFile = folder / "takes" / "tone.wav";
    fs::create_directories(takeFile.parent_path());
    std::vector<float> tone(8000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.2 * std::sin(static_cast<double>(i) * 0.3));
    testsupport::writeFloatWAV(takeFile, {tone}, 8000);
    Take take(UUID::random(), "tone.wav", "Take 1", Date(std::chrono::seconds(1000)));
    take.starred = true;
    take = SongTakes(*library).recordTake(take, folder);
    const std::string bytes = readFile(takeFile);
    loadLibraryNow(models().model);
    showSong();
    const fs::path tabFile = folder / "tabs" / tab.file;
    typeFret();
    const std::string fret = readFile(tabFile);

    const auto row = [&]() -> TakeRow* {
        for (TakeRow* each : window().findChildren<TakeRow*>())
            if (each->isVisible() && each->take().id == take.id) return each;
        return nullptr;
    };
    const auto listed = [&] {
        const SongNode* song = models().model.snapshot().song(songID);
        if (!song) return false;
        const auto takes = song->takes();
        return std::ranges::any_of(takes, [&](const Take& t) { return t.id == take.id; });
    };
    const auto inRecentlyDeleted = [&] {
        return RecentlyDeleted(*library).recentlyDeleted().size();
    };
    // Back in its folder, byte for byte, with its record, and on the card.
    const auto back = [&] {
        until([&] { return listed() && row(); });
        EXPECT_EQ(readFile(takeFile), bytes);
        const auto stored = SongTakes(*library).takes(folder);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].id, take.id);
        EXPECT_EQ(stored[0].title, "Take 1");
        EXPECT_TRUE(stored[0].starred);
        EXPECT_TRUE(row()) << "the card shows it";
        EXPECT_EQ(inRecentlyDeleted(), 0u);
    };
    const auto gone = [&] {
        until([&] { return !listed() && !row(); });
        EXPECT_FALSE(fs::exists(takeFile));
        EXPECT_FALSE(row());
        EXPECT_EQ(inRecentlyDeleted(), 1u);
    };

    until([&] { return row() != nullptr; });
    ASSERT_TRUE(row());
    QMenu* menu = row()->widgets().menu;
    emit menu->aboutToShow();
    QAction* remove = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Delete Take") remove = action;
    ASSERT_TRUE(remove);
    remove->trigger();
    gone();

    focusSidebar();
    EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::undo, "edit-menu-undo-delete-take.png"),
              QStringLiteral("Undo Delete Take"));
    back();
    EXPECT_EQ(readFile(tabFile), fret) << "the tab keeps its fret";

    focusSidebar();
    EXPECT_EQ(chooseFromEditMenu(MainWindow::Item::redo), QStringLiteral("Redo Delete Take"));
    gone();
    focusSidebar();
    pressKeys(false);
    back();
    focusSidebar();
    pressKeys(true);
    gone();
    focusSidebar();
    pressKeys(false);
    back();
    EXPECT_EQ(readFile(tabFile), fret) << "the tab keeps its fret";
    testsupport::savePicture(&window(), "take-back-after-undo-delete-take.png");
}

}  // namespace
}  // namespace cadrillo
