// A song's parts reached from the window of the application main() builds: a MIDI file
// dropped on the song page becomes parts that show at once as rows under the song, and a
// part's row leads to its page and its score, whose exports save through the dialog; a
// drum part's row leads to its drum page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrumPartView.h"
#include "app/drums/views/DrumStepGrid.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibrarySelection.h"
#include "app/pages/PartPage.h"
#include "app/pages/PartView.h"
#include "app/pages/RecentlyDeletedView.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/roll/views/PianoRollView.h"
#include "app/score/views/ScoreExportMenu.h"
#include "app/score/views/ScoreExporter.h"
#include "app/score/views/ScoreView.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongView.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/MenuChoice.h"
#include "app/window/SidebarView.h"
#include "app/window/WindowNotice.h"
#include "core/drums/DrumParts.h"
#include "core/drums/DrumVoice.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongParts.h"

using namespace cadrillo;

namespace {

const fs::path pictures = fs::path(CADRILLO_BINARY_DIR) / "pictures";

void savePicture(QWidget& widget, const std::string& name) {
    fs::create_directories(pictures);
    QApplication::processEvents();
    EXPECT_TRUE(widget.grab().toImage().save(
        QString::fromStdString((pictures / (name + ".png")).string())));
}

// A MIDI file written by mido at 100 quarter notes per minute in 4/4: one track, named,
// of quarter notes on the channel (10 for drums, counted from 1).
void writeMIDI(const fs::path& file, const std::string& name, int channel,
               const std::vector<int>& notes) {
    std::string pitches;
    for (const int note : notes)
        pitches += std::to_string(note) + ",";
    const std::string script =
        "import mido, sys\n"
        "f = mido.MidiFile(ticks_per_beat=480)\n"
        "t = mido.MidiTrack(); f.tracks.append(t)\n"
        "t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100)))\n"
        "t.append(mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
        "t.append(mido.MetaMessage('track_name', name='" +
        name +
        "'))\n"
        "for n in (" +
        pitches +
        "):\n"
        "    t.append(mido.Message('note_on', channel=" +
        std::to_string(channel - 1) +
        ", note=n, velocity=96, time=0))\n"
        "    t.append(mido.Message('note_off', channel=" +
        std::to_string(channel - 1) +
        ", note=n, velocity=0, time=480))\n"
        "f.save(sys.argv[1])\n";
    const fs::path scriptFile = file.parent_path() / "make_midi.py";
    writeFile(scriptFile, script);
    const std::string command =
        "/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Drags the file onto the widget and drops it there, as a file manager does.
void dropFile(QWidget& target, const fs::path& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &drop);
}

class PartRowsApp : public testsupport::LibraryWindowAppTest {
  protected:
    // Recently Deleted as the sidebar shows it, holding the one item with the title.
    RecentlyDeletedView* showRecentlyDeleted(MainWindow& window, const std::string& title) {
        app->delegate().models().selection.setSelection(SidebarItem::recentlyDeleted());
        pump();
        auto* deleted = window.findChild<RecentlyDeletedView*>();
        EXPECT_TRUE(deleted);
        if (!deleted) return nullptr;
        EXPECT_EQ(deleted->items().size(), 1u);
        if (deleted->items().size() != 1) return nullptr;
        EXPECT_EQ(deleted->items()[0].title, title);
        return deleted;
    }
    // Clicks the first item's Restore.
    void restoreFirst(RecentlyDeletedView& deleted) {
        auto* restore = deleted.findChild<QPushButton*>(QStringLiteral("restore"));
        ASSERT_TRUE(restore);
        QTest::mouseClick(restore, Qt::LeftButton);
        pump();
    }
    // Drops the file on the song page and keeps the song's tempo when asked.
    void dropOnSongPage(MainWindow& window, const fs::path& file) {
        auto* page = window.findChild<SongView*>();
        ASSERT_TRUE(page);
        dropFile(*page, file);
        pump();
        if (QMessageBox* question = page->midiAlert()) {
            for (QAbstractButton* button : question->buttons())
                if (button->text() == QStringLiteral("Keep the Song's")) button->click();
            pump();
        }
        ASSERT_FALSE(page->midiAlert());
    }

