#pragma once

// The split model over a library of takes, with the takes model it asks to find beats,
// a stem model of known output in place of ours, and beat searches recorded instead of run.

#include <QTest>

#include <latch>
#include <mutex>

#include "app/analysis/StemSplitModel.h"
#include "app/testing/TakesFixture.h"
#include "platform/ml/tests/KnownStemModel.h"

namespace cadrillo::testsupport {

class StemSplitTest : public TakesTest {
  protected:
    void SetUp() override {
        TakesTest::SetUp();
        stems = std::make_unique<StemSplitModel>(*model);
        stems->takes = takes.get();
        takes->stems = stems.get();
        stems->loadModel = [this] { return known.runner(); };
        takes->beats().searchBeats = [this](const TakesBeats::BeatSearch& search) {
            std::lock_guard lock(searchesMutex);
            searches.push_back(search);
            return std::optional<BeatMap>();
        };
    }
    void TearDown() override {
        settle();
        stems.reset();
        TakesTest::TearDown();
    }

    // A song with one take of a 220 Hz tone lasting so long, at 48 kHz.
    SongNode songWithTake(double seconds) {
        TakeFile planned;
        planned.seconds = seconds;
        planned.frequency = 220;
        songFolder = addSong("Song", {planned});
        return songNode(songFolder);
    }
    Take firstTake() const { return songNode(songFolder).takes().front(); }
    // The takes split from the take, in the song's order.
    std::vector<Take> stemsOf(const Take& take) const {
        std::vector<Take> out;
        for (const auto& t : songNode(songFolder).takes())
            if (t.stemOf == take.id) out.push_back(t);
        return out;
    }
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return !stems->job(); }, 60000);
    }
    std::vector<TakesBeats::BeatSearch> searched() {
        std::lock_guard lock(searchesMutex);
        return searches;
    }

    KnownStemModel known;
    std::unique_ptr<StemSplitModel> stems;
    fs::path songFolder;
    std::mutex searchesMutex;
    std::vector<TakesBeats::BeatSearch> searches;
    const std::set<StemPart> threeStems{StemPart::drums, StemPart::bass, StemPart::other};
};

}  // namespace cadrillo::testsupport
