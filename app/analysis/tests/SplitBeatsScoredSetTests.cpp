// The beats a take keeps through the follow's split into stems, on songs whose Drums stem
// hears another beat than the song: fast rock beats, a half-time groove, slow funk in
// sixteenths, songs without drums, an instrument alone, a piano's chords, swing over a
// walking bass and a tempo that speeds up by half. Each song is followed with and without
// its tempo, on a take whose beats were found before the split and on one whose were not;
// bar one and the tempo level of the map stored after the split are scored against the bars
// and beats the song was written on, beside the take alone, and both are right.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "app/analysis/tests/FollowSplitFixture.h"
#include "core/testing/BeatTimes.h"
#include "platform/audio/tests/BenchmarkRendering.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

struct Verdict {
    bool barOne = false, level = false;

    std::string text() const {
        return fmt::format("{:>3} {:>3}", barOne ? "yes" : "NO", level ? "yes" : "NO");
    }
};

Verdict judged(const std::optional<BeatMap>& map, const BenchmarkSong& song) {
    if (!map) return {};
    const double truth = static_cast<double>(song.beats.size() - 1) * 60 /
                         (song.beats.back() - song.beats.front()).value();
    return {testsupport::barOneOnTheBars(*map, song.downbeats, song.timeSignature.beats),
            std::fabs(map->averageBPM() / truth - 1) <= 0.04};
}

// One song of the set a test, as the takes are split one after the other.
class SplitBeatsScoredSet : public testsupport::FollowSplitTest,
                            public testing::WithParamInterface<std::size_t> {
  protected:
    void SetUp() override {
        FollowSplitTest::SetUp();
        // The application's own beat finder and split; chords as a double answers them.
        takes->beats().searchBeats = nullptr;
        useDoubles();
    }

    // A new take of the song with the rendered audio.
    Take takeOf(const fs::path& audio, const std::string& file, TimeSignature meter) {
        const Take take = add(file, [&](Take& t) { t.timeSignature = meter; });
        fs::copy_file(audio, song().takesFolder() / file, fs::copy_options::overwrite_existing);
        return take;
    }
    std::optional<BeatMap> beatsOf(const Take& take) {
        auto found = takes->beats().findBeats(take, song(), false, true);
        awaitWithTime(found);
        return found.result();
    }
    // Followed as the application does by default: split into stems first.
    std::optional<BeatMap> followed(const Take& take) {
        following->follow(stored(take.id), song(), true);
        runFollow();
        settleBeats();
        EXPECT_EQ(following->followMessage(), std::nullopt);
        const auto takesNow = song().takes();
        EXPECT_EQ(std::count_if(takesNow.begin(), takesNow.end(),
                                [&](const Take& t) { return t.stemOf == take.id; }),
                  3)
            << "drums, bass and other";
        return stored(take.id).beats;
    }
};

TEST_P(SplitBeatsScoredSet, BarOneAndTheLevelAreNoWorseAfterTheSplitThanOnTheTakeAlone) {
    const BenchmarkSong song(BenchmarkSong::splitRecipes().at(GetParam()));
    const fs::path audio = testsupport::renderBenchmark(song, Seconds(3600));
    std::string row = fmt::format("{:<20}", song.name);
    for (const bool hint : {false, true}) {
        changeSong([&](SongMeta& meta) {
            meta.bpm = hint ? std::optional(song.songBPM) : std::nullopt;
            meta.timeSignature = song.timeSignature;
        });
        const std::string how = hint ? " with its tempo" : " without a tempo";
        const std::string prefix = song.name + (hint ? "-hint" : "-free");
        const Verdict alone =
            judged(beatsOf(takeOf(audio, prefix + "-alone.wav", song.timeSignature)), song);
        EXPECT_TRUE(alone.level) << song.name << how;
        EXPECT_TRUE(alone.barOne) << song.name << how;
        row += " | " + alone.text();
        for (const bool mapBefore : {true, false}) {
            const Take take =
                takeOf(audio, prefix + (mapBefore ? "-map.wav" : "-bare.wav"), song.timeSignature);
            if (mapBefore) beatsOf(take);
            const Verdict after = judged(followed(take), song);
            const std::string what = song.name + how + (mapBefore ? ", beats found before" : "");
            EXPECT_GE(after.barOne, alone.barOne) << what << ": the split lost bar one";
            EXPECT_GE(after.level, alone.level) << what << ": the split lost the tempo level";
            EXPECT_TRUE(after.barOne) << what;
            EXPECT_TRUE(after.level) << what;
            row += "  " + after.text();
        }
    }
    // Bar one and level of the take alone, then after the split with beats found before it
    // and without: without the song's tempo, then with it.
    std::printf("%s\n", row.c_str());
}

INSTANTIATE_TEST_SUITE_P(Songs, SplitBeatsScoredSet,
                         testing::Range<std::size_t>(0, BenchmarkSong::splitRecipes().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name = BenchmarkSong::splitRecipes().at(info.param).name;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace cadrillo
