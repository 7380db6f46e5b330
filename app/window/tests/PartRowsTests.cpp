// A song's instrument parts in the library window: rows under the song's row that select
// the part, the rows' menu that renames and deletes a part as its page does, search hits
// for a part's title, and parts made by a MIDI import opening their song's row with a
// message saying how many.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include <cstdlib>

#include "app/kit/DetailView.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartMIDIImport.h"
#include "app/parts/PartsModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SearchResultsView.h"
#include "app/window/SidebarView.h"
#include "app/window/WindowNotice.h"
#include "app/window/tests/WindowFixture.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongParts.h"

namespace cadrillo::testsupport {
namespace {

// A MIDI file written by mido at 120 quarter notes per minute in 4/4, with one track of
// two notes for each name.
void writeMIDI(const fs::path& file, const std::vector<std::string>& tracks) {
    // The script's first track holds only tempo and meter. Names are pasted between single quotes
    // in Python, so a name must contain no quote or backslash. Times are deltas in ticks: each
    // note starts at once and ends 480 ticks later, which is one quarter, so a track lasts two
    // quarters.
    std::string script =
        "import mido, sys\n"
        "f = mido.MidiFile(ticks_per_beat=480)\n"
        "m = mido.MidiTrack(); f.tracks.append(m)\n"
        "m.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))\n"
        "m.append(mido.MetaMessage('time_signature', numerator=4, denominator=4))\n";
    // Each track gets a channel of its own. MIDI has 16 of them, numbered from 0, so more than 16
    // names would make the script fail.
    int channel = 0;
    for (const std::string& name : tracks) {
        script +=
            "t = mido.MidiTrack(); f.tracks.append(t)\n"
            "t.append(mido.MetaMessage('track_name', name='" +
            name +
            "'))\n"
            "for n in (60, 64):\n"
            "    t.append(mido.Message('note_on', channel=" +
            std::to_string(channel) +
            ", note=n, velocity=90, time=0))\n"
            "    t.append(mido.Message('note_off', channel=" +
            std::to_string(channel) + ", note=n, velocity=0, time=480))\n";
        ++channel;
    }
    script += "f.save(sys.argv[1])\n";
    // The script goes beside the MIDI file, and a second call for the same folder overwrites it.
    const fs::path scriptFile = file.parent_path() / "make_midi.py";
    writeFile(scriptFile, script);
    // Both paths stand in single quotes for the shell, so they may hold spaces but no single
    // quote. The system Python must have mido installed, or the command returns an error.
    const std::string command =
        "/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "'";
    // In a helper, ASSERT returns from the helper only. The calling test is marked as failed but
    // goes on.
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Fixture for tests that need the whole library window over real files. A test calls openWindow()
// first; the helpers below it read root_, bass and beat, which are not filled in before that. Rows
// are looked up by song or part id on each call, so the helpers keep working after a reload.
class PartRows : public WindowTest {
  protected:
    // The metronome reads *defaults here, so the base fixture must have set up the defaults in its
    // own constructor.
    PartRows() : metronome(*defaults) { LibraryRootView::install(); }
    ~PartRows() override {
        // The root view stops its watch of the folder; the watch ends at its next tick.
        root_.reset();
        // The ticks run in the destructor's body because the clock belongs to the base fixture,
        // which is still whole at this point.
        for (int tick = 0; tick < 3; ++tick) {
            clock->advanceToNext();
            pump();
        }
    }

    // The sample library, with a bass part and a drum part in song B; the window over it,
    // with the parts model when asked for.
    LibraryRootView& openWindow(bool withParts = true) {
        openSampleLibrary();
        // The parts are written through SongParts, past the loaded model, so the library must be
        // loaded again before the window opens. Without that load the snapshot would not know the
        // two parts and their rows would be missing.
        Library library = *model->library();
        SongParts songParts(library);
        bass = songParts.createPart("Bass Line", InstrumentPreset::bass, songB);
        beat = songParts.createPart("Beat", InstrumentPreset::standardKit, songB);
        loadLibraryNow(*model);
        // With false, the environment carries a null parts pointer, the case in which part rows
        // have no menu.
        if (withParts) {
            parts = std::make_unique<PartsModel>(*model, models->records, metronome);
            parts->sidebar = &models->selection;
        }
        // The environment holds plain pointers; the fixture keeps the models behind them alive for
        // longer than the window.
        ViewEnvironment environment;
        environment.model = model;
        environment.models = models.get();
        environment.parts = parts.get();
        root_ = std::make_unique<LibraryRootView>(environment);
        root_->resize(1100, 700);
        root_->show();
        pump();
        return *root_;
    }

    SidebarModel& rows() { return *root_->sidebar()->rows(); }
    QTreeView& tree() { return *root_->sidebar()->tree(); }
    // Looks the row up afresh each time. A QModelIndex is not meant to be kept while the model
    // changes, so tests call this again after a load.
    QModelIndex songRow(const fs::path& folder) {
        return rows().index(SidebarItem::song(songAt(folder).id()));
    }
    // Finds the song by its folder and throws when there is none, which fails the test with the
    // path in the message. Callers read the id or folder at once and ask again after a reload.
    const SongNode& songAt(const fs::path& folder) {
        for (const SongNode* song : model->snapshot().allSongs())
            if (song->url == folder) return *song;
        throw std::runtime_error("no song at " + folder.string());
    }
    // Goes by the part's id alone and always looks in song B. The saved bass and beat therefore
    // still find their rows after a rename, although their titles are out of date.
    QModelIndex partRow(const InstrumentPart& part) {
        return rows().index(SidebarItem::part(songAt(songB).id(), part.id));
    }
    // Gives the texts as shown, so a part without its file appears with "(missing)" after its
    // title.
    std::vector<QString> partRowTitles(const QModelIndex& song) {
        std::vector<QString> titles;
        for (int row = 0; row < rows().rowCount(song); ++row)
            titles.push_back(rows().row(rows().index(row, 0, song))->text);
        return titles;
    }

    // The song's row must be open before one of its part rows is clicked, as a tree gives no
    // rectangle for a row inside a closed parent. Scrolling first brings the row into the
    // viewport, which is the widget that receives an item view's mouse events.
    void clickRow(const QModelIndex& index) {
        tree().scrollTo(index);
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualRect(index).center());
        pump();
    }

    // Compares the whole text, including the ellipsis character in "Rename…", and gives null when
    // no entry matches.
    QAction* action(QMenu& menu, const QString& text) {
        for (QAction* each : menu.actions())
            if (each->text() == text) return each;
        return nullptr;
    }

    // The caller owns the menu and must hold on to it while triggering its actions. The pointer is
    // empty when the sidebar offers no menu for the row.
    std::unique_ptr<QMenu> menuOf(const InstrumentPart& part) {
        return std::unique_ptr<QMenu>(root_->sidebar()->contextMenu(partRow(part)));
    }

    // The order of these members matters: they are destroyed from last to first, so the window
    // goes before the parts model, and the parts model before the metronome it was built with.
    MetronomeModel metronome;
    std::unique_ptr<PartsModel> parts;
    std::unique_ptr<LibraryRootView> root_;
    // Records as they were when created. Later renames don't reach them, so tests use them for the
    // id and file name and read current titles from the snapshot.
    InstrumentPart bass, beat;
};

TEST_F(PartRows, ASongsPartsAreRowsUnderItsClosedRowThatSelectThePart) {
    LibraryRootView& view = openWindow();
    const QModelIndex b = songRow(songB);
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(partRowTitles(b), (std::vector<QString>{"Bass Line", "Beat"}));
    // A song without parts holds no rows and is no group.
    EXPECT_EQ(rows().rowCount(songRow(songA)), 0);
    EXPECT_TRUE(rows().row(songRow(songA))->key.isEmpty());

    struct Case {
        const InstrumentPart* part;
        const char* symbol;
        QString tip;
    };
    for (const Case& c : {Case{&bass, "pianokeys", QStringLiteral("Bass")},
                          Case{&beat, "music.quarternote.3", QStringLiteral("Standard Kit")}}) {
        SCOPED_TRACE(c.part->title);
        const QModelIndex index = partRow(*c.part);
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(index.parent(), b);
        const SidebarModel::Row& row = *rows().row(index);
        EXPECT_EQ(row.kind, SidebarModel::RowKind::part);
        EXPECT_EQ(row.selection, SidebarItem::part(songAt(songB).id(), c.part->id));
        // The lookup must work both ways: the selection stored in a row leads back to that same
        // row.
        EXPECT_EQ(rows().index(*row.selection), index);
        EXPECT_EQ(SidebarModel::partSymbol(row.preset), std::string_view(c.symbol));
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), c.tip);
        EXPECT_FALSE(rows().flags(index) & Qt::ItemIsDragEnabled);
    }

