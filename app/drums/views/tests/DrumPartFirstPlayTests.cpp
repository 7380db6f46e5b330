// The first Play of a drum part in a fresh application, whose kit is not loaded yet, heard
// through a private sound server: the play waits for the kit and begins on beat 1.

#include "app/audio/SoundLoader.h"
#include "app/drums/views/tests/DrumPageFixture.h"
#include "app/testing/Onsets.h"

namespace cadrillo {
namespace {

class DrumPartFirstPlay : public testsupport::DrumPage {
  protected:
    testsupport::PrivatePulseAudio server;
};

TEST_F(DrumPartFirstPlay, BeginsOnBeatOneOnceItsKitHasLoaded) {
    // A kick on 1, a snare on 2 and a kick on 4: the gaps after the first sound heard tell
    // which beat it was (1: half a second, then a second; 2: a second; 4: half, half).
    drums().change(beat(), song(), "Steps", [](DrumMachine& m) {
        DrumPattern& a = *m.pattern("A");
        a.rows.clear();
        std::vector<DrumStep> kick(16, DrumStep::off), snare(16, DrumStep::off);
        kick[0] = kick[12] = DrumStep::on;
        snare[4] = DrumStep::on;
        a.rows[DrumVoice::kick] = kick;
        a.rows[DrumVoice::snare] = snare;
    });
    testsupport::Parecord recording(
        std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor", dir / "heard.wav");
    ASSERT_TRUE(server.waitUntilSettled(testsupport::PrivatePulseAudio::firstSink));
    // As after a start: no kit read yet (earlier tests of this process may have read one).
    SoundLoader::shared().keepOnly({});
    ASSERT_FALSE(SoundLoader::shared().isLoaded(beat().preset()));
    open();

    page->playButton()->click();
    ASSERT_EQ(app->delegate().parts().playing(), PartsModel::Playing::part(beatID))
        << app->delegate().parts().errorMessage().value_or("").toStdString();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (testsupport::onsets(recording.samples(), 48000).size() < 6 &&
           std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto heard = testsupport::onsets(recording.samples(), 48000);
    ASSERT_GE(heard.size(), 6u);
    // 120 a minute: 1 → 2 → 4 → next 1 → 2 → 4.
    const double gaps[] = {0.5, 1.0, 0.5, 0.5, 1.0};
    for (std::size_t i = 0; i < std::size(gaps); ++i)
        EXPECT_NEAR(heard[i + 1] - heard[i], gaps[i], 0.01)
            << "gap " << i << " after the first sound at " << heard[0] << " s";
    page->playButton()->click();
    pump();
    EXPECT_EQ(app->delegate().parts().playing(), std::nullopt);
}

}  // namespace
}  // namespace cadrillo
