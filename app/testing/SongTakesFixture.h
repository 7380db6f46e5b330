/*
 * Makes the song on disk, opens the library, and builds the metronome, the player and the takes
 * model in that order, because the last is built on the other two. Adding a take writes its file,
 * records it in the song and reloads the model, so the snapshot the tests read includes it.
 */
#pragma once

// The song "Song" in the project "Band", opened in the library window's model on fake
// time, with the takes model beside it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/follow/TakeFollowing.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"

namespace cadrillo::testsupport {

class SongTakesTest : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        AppModel& m = makeModel();
        await(models->opening.open(dir / "Lib", false));
        // Created without an album, the song is found among the project's unsorted ones.
        songID = m.snapshot().projects.front().unsorted.front().id();
        metronome = std::make_unique<MetronomeModel>(*defaults);
        nowPlaying = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
        new TakeFollowing(*models, *takes);
    }
    // Runs while the models still exist; they go later, with the fixture's members.
    void TearDown() override { settle(); }

    // A take whose file holds the bytes, recorded in "song.json".
    Take add(const std::string& file, const std::function<void(Take&)>& change = {},
             const std::string& bytes = "audio") {
        // The file name serves as the title too, extension included. `change` runs before anything
        // is written and can set other fields, but the bytes go to `file` even if it renames the
        // take's file. The default bytes are no real audio, so a test that reads sound must pass
        // its own.
        Library library = *model->library();
        Take take(UUID::random(), file, file, Date());
        if (change) change(take);
        writeFile(SongTakes(library).makeTakesFolder(songFolder) / file, bytes);
        // The caller gets the take as recording returned it, not as it was put in.
        take = SongTakes(library).recordTake(take, songFolder);
        loadLibraryNow(*model);
        return take;
    }
    // A copy: one kept across a reload still shows the old state, so ask again after a change.
    SongNode song() const { return *model->snapshot().song(songID); }
    Take stored(const UUID& id) const {
        for (auto& take : song().takes())
            if (take.id == id) return take;
        throw std::runtime_error("no such take");
    }

    fs::path songFolder;
    UUID songID;
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    // Declared last and so destroyed first, before the metronome and the player it was built on.
    std::unique_ptr<TakesModel> takes;
};

}  // namespace cadrillo::testsupport