    // Closed until opened; a click on a part row selects the part.
    const QString key = rows().row(b)->key;
    EXPECT_EQ(key, SidebarModel::songKey(songAt(songB).id()));
    EXPECT_FALSE(tree().isExpanded(b));
    // Opening the row in the tree must also record the song's key in openedSongs(), and collapsing
    // it further down must take the key out again.
    tree().setExpanded(b, true);
    EXPECT_TRUE(view.sidebar()->openedSongs().contains(key));
    grab(*view.sidebar(), "sidebar-part-rows");
    clickRow(partRow(bass));
    EXPECT_EQ(models->selection.selection(), SidebarItem::part(songAt(songB).id(), bass.id));
    EXPECT_EQ(tree().currentIndex(), partRow(bass));
    // The song's own row now selects the song.
    clickRow(songRow(songB));
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(songAt(songB).id()));

    // Closed by the user, it stays closed across reloads until a part of it is selected.
    tree().collapse(songRow(songB));
    EXPECT_FALSE(view.sidebar()->openedSongs().contains(key));
    // The reload rebuilds the rows from disk, so a row that is still closed afterwards shows that
    // the closed state was remembered.
    loadLibraryNow(*model);
    pump();
    EXPECT_FALSE(tree().isExpanded(songRow(songB)));
    // The selection is set in the model without a click, so the sidebar itself has to open the
    // song's row and move its current row to the part.
    models->selection.setSelection(SidebarItem::part(songAt(songB).id(), beat.id));
    pump();
    EXPECT_TRUE(tree().isExpanded(songRow(songB)));
    EXPECT_EQ(tree().currentIndex(), partRow(beat));
}

