// The score view in the application main() builds: its keys write through the parts
// model, the window's Markings menu reaches it by its shortcuts before the menu was ever
// opened, and the Edit menu's Undo takes back the step it names.

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/FullScoreView.h"
#include "app/score/views/ScoreExportMenu.h"
#include "app/score/views/ScoreView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PianoRollCommands.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/MenuChoice.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"
#include "core/testing/PrivatePulseAudio.h"

using namespace cadrillo;

namespace {

using ScoreApp = testsupport::LibraryWindowAppTest;

// Both tests prepare a song on disk first, then start the application and open that library,
// because the view needs the song from the loaded model. The view is placed straight into the main
// window's central widget rather than reached through the sidebar. Input then goes in as key
// presses or a menu choice, and the results are read back from the parts model or from the view's
// own export state. A pump follows each action so that queued work is done before anything is
// checked.
TEST_F(ScoreApp, KeysAndTheMarkingsMenuEditTheFocusedScore) {
    // Written notes sound on the keyboard sampler.
    testsupport::PrivatePulseAudio server;
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path folder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    SongParts songParts(library);
    const InstrumentPart lead = songParts.createPart("Lead", InstrumentPreset::flute, folder);
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    AppDelegate& delegate = app.delegate();
    LibraryModels& models = delegate.models();
    // The library has to be open before the snapshot is asked for the song, since the lookup's
    // result is dereferenced without a check.
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.show();
    pump();
    const UUID songID = library.readSongMeta(folder).meta.id;
    // A function rather than a stored song, so each call takes it from the snapshot current at
    // that moment, after any edit.
    const auto song = [&] { return *models.model.snapshot().song(songID); };

    auto* view = new ScoreView(delegate.environment(), song(), lead, nullptr, nullptr, std::nullopt,
                               window.centralWidget());
    view->setGeometry(0, 0, 800, 500);
    view->show();
    // A widget has the keyboard focus only while its window is the active one, so the window is
    // activated before the view asks for focus.
    window.activateWindow();
    view->setFocus();
    pump();
    ASSERT_TRUE(view->hasFocus());

    // Three keys leave two notes: c and e each write one, n writes none.
    for (const char key : {'n', 'c', 'e'})
        QTest::keyClick(view, key);
    pump();
    PartsModel& parts = delegate.parts();
    EXPECT_EQ(parts.notes(lead, song())->size(), 2u);

    // The dynamic comes after the notes, which makes it the newest step. The single Ctrl+Z below
    // must therefore take back the dynamic and leave both notes.
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    pump();
    const auto dynamics = [&] { return parts.scores().scoreSettings(lead, song()).marks.dynamics; };
    ASSERT_EQ(dynamics().size(), 1u);
    EXPECT_EQ(dynamics().front().dynamic, Dynamic::pp);
    EXPECT_EQ(PianoRollCommands::undoName(), "Dynamic");

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    pump();
    EXPECT_TRUE(dynamics().empty());
    EXPECT_EQ(parts.notes(lead, song())->size(), 2u);
    // Deleting the view here removes it from its parent while the delegate it was built from still
    // exists.
    delete view;
}

TEST_F(ScoreApp, FullScoreInTheScoresExportMenuOpensTheSheet) {
    auto [library, folder, keys] = makeSongWithKeys();
    auto made = std::make_unique<CadrillworkApp>(*defaults, services());
    CadrillworkApp& app = *made;
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.show();
    pump();
    const SongNode song = *models.model.snapshot().song(library.readSongMeta(folder).meta.id);
    auto* view = new ScoreView(app.delegate().environment(), song, keys, nullptr, nullptr,
                               std::nullopt, window.centralWidget());
    view->setGeometry(0, 0, 800, 500);
    view->show();
    pump();

    auto* menu = view->findChild<ScoreExportMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(testsupport::chooseFromMenu(menu, QStringLiteral("Full Score\u2026")));
    pump();
    auto* sheet = view->findChild<FullScoreView*>();
    ASSERT_TRUE(sheet) << "no full score sheet is installed";
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->rows().empty());
    EXPECT_TRUE(view->exports().showingFullScore);
    // The flag has to follow the sheet's dismissal as well as its opening.
    sheet->reject();
    pump();
    EXPECT_FALSE(view->exports().showingFullScore);
    delete view;
}

}  // namespace
