/*
 * Checks a beat map: strictly rising beat times plus the index of the beat that starts bar one.
 * The helpers turn plain numbers and JSON text into the map's types, and the tests then follow a
 * map through making, reading, writing, choosing one for a take, measuring and editing. make is
 * the gate: it returns no map for a broken grid, and reading refuses the same kinds of grid with a
 * DecodingError. Many expectations rest on two limits, that a map has at least two beats and that
 * bar one stays on one of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/model/BeatMap.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/Take.h"

using namespace cadrillo;

namespace {

JSONValue json(std::string_view text) {
    return JSONValue::parse(text);
}

// Keeps order, duplicates and non-finite values as given, so the same helper can feed make the
// broken grids it has to refuse.
std::vector<Seconds> secondsFrom(const std::vector<double>& values) {
    std::vector<Seconds> out;
    for (const double value : values)
        out.emplace_back(value);
    return out;
}

}  // namespace

TEST(BeatMap, MakeRefusesBrokenGridsAndClampsBarOne) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // One row for each way to fail: fewer than two beats, two equal beats, falling beats, and NaN
    // or infinity in either place. NaN needs its own rows because comparisons with it are false,
    // so a check for falling neighbours alone would let it through.
    for (const auto& times : std::vector<std::vector<double>>{
             {}, {1}, {1, 1}, {2, 1}, {1, nan}, {nan, 1}, {1, inf}, {-inf, 1}})
        EXPECT_FALSE(BeatMap::make(secondsFrom(times), 0)) << times.size();
    // Two beats have the indexes 0 and 1, so 5 comes down to 1 and -3 comes up to 0. A bar one out
    // of range is moved, while bad times are refused.
    EXPECT_EQ(BeatMap::make(secondsFrom({1, 2}), 5)->barOne, 1);
    EXPECT_EQ(BeatMap::make(secondsFrom({1, 2}), -3)->barOne, 0);
    // A beat before zero is allowed; the times need only be finite and rising.
    EXPECT_EQ(BeatMap::make(secondsFrom({-1, 2}), 0)->times.size(), 2u);
}

TEST(BeatMap, DecodingRequiresTimesAndBarOneAndFallsBackOnTheRest) {
    // An unknown origin and a flag that is not a boolean fall back to take and false instead of
    // failing the whole record.
    auto map = BeatMap::fromJSON(
        json(R"({"times":[0.5,1.0],"barOne":0,"from":"metronome","movedByHand":"yes"})"));
    EXPECT_EQ(map.origin, BeatMap::Origin::take);
    EXPECT_FALSE(map.movedByHand);
    EXPECT_EQ(BeatMap::fromJSON(json(R"({"times":[1,2],"barOne":0,"from":"click"})")).origin,
              BeatMap::Origin::click);
    // Origin names match by exact case, so "Click" is as unknown as "metronome".
    EXPECT_EQ(BeatMap::fromJSON(json(R"({"times":[1,2],"barOne":0,"from":"Click"})")).origin,
              BeatMap::Origin::take);
    // Times and bar one have no fallback. One string among the times, a fractional bar one or a
    // value that is not an object fails the whole map.
    for (const char* bad :
         {R"({"times":[1,1],"barOne":0})", R"({"times":[1],"barOne":0})", R"({"times":[1,2]})",
          R"({"barOne":0})", R"({"times":[1,"2"],"barOne":0})", R"({"times":[1,2],"barOne":0.5})",
          R"({"times":"1,2","barOne":0})", "[]", "null"})
        EXPECT_THROW(BeatMap::fromJSON(json(bad)), DecodingError) << bad;
    // EXPECT_THROW checks the type alone, so the message needs a try block. FAIL ends the test
    // when nothing was thrown.
    try {
        BeatMap::fromJSON(json(R"({"times":[2,1],"barOne":0})"));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_STREQ(e.what(), "Not a beat map");
    }
}

TEST(BeatMap, JSONForm) {
    // Times are written to the millisecond: 0.12345 becomes 0.123 and 1.0005 becomes 1.001.
    auto map = *BeatMap::make(secondsFrom({0.12345, 1.0005, 2}), 1);
    map.unknownFields["x"] = JSONValue(7);
    auto out = map.toJSON();
    EXPECT_EQ(*out.find("times"), json("[0.123, 1.001, 2]"));
    EXPECT_EQ(*out.find("barOne"), JSONValue(1));
    EXPECT_EQ(*out.find("from"), JSONValue("take"));
    // The flag is left out while false, which reads back as false, and is written once it is true.
    EXPECT_EQ(out.find("movedByHand"), nullptr);
    EXPECT_EQ(*out.find("x"), JSONValue(7));
    map.movedByHand = true;
    EXPECT_EQ(*map.toJSON().find("movedByHand"), JSONValue(true));
}

TEST(BeatMap, BeatsThatRoundTogetherAreWrittenOnceAndBarOneStaysOnItsBeat) {
    struct Case {
        std::vector<double> times;
        std::int64_t barOne;
        const char* times_written;
        std::int64_t barOneWritten;
    };
    // In the first row 1.0 and 1.0002 both round to 1, so one of them goes and bar one, on 2.0,
    // moves from index 2 to 1. In the second row bar one sits on the dropped beat and passes to
    // its twin at index 0. The last row loses no beat and keeps its index.
    const Case cases[] = {
        {{1.0, 1.0002, 2.0, 3.0}, 2, "[1, 2, 3]", 1}, {{1.0, 1.0002, 2.0, 3.0}, 1, "[1, 2, 3]", 0},
        {{1.0, 1.0002, 2.0, 3.0}, 0, "[1, 2, 3]", 0}, {{1.0, 2.0, 2.0004, 3.0}, 3, "[1, 2, 3]", 2},
        {{1.0, 2.0, 3.0}, 2, "[1, 2, 3]", 2},
    };
    for (const auto& c : cases) {
        auto out = BeatMap::make(secondsFrom(c.times), c.barOne)->toJSON();
        EXPECT_EQ(*out.find("times"), json(c.times_written));
        EXPECT_EQ(*out.find("barOne"), JSONValue(c.barOneWritten));
        // What was written reads back as a map.
        EXPECT_NO_THROW(BeatMap::fromJSON(out));
    }
}

TEST(BeatMap, BeatsAllWithinAMillisecondAreWrittenUnroundedSoTheMapReadsBack) {
    // All three times round to 0, which would leave a single beat, and a map of one beat is
    // refused on reading. The writer therefore keeps full precision here.
    const auto map = *BeatMap::make(secondsFrom({0.0001, 0.0002, 0.0004}), 2);
    const auto out = map.toJSON();
    EXPECT_EQ(*out.find("times"), json("[0.0001, 0.0002, 0.0004]"));
    EXPECT_EQ(BeatMap::fromJSON(out), map);
}

TEST(BeatMap, ReadsBackEqualAfterWriting) {
    // The times have at most three decimals, so rounding takes nothing away and exact equality can
    // be asked for. The trip goes through encoded text, not just the JSON value, and carries a
    // nested unknown field along.
    auto map = *BeatMap::make(secondsFrom({0.5, 1.25, 2.001}), 2, BeatMap::Origin::drums, true);
    map.unknownFields["extra"] = json(R"({"nested":[true,null]})");
    auto text = makeLibraryJSONEncoder().encode(map.toJSON());
    EXPECT_EQ(BeatMap::fromJSON(makeLibraryJSONDecoder().decode(text)), map);
}

namespace {

BeatMap grid(std::vector<Seconds> times, std::int64_t barOne = 0) {
    // The result is dereferenced unchecked, so callers must pass two or more finite, rising times.
    return *BeatMap::make(std::move(times), barOne);
}

// The fixed date keeps the takes independent of the clock, and random ids keep two takes apart
// even when they share a file name.
Take takeWith(const char* file) {
    return Take(UUID::random(), file, file, distantPast);
}

}  // namespace

TEST(BeatMap, ClickGridsStartAtTheEarliestBeatAfterZero) {
    // At 120 a beat lasts 0.5 s. Stepping back from the downbeat at 1.2 gives 0.7 and 0.2, so the
    // grid starts at 0.2 and the downbeat has index 2. The last beat is 0.2 + 7199 × 0.5 = 3599.7,
    // since the next, 3600.2, lies past the end.
    auto click = BeatMap::fromClick(MeterTempo(120), Seconds(1.2), Seconds(3600));
    ASSERT_TRUE(click);
    EXPECT_EQ(click->barOne, 2);
    EXPECT_EQ(click->origin, BeatMap::Origin::click);
    EXPECT_FALSE(click->movedByHand);
    EXPECT_NEAR(click->times.front().value(), 0.2, 1e-12);
    EXPECT_NEAR(click->times[2].value(), 1.2, 1e-12);
    EXPECT_EQ(click->times.size(), 7200u);
    EXPECT_NEAR(click->times.back().value(), 3599.7, 1e-9);
    // A beat exactly at zero and one exactly on the end both belong to the grid.
    EXPECT_EQ(BeatMap::fromClick(MeterTempo(120), Seconds(0), Seconds(1))->times,
              secondsFrom({0, 0.5, 1}));
    EXPECT_FALSE(BeatMap::fromClick(MeterTempo(0), Seconds(1), Seconds(10)));
    EXPECT_FALSE(BeatMap::fromClick(MeterTempo(120), Seconds(1), Seconds(0)));
    EXPECT_FALSE(BeatMap::fromClick(
        MeterTempo(120), Seconds(std::numeric_limits<double>::quiet_NaN()), Seconds(10)));
    // At 1e300 a step of half a second is lost in a double's precision, so no rising grid could
    // come of it.
    EXPECT_FALSE(BeatMap::fromClick(MeterTempo(120), Seconds(1e300), Seconds(10)));
}

TEST(BeatMap, ATakeUsesItsOwnBeatsThenItsSourcesThenItsClick) {
    // The parent has beats of its own. The stem has none and finds its source by id in the list
    // passed along, so that list must hold the parent.
    auto parent = takeWith("Take 1.m4a");
    parent.beats = grid(secondsFrom({1, 2, 3}), 1);
    auto stem = takeWith("Take 1 bass.m4a");
    stem.stemOf = parent.id;
    const std::vector<Take> takes{parent, stem};
    EXPECT_EQ(BeatMap::forTake(parent, takes), parent.beats);
    EXPECT_EQ(BeatMap::forTake(stem, takes), parent.beats);

    // A stem whose source is missing, or names itself, gets its own click.
    stem.bpm = MeterBPM(120);
    stem.downbeatOffset = Seconds(1.2);
    EXPECT_EQ(BeatMap::forTake(stem, std::vector<Take>{stem})->origin, BeatMap::Origin::click);
    auto self = stem;
    self.stemOf = self.id;
    EXPECT_EQ(BeatMap::forTake(self, std::vector<Take>{self})->barOne, 2);

    // Stems naming each other end in a click, not a loop.
    auto a = takeWith("a.wav"), b = takeWith("b.wav");
    a.stemOf = b.id;
    b.stemOf = a.id;
    // Only b has a tempo, so the 60 / 90 s spacing below shows that a's search went on to b and
    // ended in b's click.
    b.bpm = MeterBPM(90);
    b.downbeatOffset = Seconds(0);
    auto map = BeatMap::forTake(a, std::vector<Take>{a, b});
    ASSERT_TRUE(map);
    EXPECT_NEAR((map->times[1] - map->times[0]).value(), 60.0 / 90, 1e-12);

    // The click includes the latency offset; without a tempo or downbeat there is none.
    auto plain = takeWith("c.wav");
    plain.bpm = MeterBPM(120);
    plain.downbeatOffset = Seconds(1.0);
    plain.latencyOffset = Seconds(0.2);
    // The downbeat is 1.0 + 0.2 = 1.2, and at 0.5 s a beat the grid begins at 0.2, which puts the
    // downbeat at index 2.
    EXPECT_NEAR(BeatMap::forTake(plain, {})->times[2].value(), 1.2, 1e-12);
    plain.downbeatOffset.reset();
    EXPECT_FALSE(BeatMap::forTake(plain, {}));
    plain.downbeatOffset = Seconds(1.0);
    plain.bpm = MeterBPM(0);
    EXPECT_FALSE(BeatMap::forTake(plain, {}));
}

TEST(BeatMap, PositionsBarsAndTempo) {
    auto map = grid(secondsFrom({1, 2, 3}));
    // Outside the grid the nearest gap is carried on: 0 lies one beat before the first, and 5 lies
    // two beats after index 2. timeAtBeat is the inverse.
    EXPECT_EQ(map.beatPosition(Seconds(0)), -1);
    EXPECT_EQ(map.beatPosition(Seconds(2.5)), 1.5);
    EXPECT_EQ(map.beatPosition(Seconds(5)), 4);
    EXPECT_EQ(map.timeAtBeat(2.5), Seconds(3.5));
    EXPECT_EQ(map.timeAtBeat(-1), Seconds(0));
    // A segment is the gap between a beat and the next. A time on a beat belongs to the gap it
    // opens, and times outside are held to the first or last gap, so index + 1 is a valid beat
    // too.
    EXPECT_EQ(BeatMap::segment(map.times, Seconds(2)), 1u);
    EXPECT_EQ(BeatMap::segment(map.times, Seconds(-7)), 0u);
    EXPECT_EQ(BeatMap::segment(map.times, Seconds(99)), 1u);
    EXPECT_EQ(BeatMap::segment(secondsFrom({0, 1}), Seconds(5)), 0u);
    EXPECT_EQ(map.averageBPM(), 60);

    std::vector<Seconds> ten;
    for (int i = 0; i < 10; ++i)
        ten.emplace_back(0.5 * i);
    // With bar one at index 5 and four beats to a bar, bars start at indexes 1, 5 and 9, which are
    // 0.5, 2.5 and 4.5 s. The bar before bar one is number 0.
    auto bars = grid(ten, 5).bars(4);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], (std::pair<std::int64_t, Seconds>{0, 0.5}));
    EXPECT_EQ(bars[1], (std::pair<std::int64_t, Seconds>{1, 2.5}));
    EXPECT_EQ(bars[2], (std::pair<std::int64_t, Seconds>{2, 4.5}));
    // Index 0 is five beats before bar one. The division must round down: -5 / 4 gives -2, plus 1
    // is -1, where rounding toward zero would give 0.
    EXPECT_EQ(grid(ten, 5).barNumber(0, 4), -1);
    EXPECT_EQ(grid(ten, 5).barNumber(4, 4), 0);
    EXPECT_EQ(grid(ten, 5).barNumber(7, 1), 3);
    // Zero beats to a bar counts as one, so ten beats make ten bars and nothing is divided by
    // zero.
    EXPECT_EQ(grid(ten, 5).bars(0).size(), 10u);
}

TEST(BeatMap, EditingBarOne) {
    auto map = grid(secondsFrom({0, 1, 2, 3}), 1);
    map.unknownFields["x"] = JSONValue(1);
    auto set = map.settingBarOne(9);
    EXPECT_EQ(set.barOne, 3);
    EXPECT_TRUE(set.movedByHand);
    EXPECT_EQ(set.unknownFields, map.unknownFields);
    EXPECT_EQ(map.movingBarOne(-5).barOne, 0);
    EXPECT_EQ(map.movingBarOne(1).barOne, 2);
    // Adding the largest step to index 1 would overflow, so the sum has to be limited without
    // being formed first.
    EXPECT_EQ(map.movingBarOne(std::numeric_limits<std::int64_t>::max()).barOne, 3);
    EXPECT_EQ(map.movingBarOne(std::numeric_limits<std::int64_t>::min()).barOne, 0);

    // Found again: a bar one placed by hand moves to the nearest new beat.
    auto old = grid(secondsFrom({0, 1, 2, 3}), 2).settingBarOne(2);
    auto found = grid(secondsFrom({0.4, 1.4, 2.4, 3.4}), 0);
    auto kept = found.keepingHandBarOne(old, true);
    EXPECT_EQ(kept.barOne, 2);  // 2.4 is nearest the old bar one at 2
    EXPECT_TRUE(kept.movedByHand);
    // The found grid stays as it is when the second argument is false, and also when the old bar
    // one was not placed by hand.
    EXPECT_EQ(found.keepingHandBarOne(old, false), found);
    EXPECT_EQ(found.keepingHandBarOne(grid(secondsFrom({0, 2})), true), found);
    auto tie = grid(secondsFrom({1.5, 2.5}), 1).keepingHandBarOne(old, true);
    EXPECT_EQ(tie.barOne, 0);  // equally near: the first

    // The new bar one lies two beats after the beat nearest the old bar one.
    auto before = grid(secondsFrom({0, 1, 2, 3, 4}), 1);
    auto after = grid(secondsFrom({0.1, 1.1, 2.1, 3.1, 4.1}), 3);
    // Bar one was at 1 s. The nearest new beat is 1.1 at index 1, the new bar one has index 3, and
    // 3 - 1 = 2.
    EXPECT_EQ(before.barOneShift(after), 2);
}

TEST(BeatMap, TrimmingKeepsOneBeatAfterTheEndAndOneAfterBarOne) {
    auto six = secondsFrom({0, 1, 2, 3, 4, 5});
    // The beat at 3 stays so that the end at 2.5 still lies between two beats. In the next check
    // bar one at index 3 is past the end, so the cut moves out to index 4 and five beats remain.
    EXPECT_EQ(grid(six, 0).trimmed(Seconds(2.5)).times, secondsFrom({0, 1, 2, 3}));
    EXPECT_EQ(grid(six, 3).trimmed(Seconds(2.5)).times.size(), 5u);
    EXPECT_EQ(grid(six, 0).trimmed(Seconds(10)).times, six);
    // A click map of an hour cut to a 30 s take ends one beat past the take.
    auto click =
        BeatMap::fromClick(MeterTempo(120), Seconds(0.6), Seconds(3600))->trimmed(Seconds(30));
    EXPECT_NEAR(click.times.back().value(), 30.1, 1e-9);
    EXPECT_LE(click.times.back().value(), 30 + 0.5);
}
