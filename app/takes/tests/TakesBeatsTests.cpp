#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/SongTakesFixture.h"
#include "core/analysis/WAVFile.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/BeatTimes.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

using testsupport::beatMap;
using testsupport::everyBeat;

struct Moved {
    UUID take;
    std::int64_t shift;
    friend bool operator==(const Moved&, const Moved&) = default;
};

// The song "Song" opened in the library window's model, the takes model beside it with a
// beat finder the test answers for, counting its searches.
class TakeBeats : public testsupport::SongTakesTest {
  protected:
    void SetUp() override {
        SongTakesTest::SetUp();
        takes->beats().searchBeats = [this](const TakesBeats::BeatSearch& search) {
            std::lock_guard lock(mutex);
            searches.push_back(search);
            if (!answer) throw std::runtime_error("unreadable");
            return *answer;
        };
        takes->beats().onBarOneMoved = [this](const Take& take, const SongNode&,
                                              std::int64_t shift) {
            moved.push_back({take.id, shift});
        };
    }
    std::string songJSON() const {
        return testsupport::readFile(songFolder / LibraryLayout::songFileName);
    }
    std::optional<BeatMap> find(const Take& take, bool again, bool keepBarOne) {
        auto future = takes->beats().findBeats(take, song(), again, keepBarOne);
        awaitWithTime(future);
        return future.result();
    }

    std::mutex mutex;
    std::optional<std::optional<BeatMap>> answer =
        std::optional<BeatMap>(beatMap(everyBeat(0, .5, 8), 1));
    std::vector<TakesBeats::BeatSearch> searches;
    std::vector<Moved> moved;
};

TEST_F(TakeBeats, AStemsBeatsLiveOnItsSourceTakeOrOnItselfOnceThatIsGone) {
    Take take = add("take.wav", [](Take& t) {
        t.bpm = MeterBPM(96);
        t.timeSignature = TimeSignature{3, 4};
        t.chordTimeline = std::vector<ChordSpan>{{Seconds(0), Seconds(1), "C", {}, false},
                                                 {Seconds(1), Seconds(2.5), "F", {}, false},
                                                 {Seconds(2.5), Seconds(4), "G", {}, false}};
    });
    Take bass = add("bass.wav", [&](Take& t) {
        t.stemOf = take.id;
        t.stemPart = StemPart::bass;
    });
    Take drums = add("drums.wav", [&](Take& t) {
        t.stemOf = take.id;
        t.stemPart = StemPart::drums;
    });
    EXPECT_EQ(takes->beats().beatSource(bass, song()).id, take.id);
    EXPECT_EQ(takes->beats().beatSource(take, song()).id, take.id);

    ASSERT_TRUE(find(bass, true, true));
    ASSERT_EQ(searches.size(), 1u);
    const auto& search = searches.front();
    EXPECT_EQ(search.take, song().takesFolder() / "take.wav");
    EXPECT_EQ(search.drums, song().takesFolder() / "drums.wav");
    EXPECT_EQ(search.hintBPM, std::nullopt);  // the song's tempo, not the take's
    EXPECT_EQ(search.beatsPerBar, 3);
    EXPECT_EQ(search.beatUnit, 4);
    EXPECT_EQ(search.chordChanges, (std::vector<Seconds>{Seconds(1), Seconds(2.5)}));
    EXPECT_EQ(stored(take.id).beats, *answer);
    EXPECT_FALSE(stored(bass.id).beats);

    takes->beats().moveBarOne(drums, song(), 1);
    settle();
    EXPECT_EQ(stored(take.id).beats->barOne, 2);
    EXPECT_EQ(moved, (std::vector<Moved>{{take.id, 1}}));

    fs::remove(song().takesFolder() / "take.wav");
    loadLibraryNow(*model);
    EXPECT_EQ(takes->beats().beatSource(bass, song()).id, bass.id);
    ASSERT_TRUE(find(bass, true, true));
    EXPECT_EQ(searches.back().take, song().takesFolder() / "bass.wav");
    EXPECT_EQ(searches.back().drums, std::nullopt);
    EXPECT_EQ(stored(bass.id).beats, *answer);
    takes->beats().setBarOne(bass, song(), 5);
    settle();
    EXPECT_EQ(moved.back(), (Moved{bass.id, 4}));
    EXPECT_EQ(stored(bass.id).beats->barOne, 5);
    EXPECT_TRUE(stored(bass.id).beats->movedByHand);
}

