// Takes played and analysed by the application as main() builds it, heard through a
// private sound server.

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <numbers>

#include "app/audio/TakesModel.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/entry/tests/LibraryWindowAppFixture.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/tests/Parecord.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using testsupport::PrivatePulseAudio;

class TakesInTheApp : public testsupport::LibraryWindowAppTest {
  protected:
    TakesInTheApp() { qputenv("XDG_CACHE_HOME", QByteArray((dir / "cache").c_str())); }
    ~TakesInTheApp() override {
        if (app_) {
            delete app_->mainWindow().findChild<LibraryRootView*>();
            pump();
            app_.reset();
        }
        qunsetenv("XDG_CACHE_HOME");
    }

    // A song whose take is 6 s of 440 Hz, opened in the application.
    void openLibrary() {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        std::vector<float> tone(6 * 48000);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
        fs::create_directories(songFolder / "takes");
        testsupport::writeFloatWAV(songFolder / "takes" / "tone.wav", {tone}, 48000);
        take = SongTakes(library).recordTake(Take(UUID::random(), "tone.wav", "Take 1", Date()),
                                             songFolder);
        app_ = std::make_unique<CadrillworkApp>(*defaults, services());
        app_->mainWindow().show();
        pump();
        await(app_->delegate().models().opening.open(dir / "Lib", false));
        pump();
    }
    const SongNode& song() const {
        return *app_->delegate().models().model.snapshot().song(
            app_->delegate().models().model.snapshot().projects.front().unsorted.front().id());
    }

    PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app_;
    fs::path songFolder;
    Take take;
};

TEST_F(TakesInTheApp, APlayedTakeIsHeardUntilItIsPausedAndItsAnalysisIsCached) {
    testsupport::Parecord monitor(std::string(PrivatePulseAudio::firstSink) + ".monitor",
                                  dir / "heard.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    openLibrary();
    TakesModel& takes = app_->delegate().takes();

    takes.playTake(take, song(), false);
    EXPECT_FALSE(app_->delegate().nowPlaying().errorMessage());
    EXPECT_EQ(takes.nowPlayingItem(), take.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.hearsTheTake(); }, 5000));
    takes.pausePlayback();
    EXPECT_FALSE(takes.nowPlayingItem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.silent(); }, 5000));

    EXPECT_FALSE(takes.ensureAnalysis(take, song()));
    pump();
    ASSERT_TRUE(takes.analyses().contains(take.id));
    EXPECT_TRUE(
        fs::is_regular_file(dir / "cache" / "Cadrillwork" / "Takes" / (take.id.text() + ".json")));
    EXPECT_TRUE(takes.analyses().at(take.id).tempo) << "a take without a tempo gets one";
}

}  // namespace
}  // namespace cadrillo