    // The library "Lib" with the song "Song" of the project "Band" and its starter beat.
    struct BeatSong {
        Library library;
        fs::path folder;
        InstrumentPart beat;
    };
    BeatSong beatSong() {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path folder =
            folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        InstrumentPart beat = DrumParts(library).createDrumPart(folder, false, 7);
        return BeatSong{std::move(library), folder, std::move(beat)};
    }

    // The rows under the song's row, by title.
    static std::vector<QString> partRows(SidebarView& sidebar, const UUID& id) {
        const SidebarModel& rows = *sidebar.rows();
        const QModelIndex song = rows.index(SidebarItem::song(id));
        std::vector<QString> titles;
        for (int row = 0; row < rows.rowCount(song); ++row)
            titles.push_back(rows.row(rows.index(row, 0, song))->text);
        return titles;
    }

    // The application over the library "Lib" with the song's page shown in its window.
    MainWindow& openOnSong(const Library& library, const fs::path& folder) {
        app = std::make_unique<CadrillworkApp>(*defaults, services());
        LibraryModels& models = app->delegate().models();
        app->delegate().parts().workFolder = dir / "work";
        await(models.opening.open(dir / "Lib", false));
        songID = library.readSongMeta(folder).meta.id;
        MainWindow& window = app->mainWindow();
        window.resize(1200, 820);
        window.show();
        QApplication::setActiveWindow(&window);
        models.selection.setSelection(SidebarItem::song(songID));
        pump();
        root = window.findChild<LibraryRootView*>();
        return window;
    }

    // The part page on screen; a page left behind may wait to be deleted.
    static PartPage* shownPartPage(MainWindow& window) {
        for (PartPage* page : window.findChildren<PartPage*>())
            if (page->isVisible()) return page;
        return nullptr;
    }

    void clickRow(SidebarView& sidebar, const QModelIndex& index) {
        QTreeView* tree = sidebar.tree();
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        pump();
    }

    std::unique_ptr<CadrillworkApp> app;
    UUID songID;
    LibraryRootView* root = nullptr;
};

TEST_F(PartRowsApp, AMIDIDropShowsItsPartsInTheSidebarWhoseRowsReachThePageAndScore) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    fs::create_directories(dir / "drop");
    writeMIDI(dir / "drop" / "Tune.mid", "Melody", 1, {60, 62, 64, 65, 67, 65, 64, 62});
    writeMIDI(dir / "drop" / "Groove.mid", "Kit", 10, {36, 42, 38, 42, 36, 42, 38, 42});

    MainWindow& window = openOnSong(library, folder);
    LibraryModels& models = app->delegate().models();
    ASSERT_TRUE(root);
    SidebarView& sidebar = *root->sidebar();
    EXPECT_TRUE(partRows(sidebar, songID).empty());

    // The drop makes a part, which shows at once under the opened song row.
    dropOnSongPage(window, dir / "drop" / "Tune.mid");
    ASSERT_EQ(partRows(sidebar, songID), std::vector<QString>{QStringLiteral("Melody")});
    const SidebarModel& rows = *sidebar.rows();
    EXPECT_TRUE(sidebar.tree()->isExpanded(rows.index(SidebarItem::song(songID))));
    ASSERT_TRUE(root->notice());
    EXPECT_TRUE(root->notice()->isVisible());
    EXPECT_EQ(root->notice()->text(), QStringLiteral("Made 1 part."));
    savePicture(window, "app-song-with-part-row");