// Over a bar one placed by hand the new beats keep it on their beat nearest to it, still
// by hand, and nothing moves; without keeping it bar one is guessed anew and the parts
// move by the difference.
TEST_F(TakeBeats, FindingAgainKeepsABarOnePlacedByHandWhenAsked) {
    struct Case {
        bool keep;
        std::int64_t barOne;
        bool byHand;
        std::vector<Moved> moved;
    };
    const Take take =
        add("take.wav", [](Take& t) { t.beats = beatMap(everyBeat(0, .5, 8), 3, true); });
    answer = beatMap(everyBeat(0.02, .5, 8), 0);
    for (const Case& c : {Case{true, 3, true, {}}, Case{false, 0, false, {{take.id, -3}}}}) {
        LibraryTakes(*model).updateTake(
            take.id, songID, [](Take& t) { t.beats = beatMap(everyBeat(0, .5, 8), 3, true); });
        moved.clear();
        const auto map = find(take, true, c.keep);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->barOne, c.barOne) << c.keep;
        EXPECT_EQ(map->movedByHand, c.byHand) << c.keep;
        EXPECT_EQ(stored(take.id).beats, map);
        EXPECT_EQ(map->times, answer->value().times);
        EXPECT_EQ(moved, c.moved) << c.keep;
    }
}

// Beats found again once a split made a Drums stem: the drums' beats are taken with bar
// one where the whole take placed it; beats found without the drums, or on the drums
// between the whole take's beats or at another level, leave the whole take's map as it was.
TEST_F(TakeBeats, ADrumsStemKeepsTheWholeTakesBarOne) {
    struct Case {
        const char* what;
        BeatMap::Origin found;
        double foundFirst, foundStep;
        std::int64_t barOne;
        double firstBeat;
    };
    const Take take = add("take.wav", [](Take& t) { t.beats = beatMap(everyBeat(0, .5, 8), 3); });
    for (const Case& c : {Case{"drums heard", BeatMap::Origin::drums, 0.02, .5, 3, 0.02},
                          Case{"no drums in the stem", BeatMap::Origin::take, 0.02, .5, 3, 0},
                          Case{"drums between the beats", BeatMap::Origin::drums, 0.25, .5, 3, 0},
                          Case{"drums twice as fast", BeatMap::Origin::drums, 0, .25, 3, 0},
                          Case{"drums half as fast", BeatMap::Origin::drums, 0.5, 1, 3, 0}}) {
        LibraryTakes(*model).updateTake(take.id, songID,
                                        [](Take& t) { t.beats = beatMap(everyBeat(0, .5, 8), 3); });
        settle();
        answer = beatMap(everyBeat(c.foundFirst, c.foundStep, 8), 0, false, c.found);
        moved.clear();
        auto future = takes->beats().findBeatsWithDrumsStem(take, song());
        awaitWithTime(future);
        const auto map = future.result();
        ASSERT_TRUE(map) << c.what;
        EXPECT_EQ(map->barOne, c.barOne) << c.what;
        EXPECT_FALSE(map->movedByHand) << c.what;
        EXPECT_DOUBLE_EQ(map->times.front().value(), c.firstBeat) << c.what;
        EXPECT_EQ(stored(take.id).beats, map) << c.what;
        EXPECT_TRUE(moved.empty()) << c.what;
    }
}

// A take recorded on the click has a map without a search; its first own map, like that
// of a take without any, moves nothing.
TEST_F(TakeBeats, AFirstOwnMapMovesNoParts) {
    const Take clicked = add("clicked.wav", [](Take& t) {
        t.bpm = MeterBPM(120);
        t.downbeatOffset = Seconds(0.75);
    });
    const Take plain = add("plain.wav");
    auto map = find(clicked, false, true);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->origin, BeatMap::Origin::click);
    EXPECT_TRUE(searches.empty());

    answer = beatMap(everyBeat(0, .5, 8), 2);
    for (const Take& take : {clicked, plain}) {
        map = find(take, true, true);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->barOne, 2);
        EXPECT_EQ(stored(take.id).beats, map);
    }
    EXPECT_EQ(searches.size(), 2u);
    EXPECT_TRUE(moved.empty());
    // Asked without `again`, a take with its own map is not searched.
    EXPECT_EQ(find(plain, false, true), map);
    EXPECT_EQ(searches.size(), 2u);
}

TEST_F(TakeBeats, NoBeatsOrAFailedSearchWritesNothing) {
    const Take take =
        add("take.wav", [](Take& t) { t.beats = beatMap(everyBeat(0, .5, 8), 3, true); });
    const std::string before = songJSON();
    for (const auto& a : {std::optional<std::optional<BeatMap>>(std::optional<BeatMap>()),
                          std::optional<std::optional<BeatMap>>()}) {
        answer = a;
        EXPECT_EQ(find(take, true, true), std::nullopt);
        EXPECT_EQ(songJSON(), before);
        EXPECT_TRUE(takes->beats().findingBeats().empty());
    }
    EXPECT_TRUE(moved.empty());
}