TEST_F(PartRows, APartWhoseFileIsGoneKeepsItsRowMarkedAndItsMenuRenamesAndDeletesIt) {
    LibraryRootView& view = openWindow();
    SidebarView& sidebar = *view.sidebar();
    const UUID songID = songAt(songB).id();
    // Only the MIDI file is removed. The part's record stays with the song, which is why the row
    // survives the next load.
    fs::remove(songAt(songB).partsFolder() / beat.file);
    loadLibraryNow(*model);
    pump();
    EXPECT_EQ(partRowTitles(songRow(songB)), (std::vector<QString>{"Bass Line", "Beat (missing)"}));
    tree().setExpanded(songRow(songB), true);
    grab(sidebar, "sidebar-missing-part");
    clickRow(partRow(beat));
    EXPECT_EQ(models->selection.selection(), SidebarItem::part(songID, beat.id));

    auto menu = menuOf(beat);
    ASSERT_TRUE(menu);
    // Triggering the action returns while the dialog is still open, so the test can fill in the
    // field and accept it in the lines that follow.
    action(*menu, QStringLiteral("Rename\u2026"))->trigger();
    pump();
    ASSERT_TRUE(sidebar.renameDialog());
    sidebar.renameField()->setText(QStringLiteral("Old Beat"));
    sidebar.renameDialog()->accept();
    pump();
    // The mark is added to the title for display only. The new name is typed without it and the
    // row still ends in "(missing)".
    EXPECT_EQ(rows().row(partRow(beat))->text, QStringLiteral("Old Beat (missing)"));

    menu = menuOf(beat);
    action(*menu, QStringLiteral("Delete Part"))->trigger();
    pump();
    ASSERT_TRUE(sidebar.deleteQuestion());
    EXPECT_EQ(sidebar.deleteQuestion()->text(), QStringLiteral("Delete “Old Beat”?"));
    EXPECT_EQ(sidebar.deleteQuestion()->informativeText(), QString()) << "it has no MIDI file";
    // The confirming button is found by its text.
    for (QAbstractButton* button : sidebar.deleteQuestion()->buttons())
        if (button->text() == QStringLiteral("Delete Part")) button->click();
    pump();
    EXPECT_EQ(model->snapshot().song(songID)->meta.parts.size(), 1u) << "its record is gone";
    EXPECT_FALSE(partRow(beat).isValid());
    // The deleted part was selected by the click above, so the selection falls back to its song.
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(songID));
}