    // Its row leads to the part page, the score view and its exports.
    const SongNode& song = *models.model.snapshot().song(songID);
    ASSERT_EQ(song.parts().size(), 1u);
    const InstrumentPart melody = song.parts()[0];
    clickRow(sidebar, rows.index(SidebarItem::part(songID, melody.id)));
    EXPECT_EQ(models.selection.selection(), SidebarItem::part(songID, melody.id));
    auto* page = window.findChild<PartPage*>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::editor);
    PartView& editor = *page->editor();
    EXPECT_EQ(editor.part().id, melody.id);
    EXPECT_EQ(app->delegate().parts().notes(melody, editor.song())->size(), 8u);
    savePicture(window, "app-part-page-from-row");
    QTest::mouseClick(editor.scoreChoice(), Qt::LeftButton);
    pump();
    ASSERT_TRUE(editor.score());
    EXPECT_TRUE(editor.score()->isVisible());
    savePicture(window, "app-part-score-from-row");

    // The score's exports save through the dialog the app shows.
    ScoreView& score = *editor.score();
    ASSERT_TRUE(score.exportMenu());
    struct Export {
        QString item;
        std::string file;
        std::string begins;
    };
    // Saved under the names the dialog offers.
    const Export exports[] = {
        {QStringLiteral("PDF\u2026"), "Song - Melody.pdf", "%PDF"},
        {QStringLiteral("MusicXML\u2026"), "Song - Melody.musicxml", "<?xml"},
        {QStringLiteral("All Parts as PDF\u2026"), "Song - Parts.pdf", "%PDF"}};
    for (const Export& e : exports) {
        ASSERT_TRUE(testsupport::chooseFromMenu(score.exportMenu(), e.item)) << e.file;
        pump();
        auto* exporter = window.findChild<ScoreExporter*>();
        ASSERT_TRUE(exporter) << e.file;
        EXPECT_TRUE(exporter->isVisible()) << e.file;
        const fs::path saved = dir / "exports" / e.file;
        fs::create_directories(saved.parent_path());
        exporter->setDirectory(QString::fromStdString(saved.parent_path().string()));
        EXPECT_EQ(exporter->selectedFiles(), QStringList{QString::fromStdString(saved.string())});
        static_cast<QDialog*>(exporter)->accept();
        pump();
        EXPECT_FALSE(score.exports().document) << e.file;
        ASSERT_TRUE(fs::exists(saved))
            << e.file << ": " << models.model.errorMessage().value_or(QString()).toStdString();
        const std::string written = readFile(saved);
        EXPECT_TRUE(written.starts_with(e.begins)) << e.file << ": " << written.substr(0, 20);
    }

    // A drum track's notes live only in its MIDI file, with no drum grid: its row leads to
    // the part editor, as any part's does.
    models.selection.setSelection(SidebarItem::song(songID));
    pump();
    dropOnSongPage(window, dir / "drop" / "Groove.mid");
    ASSERT_EQ(partRows(sidebar, songID).size(), 2u);
    EXPECT_EQ(root->notice()->text(), QStringLiteral("Made 1 part."));
    const SongNode& now = *models.model.snapshot().song(songID);
    ASSERT_EQ(now.parts().size(), 2u);
    const InstrumentPart kit = now.parts()[1];
    EXPECT_TRUE(isDrumKit(kit.preset()));
    clickRow(sidebar, rows.index(SidebarItem::part(songID, kit.id)));
    EXPECT_EQ(models.selection.selection(), SidebarItem::part(songID, kit.id));
    page = shownPartPage(window);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::editor);
    EXPECT_EQ(page->editor()->part().id, kit.id)
        << "pages: " << window.findChildren<PartPage*>().size();
    savePicture(sidebar, "app-sidebar-part-rows");
    app.reset();
}