TEST_F(TakeBeats, MovingBarOnePastEitherEndStopsThereAndWritesNothingWhenThere) {
    const Take take = add("take.wav", [](Take& t) { t.beats = beatMap(everyBeat(0, .5, 8), 0); });
    struct Step {
        std::function<void()> move;
        std::int64_t barOne;
        std::vector<Moved> moved;
    };
    const Step steps[] = {
        {[&] { takes->beats().moveBarOne(take, song(), -1); }, 0, {}},
        {[&] { takes->beats().moveBarOne(take, song(), 100); }, 7, {{take.id, 7}}},
        {[&] { takes->beats().moveBarOne(take, song(), 1); }, 7, {}},
        {[&] { takes->beats().setBarOne(take, song(), 7); }, 7, {}},
        {[&] { takes->beats().moveBarOne(take, song(), 0); }, 7, {}},
        {[&] { takes->beats().setBarOne(take, song(), -4); }, 0, {{take.id, -7}}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const std::string before = songJSON();
        moved.clear();
        steps[i].move();
        settle();
        EXPECT_EQ(stored(take.id).beats->barOne, steps[i].barOne) << i;
        EXPECT_EQ(moved, steps[i].moved) << i;
        if (steps[i].moved.empty())
            EXPECT_EQ(songJSON(), before) << i;
        else
            EXPECT_TRUE(stored(take.id).beats->movedByHand) << i;
    }
}

// Two clicks on "Earlier" before the library is read again: each moves bar one from where
// the last one stored it, not from the snapshot both were given.
TEST_F(TakeBeats, TwoMovesWithinOneReloadMoveBarOneTwoSteps) {
    const Take take = add("take.wav", [](Take& t) { t.beats = beatMap(everyBeat(0, .5, 8), 4); });
    const SongNode shown = song();
    takes->beats().moveBarOne(take, shown, -1);
    takes->beats().moveBarOne(take, shown, -1);
    EXPECT_EQ(moved, (std::vector<Moved>{{take.id, -1}, {take.id, -1}}));
    settle();
    EXPECT_EQ(stored(take.id).beats->barOne, 2);
    takes->beats().setBarOne(take, shown, 6);
    takes->beats().moveBarOne(take, shown, 1);
    settle();
    EXPECT_EQ(stored(take.id).beats->barOne, 7);
    EXPECT_EQ(moved.back(), (Moved{take.id, 1}));
}

// A map of the click runs on for an hour; moved by hand it is stored cut to the take.
TEST_F(TakeBeats, MovingBarOneOnAClickMapStoresItCutToTheTake) {
    const std::vector<float> silence(2 * 44100, 0.0f);
    const auto wav = WAVFile::encode(silence, 1, 44100, 16);
    const Take take = add(
        "take.wav",
        [](Take& t) {
            t.bpm = MeterBPM(120);
            t.downbeatOffset = Seconds(0.5);
        },
        std::string(wav.begin(), wav.end()));
    takes->beats().moveBarOne(take, song(), 1);
    settle();
    const auto map = stored(take.id).beats;
    ASSERT_TRUE(map);
    EXPECT_EQ(map->origin, BeatMap::Origin::click);
    EXPECT_TRUE(map->movedByHand);
    EXPECT_EQ(map->barOne, 2);
    EXPECT_EQ(map->times, everyBeat(0, .5, 6));
}

// The second search of the same take waits on the clock for the first and takes its map.
TEST_F(TakeBeats, TwoQuickSearchesRunOneAnalysis) {
    const Take take = add("take.wav");
    const Take stem = add("vocals.wav", [&](Take& t) { t.stemOf = take.id; });
    int changes = 0;
    QObject::connect(&takes->beats(), &TakesBeats::findingBeatsChanged, [&] { ++changes; });
    auto first = takes->beats().findBeats(take, song(), false, true);
    auto second = takes->beats().findBeats(stem, song(), false, true);
    EXPECT_EQ(takes->beats().findingBeats(), std::set<UUID>{take.id});
    awaitWithTime(first);
    awaitWithTime(second);
    EXPECT_EQ(searches.size(), 1u);
    EXPECT_EQ(first.result(), *answer);
    EXPECT_EQ(second.result(), *answer);
    EXPECT_TRUE(takes->beats().findingBeats().empty());
    EXPECT_EQ(changes, 2);
    ASSERT_FALSE(clock->firedAt().empty());
    EXPECT_EQ(clock->firedAt().front(), std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace cadrillo
