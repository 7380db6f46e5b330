#pragma once

// One song in a real library folder in a temporary folder, with the library controller
// on fake time and the takes and parts models the song page works with.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/follow/TakeFollowing.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartsModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"

namespace cadrillo::testsupport {

// When a file was last replaced: the library writes by renaming a new file over the old.
struct FileStamp {
    ino_t inode = 0;
    std::int64_t modified = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

inline FileStamp stampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    return {info.st_ino,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The song "Song", at 120 BPM, lies directly in the project "Band".
class SongTest : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.bpm = MeterBPM(120); });
        AppModel& m = makeModel();
        await(models->opening.open(dir / "Lib", false));
        songID = m.snapshot().projects.front().unsorted.front().id();
        metronome = std::make_unique<MetronomeModel>(*defaults);
        nowPlaying = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
        new TakeFollowing(*models, *takes);
        parts = std::make_unique<PartsModel>(m, models->records, *metronome);
    }

    Library library() const { return *model->library(); }
    SongMeta stored() const { return library().readMeta<SongMeta>(songFolder).meta; }
    // Changes the record on disk, as another writer would, and loads the library again.
    void changeStored(const std::function<void(SongMeta&)>& change) {
        library().updateMeta<SongMeta>(songFolder, change);
        loadLibraryNow(*model);
    }

    fs::path songFolder;
    UUID songID;
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    std::unique_ptr<TakesModel> takes;
    std::unique_ptr<PartsModel> parts;
};

}  // namespace cadrillo::testsupport
