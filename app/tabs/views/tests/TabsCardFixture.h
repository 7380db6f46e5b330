/*
 * Builds a library on disk with one song and one tab, starts the application on it, and gives
 * tests the means to drive the tabs card and check what it wrote. Mouse helpers find their point
 * through the staff's renderer, keys go to whichever widget has the focus, and menu items are
 * looked up by text. After input the event loop is pumped, so results can be read straight away,
 * from the models or from the files. The card exists only after open(), which must come before the
 * helpers that use the staff.
 */
#pragma once

// A song of 120 beats a minute with the guitar tab "Guitar 1" in a real library, in the
// application as main() builds it, and the song page's tabs card over its tabs model.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibraryModels.h"
#include "app/parts/PartsModel.h"
#include "app/tabs/TabPlayback.h"
#include "app/tabs/TabsModel.h"
#include "app/tabs/views/TabStaffView.h"
#include "app/tabs/views/TabsSection.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/Pictures.h"
#include "core/library/PackageFolders.h"
#include "core/tabs/TabFile.h"
#include "core/tabs/TabParts.h"

namespace cadrillo::testsupport {

class TabsCardTest : public LibraryWindowAppTest {
  protected:
    // The files are written before the application exists, so it finds them complete when it opens
    // the library. Opening is awaited because the song's id is then taken from the model; front()
    // is enough, as there is just one project with one song.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.bpm = MeterBPM(120); });
        tabID = TabParts(library).createTabPart(false, songFolder).id;
        app = std::make_unique<CadrillworkApp>(*defaults, services());
        await(models().opening.open(dir / "Lib", false));
        songID = models().model.snapshot().projects.front().unsorted.front().id();
    }
    // The card uses the application's tabs model, so it goes first, and events still waiting are
    // handled before the application goes too.
    void TearDown() override {
        card.reset();
        pump();
        app.reset();
    }

    LibraryModels& models() { return app->delegate().models(); }
    TabsModel& tabs() { return app->delegate().tabs(); }
    // Taken from a new snapshot at each call, so a change shows once the model has it. The song
    // must be in the library, as the result is dereferenced unchecked.
    SongNode song() { return *models().model.snapshot().song(songID); }
    TabPartRef ref(const UUID& id) {
        for (const TabPartRef& r : song().meta.tabs)
            if (r.id == id) return r;
        throw std::runtime_error("no tab");
    }
    fs::path tabFile(const UUID& id) { return songFolder / "tabs" / ref(id).file; }
    // Reads the file itself, so a test sees what was saved and not what the model holds in memory.
    TabPart stored() { return TabFile::read(readFile(tabFile(tabID))); }
    SongMeta storedMeta() { return models().model.library()->readSongMeta(songFolder).meta; }
    // Another writer puts the tab's measures (file text) in place, and the library is read.
    void writeTab(const std::string& measures, const std::string& header = "") {
        // The order matters: a library loaded before the write would still give the old measures,
        // and cursors kept from them might point at beats that are gone.
        writeFile(tabFile(tabID), "cadrillo-tab 1\ntitle: Guitar 1\n" + header + "\n" + measures);
        loadLibraryNow(models().model);
        tabs().forgetStates();
        pump();
    }

    // May be called again in one test: the new card is built before the old one is destroyed. The
    // window is activated so that its widgets can take the keyboard focus that type() needs.
    TabsSection& open(int width = 900) {
        sectionMenu = new QToolButton;
        card = std::make_unique<TabsSection>(tabs(), songID, sectionMenu);
        card->resize(width, 600);
        card->show();
        card->activateWindow();
        pump();
        return *card;
    }
    TabStaffView& staff() {
        EXPECT_NE(card->staff(), nullptr);
        return *card->staff();
    }
    // Where the beat's centre is on the string, in the staff's own coordinates.
    QPoint at(int measure, int beat, int string) {
        // Rows stack by the row height and strings lie 14 apart from the top one: string 3 in row
        // 0 is 28 below it. The ring is added both ways because the renderer's coordinates start
        // inside it.
        const auto staffRenderer = staff().renderer();
        for (std::size_t row = 0; row < staffRenderer->rows().size(); ++row)
            for (const auto& placed : staffRenderer->beats(row))
                if (placed.measure == static_cast<std::size_t>(measure) &&
                    placed.beat == static_cast<std::size_t>(beat))
                    return QPointF(placed.x + TabStaffView::ring,
                                   TabStaffView::ring + staffRenderer->rowHeight() * row +
                                       staffRenderer->above() + (string - 1) * 14)
                        .toPoint();
        ADD_FAILURE() << "no beat " << measure << "," << beat;
        return {};
    }
    void click(int measure, int beat, int string, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&staff(), Qt::LeftButton, modifiers, at(measure, beat, string));
        pump();
    }
    // A key typed where the keyboard focus is.
    void type(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        // This assertion leaves only the helper when it fails; the test itself goes on with the
        // failure recorded.
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        pump();
    }
    // The menu's items once it is about to show.
    QAction* item(QMenu* menu, const QString& text) {
        // The signal is sent by hand since the menu is never opened. Submenus are searched as
        // well, depth first, so "Fret 3" is found from the settings menu; the first exact match
        // wins, and null means there is none.
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) return action;
            if (action->menu())
                if (QAction* inner = item(action->menu(), text)) return inner;
        }
        return nullptr;
    }
    // Measure and beat count from 0, string from 1. An index past the end throws, while a beat
    // without a note on that string gives nullopt.
    std::optional<int> storedFret(int measure, int beat, int string) {
        // The note points into this part, so the part has to stay in a variable until the fret is
        // read.
        const TabPart part = stored();
        const TabNote* note = part.measures.at(static_cast<std::size_t>(measure))
                                  .beats.at(static_cast<std::size_t>(beat))
                                  .note(string);
        return note ? std::optional(note->fret) : std::nullopt;
    }

    std::unique_ptr<CadrillworkApp> app;
    std::unique_ptr<TabsSection> card;
    QToolButton* sectionMenu = nullptr;
    fs::path songFolder;
    UUID songID;
    UUID tabID;
};

}  // namespace cadrillo::testsupport