TEST_F(PartRows, TheRowMenuRenamesAndDeletesThePartAsItsPageDoes) {
    LibraryRootView& view = openWindow();
    SidebarView& sidebar = *view.sidebar();
    const UUID songID = songAt(songB).id();
    // Reads the parts from the current snapshot on each call and returns a copy, so every check
    // sees the state after the latest edit.
    const auto stored = [&] { return model->snapshot().song(songID)->meta.parts; };

    struct Rename {
        QString typed;
        bool accepted;
        std::string title;
    };
    // The cases run in order on the same part, each starting from the title the one before it
    // left. Spaces and the line break around a typed name are cut off, a name of spaces alone
    // keeps the old title even when accepted, and a rejected dialog changes nothing.
    for (const Rename& r : {Rename{QStringLiteral("  Low End \n"), true, "Low End"},
                            Rename{QStringLiteral("   "), true, "Low End"},
                            Rename{QStringLiteral("Never"), false, "Low End"}}) {
        SCOPED_TRACE(r.typed.toStdString());
        auto menu = menuOf(bass);
        ASSERT_TRUE(menu);
        QAction* rename = action(*menu, QStringLiteral("Rename\u2026"));
        ASSERT_NE(rename, nullptr);
        rename->trigger();
        pump();
        ASSERT_TRUE(sidebar.renameDialog());
        // The field opens with the stored title: "Bass Line" in the first round and "Low End" in
        // the later two.
        EXPECT_EQ(sidebar.renameField()->text(), QString::fromStdString(stored()[0].title));
        sidebar.renameField()->setText(r.typed);
        if (r.accepted)
            sidebar.renameDialog()->accept();
        else
            sidebar.renameDialog()->reject();
        pump();
        EXPECT_EQ(stored()[0].title, r.title);
        EXPECT_EQ(rows().row(partRow(bass))->text, QString::fromStdString(r.title));
    }

    // Deleting asks first; only "Delete Part" deletes, and the selection goes to the song.
    models->selection.setSelection(SidebarItem::part(songID, bass.id));
    pump();
    // Cancel has to come first, since after the confirmed round the part has no row left to open a
    // menu from.
    for (const bool confirmed : {false, true}) {
        auto menu = menuOf(bass);
        ASSERT_TRUE(menu);
        QAction* remove = action(*menu, QStringLiteral("Delete Part"));
        ASSERT_NE(remove, nullptr);
        remove->trigger();
        pump();
        QMessageBox* question = sidebar.deleteQuestion();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->windowTitle(), QStringLiteral("Delete “Low End”?"));
        EXPECT_EQ(question->text(), QStringLiteral("Delete “Low End”?"));
        EXPECT_EQ(question->informativeText(),
                  QStringLiteral("Its MIDI file goes to Recently Deleted."));
        // Cancel is the choice unless the round confirms; then the loop replaces it with the
        // button labelled "Delete Part".
        QAbstractButton* chosen = question->button(QMessageBox::Cancel);
        if (confirmed)
            for (QAbstractButton* button : question->buttons())
                if (button->text() == QStringLiteral("Delete Part")) chosen = button;
        ASSERT_NE(chosen, nullptr);
        chosen->click();
        pump();
        EXPECT_EQ(stored().size(), confirmed ? 1u : 2u);
        EXPECT_EQ(partRow(bass).isValid(), !confirmed);
    }
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(songID));
    Library library = *model->library();
    const auto deleted = RecentlyDeleted(library).recentlyDeleted();
    // One entry shows that the cancelled round moved nothing, and its title is the renamed one,
    // not "Bass Line".
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted.front().title, "Low End");
}