TEST_F(PartRowsApp, ADrumPartsRowLeadsToItsDrumPage) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const InstrumentPart beat = DrumParts(library).createDrumPart(folder, false, 7);

    MainWindow& window = openOnSong(library, folder);
    LibraryModels& models = app->delegate().models();
    ASSERT_TRUE(root);
    SidebarView& sidebar = *root->sidebar();
    ASSERT_EQ(partRows(sidebar, songID), std::vector<QString>{QStringLiteral("Beat 1")});

    clickRow(sidebar, sidebar.rows()->index(SidebarItem::part(songID, beat.id)));
    EXPECT_EQ(models.selection.selection(), SidebarItem::part(songID, beat.id));
    auto* page = window.findChild<PartPage*>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::drums);
    auto* drums = qobject_cast<DrumPartView*>(page->shown());
    ASSERT_TRUE(drums);
    ASSERT_TRUE(drums->grid());
    EXPECT_TRUE(drums->grid()->isVisible());
    ASSERT_FALSE(drums->grid()->contents().voices.empty());
    EXPECT_EQ(drums->grid()->contents().voices[0], DrumVoice::kick);
    ASSERT_EQ(drums->patternChips().size(), 1u);
    EXPECT_EQ(drums->patternChips()[0]->text(), QStringLiteral("A"));
    ASSERT_EQ(drums->chainChips().size(), 1u);
    EXPECT_TRUE(drums->chainChips()[0]->isVisible());
    EXPECT_TRUE(drums->addToChainButton()->isVisible());
    EXPECT_TRUE(drums->stepsButton(4)->isChecked());

    // A click on the first kick, which plays, accents it.
    DrumStepGrid& grid = *drums->grid();
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect(0, 0).center().toPoint());
    pump();
    EXPECT_EQ(grid.contents().steps[0][0], DrumStep::accent);
    const auto machine =
        app->delegate().drums().machine(beat, *models.model.snapshot().song(songID));
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->machine.step("A", DrumVoice::kick, 0), DrumStep::accent);
    savePicture(window, "app-drum-page-from-row");
    app.reset();
}

// "Drummer" replaces a pattern made by hand at one click, and the page says where the steps
// went. Undo brings them back while the application runs and takes their copy back, so
// tries taken back leave nothing; after a restart the steps of the switch kept are in
// Recently Deleted under a title that says what they are, as the drum file was, and Restore
// puts them back byte for byte as a part beside the changed one, told apart by its title.
TEST_F(PartRowsApp, StepsTheDrummerReplacedComeBackFromRecentlyDeletedAfterARestart) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const InstrumentPart beat = DrumParts(library).createDrumPart(folder, false, 7);
    const fs::path drumFile = folder / "parts" / "Beat 1.drums";

    std::string steps;
    {
        MainWindow& window = openOnSong(library, folder);
        SidebarView& sidebar = *root->sidebar();
        clickRow(sidebar, sidebar.rows()->index(SidebarItem::part(songID, beat.id)));
        auto* drums = qobject_cast<DrumPartView*>(shownPartPage(window)->shown());
        ASSERT_TRUE(drums);
        DrumStepGrid& grid = *drums->grid();
        QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect(0, 2).center().toPoint());
        pump();
        ASSERT_EQ(grid.contents().steps[0][2], DrumStep::on);
        steps = readFile(drumFile);
        RecentlyDeleted deleted(library);
        for (int attempt = 0; attempt < 3; ++attempt) {
            drums->modeButton(true)->click();
            pump();
            ASSERT_NE(readFile(drumFile).find("Drummer: Rock"), std::string::npos);
            ASSERT_EQ(deleted.recentlyDeleted().size(), 1u) << attempt;
            EXPECT_TRUE(drums->keptLine()->isVisible());
            EXPECT_EQ(drums->keptLine()->text(),
                      QStringLiteral("The steps before the Drummer are in Recently Deleted as "
                                     "\u201CBeat 1 \u2013 steps before the Drummer\u201D."));
            if (attempt == 0) savePicture(window, "app-drum-page-drummer-switch-line");
            if (attempt == 2) break;
            drums->undo();
            pump();
            EXPECT_EQ(readFile(drumFile), steps);
            EXPECT_TRUE(deleted.recentlyDeleted().empty()) << "an undone try leaves nothing";
            EXPECT_FALSE(drums->keptLine()->isVisible());
        }
        app.reset();
    }

    MainWindow& window = openOnSong(library, folder);
    LibraryModels& models = app->delegate().models();
    auto* deleted = showRecentlyDeleted(window, "Beat 1 \u2013 steps before the Drummer");
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(
        RecentlyDeletedView::detailLine(deleted->items()[0], std::chrono::system_clock::now())
            .endsWith(QStringLiteral("from Song")));
    savePicture(window, "app-recently-deleted-replaced-steps");
    restoreFirst(*deleted);
    EXPECT_TRUE(deleted->items().empty());

    EXPECT_EQ(readFile(folder / "parts" / "Beat 1 2.drums"), steps) << "byte for byte";
    EXPECT_NE(readFile(drumFile).find("Drummer: Rock"), std::string::npos) << "the part stays";
    SidebarView& sidebar = *root->sidebar();
    EXPECT_EQ(partRows(sidebar, songID),
              (std::vector<QString>{QStringLiteral("Beat 1"),
                                    QStringLiteral("Beat 1 \u2013 steps before the Drummer")}));
    const InstrumentPart back = models.model.snapshot().song(songID)->parts().back();
    clickRow(sidebar, sidebar.rows()->index(SidebarItem::part(songID, back.id)));
    PartPage* page = shownPartPage(window);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::drums);
    auto* drums = qobject_cast<DrumPartView*>(page->shown());
    ASSERT_TRUE(drums && drums->grid());
    EXPECT_EQ(drums->grid()->contents().steps[0][2], DrumStep::on);
    savePicture(window, "app-drum-page-restored-steps");
    app.reset();
}

