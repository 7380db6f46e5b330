// The piano roll in the application main() builds: a song's part opened in the main window
// edits the part's file through the application's parts model, the Edit menu's Undo takes
// the step back, and the roll is the focused editor the Notes menu acts on.

#include <QAction>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/parts/PartsModel.h"
#include "app/roll/RollController.h"
#include "app/roll/views/FocusedEditor.h"
#include "app/roll/views/PianoRollView.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/shell/MainWindow.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongParts.h"

using namespace cadrillo;

namespace {

using PianoRollApp = testsupport::LibraryWindowAppTest;

TEST_F(PianoRollApp, ARollOverAPartEditsItsFileAndUndoesFromTheEditMenu) {
    SongWithKeys start = makeSongWithKeys();
    Library& library = start.library;
    const fs::path& folder = start.folder;
    const InstrumentPart& keys = start.keys;
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    AppDelegate& delegate = app.delegate();
    LibraryModels& models = delegate.models();
    await(models.opening.open(dir / "Lib", false));
    const UUID songID = library.readSongMeta(folder).meta.id;
    const auto song = [&] { return *models.model.snapshot().song(songID); };

    // The test machine has no sound output; a sounding note would only bring an alert.
    defaults->setData(RollAudition::midiOutKey, "false");
    MainWindow& window = app.mainWindow();
    auto* view = new PianoRollView(delegate.parts(), keys, song(), true);
    window.setCentralWidget(view);
    window.resize(1100, 700);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    pump();

    RollBody& body = *view->editor()->body();
    RollController& roll = *view->editor()->roll();
    roll.setTool(RollTool::pencil);
    const RollMetrics m = roll.zoom().metrics();
    QTest::mouseClick(body.grid()->content(), Qt::LeftButton, {},
                      QPointF(m.x(QuarterNotes(2)), m.y(67) + m.rowHeight / 2).toPoint());
    pump();
    PartsModel& parts = delegate.parts();
    EXPECT_EQ(parts.notes(keys, song()),
              (std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(1), 90),
                           PartNote(67, QuarterNotes(2), QuarterNotes(0.25), 80)}));
    EXPECT_EQ(FocusedEditor::focused(FocusedEditor::Kind::pianoRoll), &body);
    EXPECT_EQ(body.rollController(), &roll);
    EXPECT_EQ(body.undoName(), roll.host().history().undoName());

    window.item(MainWindow::Item::undo)->trigger();
    pump();
    EXPECT_EQ(parts.notes(keys, song()),
              std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)});
}

}  // namespace