// A drum part's question names what goes with it: its drum file, and the copies of that
// file kept as ".damaged", as the part's deletion moves them.
TEST_F(PartRows, TheDeleteQuestionOfADrumPartNamesItsDrumFileAndItsKeptCopies) {
    LibraryRootView& view = openWindow();
    SidebarView& sidebar = *view.sidebar();
    const fs::path folder = songAt(songB).partsFolder();
    // The drum file shares its base name with the part's MIDI file, Beat.mid.
    const fs::path drums = folder / "Beat.drums";
    writeFile(drums, "Meter: 4/4\n");
    // Opens the delete question for whatever part beat holds at the time and returns its smaller
    // text, leaving the question open. The checks inside are EXPECTs because ASSERT needs a
    // function that returns nothing; the early return stands in for it.
    const auto asked = [&] {
        auto menu = menuOf(beat);
        EXPECT_TRUE(menu);
        if (!menu) return QString();
        action(*menu, QStringLiteral("Delete Part"))->trigger();
        pump();
        EXPECT_TRUE(sidebar.deleteQuestion());
        return sidebar.deleteQuestion() ? sidebar.deleteQuestion()->informativeText() : QString();
    };
    EXPECT_EQ(asked(), QStringLiteral("Its MIDI and drum files go to Recently Deleted."));
    // The file is added between two questions with no reload, so the text must come from the
    // folder as it is when the question is asked.
    writeFile(folder / "Beat.drums.damaged", "Meter: 4/");
    EXPECT_EQ(asked(), QStringLiteral("Its MIDI and drum files, with the copies of the drum file "
                                      "kept as \u201C.damaged\u201D, go to Recently Deleted."));
    for (QAbstractButton* button : sidebar.deleteQuestion()->buttons())
        if (button->text() == QStringLiteral("Delete Part")) button->click();
    pump();
    // The checks below look at files on disk, so the queued part edits must be finished first.
    await(parts->edits().whenIdle());
    pump();
    Library library = *model->library();
    const auto deleted = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(deleted.size(), 1u);
    // All three files must end up in the folder of one single entry, so that the part's files stay
    // together.
    for (const char* name : {"Beat.mid", "Beat.drums", "Beat.drums.damaged"})
        EXPECT_TRUE(fs::exists(deleted[0].wrapper / name)) << name;
    EXPECT_FALSE(fs::exists(drums));

    // Without its MIDI file, only the drum file goes.
    const InstrumentPart other =
        SongParts(library).createPart("Kit", InstrumentPreset::standardKit, songB);
    writeFile(folder / "Kit.drums", "Meter: 4/4\n");
    fs::remove(folder / other.file);
    loadLibraryNow(*model);
    pump();
    // asked() reads the member beat, so assigning the new part here points its next question at
    // "Kit".
    beat = other;
    EXPECT_EQ(asked(), QStringLiteral("Its drum file goes to Recently Deleted."));
}

TEST_F(PartRows, WithoutThePartsModelPartRowsHaveNoMenu) {
    openWindow(false);
    ASSERT_TRUE(partRow(bass).isValid());
    // The row is there, but without the parts model nothing could carry out its actions, so the
    // menu pointer is empty.
    EXPECT_FALSE(menuOf(bass));
}