// A starter of the library made by hand: its MIDI file plays every hit at velocity 100
// where the grid plays 90. Its page opens as its grid with one line saying so; the first
// step clicked keeps both files in Recently Deleted, and Restore brings the notes back byte
// for byte as a part of notes beside it.
TEST_F(PartRowsApp, AHandMadeStarterOpensAsItsGridAndItsSavedNotesCanBeRestored) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    const InstrumentPart beat = DrumParts(library).createDrumPart(folder, false, 7);
    std::vector<PartNote> loud = DrumMachine::starter().notes(TimeSignature::fourFour);
    for (PartNote& note : loud)
        note.velocity = 100;
    SongParts(library).savePartNotes(loud, std::nullopt, beat, folder);
    const std::string saved = readFile(folder / "parts" / "Beat 1.mid");

    MainWindow& window = openOnSong(library, folder);
    SidebarView& sidebar = *root->sidebar();
    clickRow(sidebar, sidebar.rows()->index(SidebarItem::part(songID, beat.id)));
    PartPage* page = shownPartPage(window);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::drums) << "opened, not refused";
    auto* drums = qobject_cast<DrumPartView*>(page->shown());
    ASSERT_TRUE(drums && drums->grid());
    EXPECT_TRUE(drums->keptLine()->isVisible());
    EXPECT_EQ(drums->keptLine()->text(), QString::fromUtf8(DrumsModel::differsText));
    savePicture(window, "app-drum-page-differs-from-saved-notes");

    DrumStepGrid& grid = *drums->grid();
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect(0, 2).center().toPoint());
    pump();
    EXPECT_EQ(grid.contents().steps[0][2], DrumStep::on);
    EXPECT_EQ(drums->keptLine()->text(),
              QStringLiteral("The saved notes are in Recently Deleted as \u201CBeat 1 \u2013 saved "
                             "notes\u201D."));
    savePicture(window, "app-drum-page-saved-notes-kept");

    auto* deleted = showRecentlyDeleted(window, "Beat 1 \u2013 saved notes");
    ASSERT_TRUE(deleted);
    savePicture(window, "app-recently-deleted-saved-notes");
    restoreFirst(*deleted);
    EXPECT_EQ(partRows(sidebar, songID),
              (std::vector<QString>{QStringLiteral("Beat 1"),
                                    QStringLiteral("Beat 1 \u2013 saved notes")}));
    EXPECT_EQ(readFile(folder / "parts" / "Beat 1 2.mid"), saved) << "byte for byte";
    const InstrumentPart back =
        app->delegate().models().model.snapshot().song(songID)->parts().back();
    clickRow(sidebar, sidebar.rows()->index(SidebarItem::part(songID, back.id)));
    page = shownPartPage(window);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->content(), PartPage::Content::editor) << "notes, not a grid";
    savePicture(window, "app-part-page-restored-loud-notes");
    app.reset();
}

