#pragma once

// The takes model over a library of WAV takes written by the test, with the song player
// on an offline engine and the caches in the test's folder.

#include <QtGlobal>

#include <cmath>
#include <random>

#include "app/follow/TakeFollowing.h"
#include "app/metronome/ClickEngine.h"
#include "app/metronome/MetronomeModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/PlayerFixture.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo::testsupport {

// Short bursts of decaying noise on every beat from 0.3 s.
inline std::vector<float> clickTrack(double bpm, double seconds, std::uint32_t rate) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    for (double t = 0.3; t < seconds; t += 60 / bpm) {
        const auto start = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < 800 && start + i < out.size(); ++i)
            out[start + i] = noise(random) * 0.8f * std::exp(-static_cast<float>(i) / 150.0f);
    }
    return out;
}

class TakesTest : public PlayerTest {
  protected:
    void SetUp() override {
        qputenv("XDG_CACHE_HOME", QByteArray((dir / "cache").c_str()));
        PlayerTest::SetUp();
        metronome = std::make_unique<MetronomeModel>(*defaults, ClickEngine::offline());
        takes = makeTakes();
    }
    void TearDown() override {
        settle();
        takes.reset();
        PlayerTest::TearDown();
        qunsetenv("XDG_CACHE_HOME");
    }

    // A second model, as a later run of the application makes it.
    std::unique_ptr<TakesModel> makeTakes() {
        auto made = std::make_unique<TakesModel>(*models, *metronome, *player);
        new TakeFollowing(*models, *made);
        return made;
    }

    // Adds a take record for a file in the song's "takes" folder and reloads.
    Take addTake(const fs::path& song, const std::string& file,
                 std::optional<std::int64_t> bpm = std::nullopt, bool imported = false,
                 double latency = 0) {
        Take take(UUID::random(), file, file, Date());
        if (bpm) take.bpm = MeterBPM(*bpm);
        take.imported = imported;
        take.latencyOffset = Seconds(latency);
        Library lib = library();
        lib.updateMeta<SongMeta>(song, [&](SongMeta& meta) { meta.takes.push_back(take); });
        loadLibraryNow(*model);
        return take;
    }
    static void writeAudio(const fs::path& file, const std::vector<float>& samples,
                           std::uint32_t rate = 8000) {
        fs::create_directories(file.parent_path());
        writeFloatWAV(file, {samples}, rate);
    }

    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<TakesModel> takes;
};

}  // namespace cadrillo::testsupport