TEST_F(PartRows, SearchListsAPartByItsTitleAndOpensIt) {
    LibraryRootView& view = openWindow();
    // The same words in song C's lyrics give a second hit, without which the order of part titles
    // and texts could not be checked.
    writeFile(songC / LibraryLayout::lyricsFileName, "a bass line walks\n");
    loadLibraryNow(*model);
    pump();
    QTest::keyClicks(view.sidebar()->searchField(), QStringLiteral("bass line"));
    // The cast gives null if typing did not bring up the results page, so the test stops before
    // using it.
    auto* results = qobject_cast<SearchResultsView*>(view.detail()->page());
    ASSERT_NE(results, nullptr);
    pump();
    ASSERT_EQ(results->hits().size(), 2u);
    // The part's title leads as a song's does, before the hits in texts.
    const SearchIndex::Hit& hit = results->hits()[0];
    EXPECT_EQ(hit.field, SearchIndex::Field::part);
    EXPECT_EQ(hit.partID(), bass.id);
    EXPECT_EQ(hit.songTitle, "B");
    EXPECT_EQ(SearchResultsView::fieldWord(hit.field), QStringLiteral("part"));
    EXPECT_EQ(results->model()->index(0, 0).data().toString(), QStringLiteral("Bass Line"));
    EXPECT_EQ(results->hits()[1].field, SearchIndex::Field::lyrics);
    grab(*results, "search-part-hit");

    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualRect(results->model()->index(0, 0)).center());
    pump();
    // One click on a hit does three things: it selects the part, empties the search, and opens the
    // song's row, which nothing had opened before.
    EXPECT_EQ(models->selection.selection(), SidebarItem::part(songAt(songB).id(), bass.id));
    EXPECT_TRUE(models->selection.searchText().isEmpty());
    EXPECT_EQ(tree().currentIndex(), partRow(bass));
    EXPECT_TRUE(tree().isExpanded(songRow(songB)));

    // A renamed part is found by its new name.
    Library library = *model->library();
    // This rename is written to the library past the model, so the search can know the new title
    // only after the load that follows.
    SongParts(library).updatePart(bass.id, songB,
                                  [](InstrumentPart& part) { part.title = "Tuba"; });
    loadLibraryNow(*model);
    pump();
    // The click on the hit emptied the search, so these letters form the whole query.
    QTest::keyClicks(view.sidebar()->searchField(), QStringLiteral("tuba"));
    // The results page is fetched again, as the earlier pointer belongs to a search that has
    // ended.
    results = qobject_cast<SearchResultsView*>(view.detail()->page());
    ASSERT_NE(results, nullptr);
    pump();
    ASSERT_EQ(results->hits().size(), 1u);
    EXPECT_EQ(results->hits()[0].partID(), bass.id);
}

TEST_F(PartRows, PartsAMIDIImportMadeOpenTheirSongsRowAndTheWindowSaysHowMany) {
    LibraryRootView& view = openWindow();
    const QModelIndex a = songRow(songA);
    EXPECT_EQ(rows().rowCount(a), 0);
    // The folder must exist before the import file is made, as both the Python script and its
    // output go into it.
    fs::create_directories(dir / "drop");
    writeMIDI(dir / "drop" / "Band.mid", {"Piano", "Strings", "Horns"});
    parts->midiImports().importMIDI(dir / "drop" / "Band.mid", songAt(songA).id());
    // The song keeps its tempo.
    if (const auto question = parts->midiImports().midiImportQuestion())
        parts->midiImports().answerMIDIImport(*question, false);
    pump();
    // The index is looked up again because the import added rows after the first one was taken.
    const QModelIndex opened = songRow(songA);
    // The file has four tracks, but the one with only tempo and meter makes no part, so three rows
    // appear, named after their tracks.
    EXPECT_EQ(partRowTitles(opened), (std::vector<QString>{"Piano", "Strings", "Horns"}));
    EXPECT_TRUE(tree().isExpanded(opened));
    ASSERT_TRUE(view.notice());
    EXPECT_TRUE(view.notice()->isVisible());
    EXPECT_EQ(view.notice()->text(), QStringLiteral("Made 3 parts."));
    grab(view, "window-parts-made");

    // One part says so in the singular; a later message takes the place of the first.
    writeMIDI(dir / "drop" / "Solo.mid", {"Solo"});
    parts->midiImports().importMIDI(dir / "drop" / "Solo.mid", songAt(songA).id());
    if (const auto question = parts->midiImports().midiImportQuestion())
        parts->midiImports().answerMIDIImport(*question, false);
    pump();
    EXPECT_EQ(view.notice()->text(), QStringLiteral("Made 1 part."));
    // The second import adds to the first: three parts and one more make four rows, although the
    // message counts just the latest import.
    EXPECT_EQ(rows().rowCount(songRow(songA)), 4);
}

// A plain TEST is enough, as the text comes from a static function that needs no window. Only 1
// takes the singular; 12 shows that the whole number decides and not its first digit.
TEST(WindowNoticeText, CountsTheParts) {
    EXPECT_EQ(WindowNotice::partsMadeText(1), QStringLiteral("Made 1 part."));
    EXPECT_EQ(WindowNotice::partsMadeText(2), QStringLiteral("Made 2 parts."));
    EXPECT_EQ(WindowNotice::partsMadeText(12), QStringLiteral("Made 12 parts."));
}

}  // namespace
}  // namespace cadrillo::testsupport
