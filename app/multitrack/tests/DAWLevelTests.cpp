// What a new session's Drummer sounds like through the multitrack engine with the real kit:
// the lane at 0 dB, the Drummer at its defaults, rendered offline through the lane strips
// and the master limiter, keeps its peaks below the limiter's ceiling.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/audio/SoundLoader.h"
#include "app/multitrack/tests/DAWTestRig.h"
#include "core/multitrack/DAWNewLane.h"
#include "core/multitrack/tests/DAWTestSession.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

const std::filesystem::path soundsFolder =
    std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources/sounds";

}  // namespace

TEST(DAWLevels, TheDefaultDrummerKeepsHeadroomBelowTheLimitersCeiling) {
    SessionLibrary files;
    const UUID laneID = UUID::random();
    files.apply({DAWNewLane::edits(DAWLaneKind::drummer, files.session(), laneID)}, false);
    const DAWSession session = files.session();
    ASSERT_EQ(session.lanes.size(), 1u);
    EXPECT_EQ(session.lanes.front().volumeDB, 0);
    const DAWPlan plan = DAWPlan::build(session, *files.files, {});
    ASSERT_FALSE(plan.events.empty()) << "the Drummer plays";

    SoundLoader loader(soundsFolder);
    QThreadPool pool;
    DAWPlayback playback(DAWPlayback::Services{std::make_shared<ManualClock>(), &pool, &loader});
    finish(playback.load(session, plan, files.song, std::nullopt));
    ASSERT_EQ(playback.loadError(), std::nullopt);
    playback.play(std::nullopt, QuarterNotes(0));

    // Five seconds after the block that plans the first.
    constexpr int blocks = 1 + 5 * 48000 / 4096;
    std::vector<float> left(4096), right(4096);
    double peak = 0;
    std::size_t nearCeiling = 0;
    for (int b = 0; b < blocks; ++b) {
        float* out[2] = {left.data(), right.data()};
        playback.engine().renderOffline(SampleFrames(4096), HostTime(1), out);
        for (const auto* channel : {&left, &right})
            for (const float s : *channel) {
                peak = std::max(peak, static_cast<double>(std::abs(s)));
                if (std::abs(s) > 0.99f) ++nearCeiling;
            }
    }
    pool.waitForDone();
    const double peakDB = 20 * std::log10(std::max(peak, 1e-9));
    EXPECT_LT(peakDB, -1.0);
    EXPECT_EQ(nearCeiling, 0u);
    EXPECT_GT(peakDB, -20.0) << "the drums are heard";
}
