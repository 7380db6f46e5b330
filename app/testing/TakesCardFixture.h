/*
 * Runs the whole application object over a library holding one song, which starts without takes.
 * Changes to the song are written through the fixture's own library handle, then loaded into the
 * application's model, and events are run so the views can follow. The card is made from the song
 * as the snapshot has it at that moment, and opening it waits for its rows and device pickers
 * before the test looks at them. The remaining helpers find rows by title and read their menus as
 * text.
 */
#pragma once

// A song with takes in a library of the test's own, in the application as main() builds
// it, with its Takes card made from the application's view environment.

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "app/audio/views/OutputPicker.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibraryModels.h"
#include "app/song/views/TakeRow.h"
#include "app/song/views/TakesSection.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/InputPicker.h"
#include "app/takes/views/RecordingControls.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/model/LibraryLayout.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo::testsupport {

class TakesCardTest : public LibraryWindowAppTest {
  protected:
    void SetUp() override {
        library = std::make_unique<Library>(makeLibrary(dir / "Lib"));
        PackageFolders folders(*library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        // addTake() writes straight into this folder and does not make it.
        std::filesystem::create_directories(LibraryLayout::takesFolder(songFolder));
        app = std::make_unique<CadrillworkApp>(*defaults, services());
        await(models().opening.open(dir / "Lib", false));
        songID = library->readMeta<SongMeta>(songFolder).meta.id;
    }
    void TearDown() override {
        // The card was made from the application's environment, so it goes first, and events are
        // run once more while the application still lives.
        card.reset();
        pump();
        app.reset();
    }

    LibraryModels& models() { return app->delegate().models(); }
    TakesModel& takes() { return app->delegate().takes(); }
    SongNode song() { return *models().model.snapshot().song(songID); }
    // Reads the record on disk, whereas song() gives the model's loaded copy; comparing them shows
    // whether a change was saved or only loaded.
    SongMeta stored() { return library->readMeta<SongMeta>(songFolder).meta; }

    // A second of quiet tone as a take file, and its record.
    Take addTake(const std::string& title, const std::function<void(Take&)>& shape = {}) {
        // The file is named after the title, so two takes with one title would share a file.
        const std::string file = title + ".wav";
        // 8000 samples at 8000 a second make the one second; a step of 0.3 radians a sample is a
        // tone near 382 Hz.
        std::vector<float> tone(8000);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.2 * std::sin(static_cast<double>(i) * 0.3));
        writeFloatWAV(LibraryLayout::takesFolder(songFolder) / file, {tone}, 8000);
        // Each take is dated a second after the one before, 1000 and then 1001, so their order by
        // date is certain.
        Take take(UUID::random(), file, title, Date(std::chrono::seconds(1000 + added++)));
        // Runs after the audio is written: a new title here changes the record and not the file's
        // name.
        if (shape) shape(take);
        changeSong([&](SongMeta& meta) { meta.takes.push_back(take); });
        return take;
    }
    void changeSong(const std::function<void(SongMeta&)>& change) {
        library->updateMeta<SongMeta>(songFolder, change);
        // The record must be on disk before the reload, and the reload done before events are run,
        // or the views would still see the old song.
        loadLibraryNow(models().model);
        pump();
    }

    TakesSection& open() {
        card = std::make_unique<TakesSection>(app->delegate().environment(), song(), nullptr);
        card->resize(1100, 600);
        // The spies must exist before the card is shown, because showing starts the reads and a
        // signal sent earlier would go uncounted.
        QSignalSpy inputRead(card->controls()->inputPicker(), &InputPicker::devicesRead);
        QSignalSpy outputRead(card->controls()->outputPicker(), &OutputPicker::devicesRead);
        card->show();
        card->controls()->show();
        pump();
        // The rows come a few a turn.
        for (int round = 0; round < 100 && card->isBuilding(); ++round)
            QApplication::processEvents();
        EXPECT_FALSE(card->isBuilding()) << "the rows were never all made";
        // The pickers read their devices on the pool as they come on screen.
        for (QSignalSpy* read : {&inputRead, &outputRead})
            if (read->isEmpty()) {
                // Reached only while a spy is empty: wait() looks for a new signal, so after a
                // read already noted it would sit out the full 20 seconds.
                EXPECT_TRUE(read->wait(20000)) << "the devices were never read";
            }
        // The card stays the fixture's; the reference holds until the next open() or the teardown.
        return *card;
    }
    TakeRow* row(const std::string& title) {
        for (TakeRow* each : card->rows())
            if (each->take().title == title) return each;
        return nullptr;
    }
    // The menu as it opens now.
    static QMenu* openMenu(TakeRow* row) {
        QMenu* menu = row->widgets().menu;
        // Sends the signal Qt gives before a menu appears, without showing it, so that slots which
        // prepare the entries have run when the test reads them.
        emit menu->aboutToShow();
        return menu;
    }
    // The label as the menu shows it: "&&" is a plain "&".
    static QString shown(const QAction* action) { return action->text().replace("&&", "&"); }
    // Separators come out as "—", so one comparison checks both the labels and their grouping.
    // Submenus give their own label and are not entered.
    static QStringList labels(const QMenu* menu) {
        QStringList out;
        for (const QAction* action : menu->actions())
            out << (action->isSeparator() ? QString("—") : shown(action));
        return out;
    }
    // Compares the shown form: an action with the text "Rock && Roll" is found by "Rock & Roll".
    // Gives null if nothing matches.
    static QAction* item(const QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (shown(action) == text) return action;
        return nullptr;
    }

    std::unique_ptr<Library> library;
    std::unique_ptr<CadrillworkApp> app;
    // Declared after `app`, so the card is destroyed first even where the teardown has not dropped
    // it.
    std::unique_ptr<TakesSection> card;
    std::filesystem::path songFolder;
    UUID songID;
    int added = 0;
};

}  // namespace cadrillo::testsupport