// A beat cut by hand after its Snare row: its grid shows the kick and snare while its MIDI
// file, which Play plays, still holds the hats, and the page says so. The first step
// clicked keeps the saved notes in Recently Deleted, once; Restore brings every one of them
// back as a part of notes, whose page edits them, never as a grid that can't show them.
TEST_F(PartRowsApp, AHandCutBeatPlaysItsSavedNotesAndTheyComeBackAsAPartOfNotes) {
    auto [library, folder, beat] = beatSong();
    const fs::path drumFile = folder / "parts" / "Beat 1.drums";
    const std::string whole = readFile(drumFile);
    const auto snare = whole.find("\nSnare");
    ASSERT_NE(snare, std::string::npos);
    writeFile(drumFile, whole.substr(0, whole.find('\n', snare + 1) + 1));
    const std::vector<PartNote> saved = SongParts(library).readPartNotes(beat, folder);
    const auto hats = [](const std::vector<PartNote>& notes) {
        return std::count_if(notes.begin(), notes.end(), [](const PartNote& n) {
            return n.pitch == midiNote(DrumVoice::closedHat);
        });
    };
    ASSERT_EQ(hats(saved), 8);

    MainWindow& window = openOnSong(library, folder);
    SidebarView& sidebar = *root->sidebar();
    clickRow(sidebar, sidebar.rows()->index(SidebarItem::part(songID, beat.id)));
    PartPage* page = shownPartPage(window);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::drums);
    auto* drums = qobject_cast<DrumPartView*>(page->shown());
    ASSERT_TRUE(drums && drums->grid());
    EXPECT_TRUE(drums->keptLine()->isVisible());
    EXPECT_EQ(drums->keptLine()->text(),
              QStringLiteral("This beat differs from its saved notes: Play plays the saved notes "
                             "until your first change, which keeps them in Recently Deleted."));
    PartsPlayer& player = app->delegate().parts().player();
    const SongNode& song = *app->delegate().models().model.snapshot().song(songID);
    const auto schedule = player.playbackSchedule(song, beat.id);
    ASSERT_EQ(schedule.size(), 1u);
    EXPECT_EQ(hats(schedule[0].loop.notes), 8) << "Play plays the saved notes";
    savePicture(window, "app-drum-page-plays-saved-notes");

    DrumStepGrid& grid = *drums->grid();
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect(0, 2).center().toPoint());
    pump();
    EXPECT_EQ(drums->keptLine()->text(),
              QStringLiteral("The saved notes are in Recently Deleted as \u201CBeat 1 \u2013 saved "
                             "notes\u201D."));
    EXPECT_FALSE(fs::exists(folder / "parts" / "Beat 1.drums.damaged")) << "kept once";

    auto* deleted = showRecentlyDeleted(window, "Beat 1 \u2013 saved notes");
    ASSERT_TRUE(deleted);
    restoreFirst(*deleted);
    EXPECT_EQ(partRows(sidebar, songID),
              (std::vector<QString>{QStringLiteral("Beat 1"),
                                    QStringLiteral("Beat 1 \u2013 saved notes")}));
    const InstrumentPart back =
        app->delegate().models().model.snapshot().song(songID)->parts().back();
    clickRow(sidebar, sidebar.rows()->index(SidebarItem::part(songID, back.id)));
    page = shownPartPage(window);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::editor) << "notes, not a grid";
    PartView& editor = *page->editor();
    ASSERT_TRUE(editor.roll());
    EXPECT_TRUE(editor.roll()->isVisible());
    const auto restored = app->delegate().parts().notes(back, editor.song());
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, saved) << "every saved note, hats and all";
    savePicture(window, "app-part-page-restored-saved-notes");
    app.reset();
}

}  // namespace
