// The region editor in the application main() builds: a double click on an instrument
// region of the song page's multitrack area opens its piano roll with the song's key, a
// note drawn there lands in the clip's MIDI file (read by python3-mido), and the Edit menu
// takes it back once the timeline holds the focus.

#include <QMenu>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/SidebarItem.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRollHost.h"
#include "app/multitrack/views/DAWNotesEditor.h"
#include "app/multitrack/views/DAWRegionEditor.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/shell/MainWindow.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "core/library/PackageFolders.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/multitrack/DAWNewLane.h"
#include "core/testing/Mido.h"

using namespace cadrillo;

namespace {

using MultitrackRegionApp = testsupport::LibraryWindowAppTest;

// The pitches python3-mido reads in a MIDI file.
std::vector<int> midoPitches(const fs::path& file) {
    // A note in the dump is an array with its pitch at index 1. Pitches come out track by track in
    // the dump's order, so a caller can compare the whole vector; tracks without notes add
    // nothing.
    const JSONValue dump = testsupport::midoDump(file);
    std::vector<int> pitches;
    for (const JSONValue& track : *dump.asObject()->find("tracks")->second.asArray())
        for (const JSONValue& note : *track.asObject()->find("notes")->second.asArray())
            pitches.push_back(static_cast<int>(*(*note.asArray())[1].asNumber()));
    return pitches;
}

TEST_F(MultitrackRegionApp, ANoteDrawnInARegionsRollIsUndoneFromTheEditMenu) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    library.updateMeta<SongMeta>(folder, [](SongMeta& meta) {
        meta.addSection("parts");
        meta.key = "D minor";
    });
    const std::string session = DAWLibraryFiles::createSession(library, "Mix", folder).folder;
    DAWLibraryFiles files(library, session, folder);
    // The edits are worked out from the session as it stands, and its revision goes with them.
    // Nothing writes between the two reads, so both describe the same state.
    files.applyEdits(
        {DAWNewLane::edits(DAWLaneKind::instrument, files.readSession(), UUID::random())},
        files.readSession().revision, false);
    // The new lane must bring a clip with it: at(0) throws when there is none. The id finds the
    // region on the timeline, the file name the notes on disk.
    const DAWClip clip = files.readSession().clips.at(0);
    const fs::path midi = files.sessionFolder() / clip.file;
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.resize(1500, 1100);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    models.selection.setSelection(SidebarItem::song(library.readSongMeta(folder).meta.id));
    pump();

    auto* area = window.findChild<DAWSection*>();
    ASSERT_TRUE(area);
    // The session may arrive later than the page, so events are pumped until it is there, at most
    // 50 rounds. A wait that runs out doesn't fail by itself; the checks after it do.
    for (int round = 0; round < 50 && !(area->model() && area->model()->session()); ++round)
        pump();
    auto* timeline = window.findChild<DAWTimeline*>();
    ASSERT_TRUE(timeline && timeline->isVisible());
    QTest::mouseDClick(timeline, Qt::LeftButton, {},
                       timeline->regionFrame(clip.id)->center().toPoint());
    // Any link from the panel down to the roll may still be null while the editor opens, so they
    // are tested in order. The dereferences below rely on all of them.
    const auto rollShown = [&] {
        DAWRegionEditor* panel = area->regionEditor();
        return panel && panel->notesEditor() && panel->notesEditor()->roll() &&
               panel->notesEditor()->roll()->roll();
    };
    for (int round = 0; round < 50 && !rollShown(); ++round)
        pump();
    ASSERT_TRUE(rollShown()) << "the double click opens the region's roll";
    RollEditor& editor = *area->regionEditor()->notesEditor()->roll();
    EXPECT_EQ(editor.host().songKey(), "D minor");

    const RollMetrics m = editor.roll()->zoom().metrics();
    // The click lands 2 pixels right of quarter note 1 and halfway down the row of pitch 62, off
    // the cell's edges, so the note drawn has the pitch expected below.
    QTest::mouseClick(editor.body()->grid()->content(), Qt::LeftButton, Qt::ControlModifier,
                      QPointF(m.x(QuarterNotes(1)) + 2, m.y(62) + m.rowHeight / 2).toPoint());
    // A step on the undo stack is the sign to stop waiting and read the file.
    for (int round = 0; round < 50 && area->model()->editQueue().undoStack().empty(); ++round)
        pump();
    EXPECT_EQ(midoPitches(midi), std::vector<int>{62});

    QTest::mouseClick(timeline, Qt::LeftButton, {},
                      timeline->regionFrame(clip.id)->center().toPoint());
    pump();
    QMenu* edit = window.menu(MainWindow::Menu::edit);
    // The menu isn't popped up here, so its signal is sent by hand before an item's text is read,
    // here and again for Redo.
    emit edit->aboutToShow();
    QAction* undo = window.item(MainWindow::Item::undo);
    ASSERT_TRUE(undo->text().startsWith("Undo ")) << undo->text().toStdString();
    // Dropping the five characters of "Undo " leaves the step's name: "Undo X" gives "X", and the
    // Redo item must then read "Redo X".
    const QString step = undo->text().mid(5);
    undo->trigger();
    for (int round = 0; round < 50 && area->model()->editQueue().redoStack().empty(); ++round)
        pump();
    EXPECT_TRUE(midoPitches(midi).empty());
    emit edit->aboutToShow();
    EXPECT_EQ(window.item(MainWindow::Item::redo)->text(), "Redo " + step);
}

}  // namespace
