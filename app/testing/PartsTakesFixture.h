#pragma once

// The parts fixture with the takes model and the song player beside the parts model, as
// the application wires them, and the song's record changed from outside.

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

#include "app/follow/TakeFollowing.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo::testsupport {

class PartsTakesTest : public PartsTest {
  protected:
    void SetUp() override {
        qputenv("XDG_CACHE_HOME", QByteArray((dir / "cache").c_str()));
        PartsTest::SetUp();
        player = std::make_unique<NowPlayingModel>(
            *models, MusicEngine::offline([] { return HostTime(1); }), false);
        takes = std::make_unique<TakesModel>(*models, *metronome, *player);
        new TakeFollowing(*models, *takes);
        parts->takes = takes.get();
        parts->nowPlaying = player.get();
    }
    void TearDown() override {
        settle();
        parts.reset();
        takes.reset();
        player.reset();
        PartsTest::TearDown();
        qunsetenv("XDG_CACHE_HOME");
    }

    void changeSong(const std::function<void(SongMeta&)>& change) {
        Library library = *model->library();
        library.updateMeta<SongMeta>(songFolder, change);
        reloadFromOutside();
    }

    std::unique_ptr<NowPlayingModel> player;
    std::unique_ptr<TakesModel> takes;
};

}  // namespace cadrillo::testsupport
