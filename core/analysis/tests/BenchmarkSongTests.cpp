#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/analysis/BeatScore.h"
#include "core/analysis/BenchmarkSong.h"
#include "core/analysis/NoteScore.h"
#include "core/model/UserError.h"

using namespace cadrillo;
using Part = BenchmarkSong::Part;

namespace {

std::map<Part, int> countByPart(const BenchmarkSong& song) {
    std::map<Part, int> out;
    for (const auto& e : song.events)
        ++out[e.part];
    return out;
}

BenchmarkSong song(std::string_view name) {
    for (auto& s : BenchmarkSong::all())
        if (s.name == name) return s;
    throw std::runtime_error("no such recipe");
}

std::vector<Seconds> times(std::initializer_list<double> values) {
    return {values.begin(), values.end()};
}

}  // namespace

// Counted by hand from the recipes: bars of drums times the pattern, steps of 1 beat in
// compound meters and 0.5 otherwise, guitar steps halved by sixteenths, the pickup
// bar's three notes, and the beats kept from the first note on.
TEST(BenchmarkSong, RecipesMakeTheCountedNotesBeatsAndBars) {
    struct Counts {
        const char* name;
        std::size_t beats;
        int kick, snare, hat, bass, left, right;
    };
    const std::vector<Counts> expected{
        {"steady-120", 192, 96, 96, 384, 384, 384, 0},
        {"drift-163-160", 192, 96, 96, 384, 384, 384, 0},
        {"intro-change", 192, 80, 80, 320, 384, 384, 0},
        {"pickup", 193, 96, 96, 384, 384, 387, 0},
        {"waltz-3-4", 144, 48, 96, 288, 288, 288, 0},
        {"six-eight", 288, 96, 48, 288, 288, 288, 0},
        {"shuffle", 192, 96, 96, 384, 384, 384, 0},
        {"doubled", 192, 96, 96, 384, 384, 384, 384},
        {"half-time-feel", 192, 48, 48, 384, 384, 384, 0},
        {"sixteenths-fast", 192, 96, 96, 384, 384, 768, 0},
    };
    const auto songs = BenchmarkSong::all();
    ASSERT_EQ(songs.size(), expected.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto& s = songs[i];
        const auto& c = expected[i];
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.beats.size(), c.beats) << c.name;
        EXPECT_EQ(s.downbeats.size(), 48u) << c.name;
        auto counts = countByPart(s);
        EXPECT_EQ(counts[Part::kick], c.kick) << c.name;
        EXPECT_EQ(counts[Part::snare], c.snare) << c.name;
        EXPECT_EQ(counts[Part::hat], c.hat) << c.name;
        EXPECT_EQ(counts[Part::bass], c.bass) << c.name;
        EXPECT_EQ(counts[Part::guitarLeft], c.left) << c.name;
        EXPECT_EQ(counts[Part::guitarRight], c.right) << c.name;
        for (std::size_t k = 1; k < s.beats.size(); ++k)
            ASSERT_GT(s.beats[k], s.beats[k - 1]);
        for (std::size_t k = 1; k < s.events.size(); ++k)
            ASSERT_LE(s.events[k - 1].start, s.events[k].start) << c.name;
        for (const auto& e : s.events)
            ASSERT_GE((e.end - e.start).value(), 0.05 - 1e-12);
    }
}

TEST(BenchmarkSong, SteadyTempoStartsAtSixTenthsOfASecond) {
    auto s = song("steady-120");
    EXPECT_EQ(s.beats.front(), Seconds(0.6));
    EXPECT_EQ(s.downbeats.front(), Seconds(0.6));
    EXPECT_NEAR((s.beats[1] - s.beats[0]).value(), 0.5, 1e-12);
    EXPECT_NEAR((s.downbeats[1] - s.downbeats[0]).value(), 2, 1e-12);
    for (const auto& e : s.events)
        ASSERT_LE(std::fabs((e.start - Seconds(0.6)).value() * 4 -
                            std::round((e.start - Seconds(0.6)).value() * 4)) /
                      4,
                  0.008 + 1e-12);
}

TEST(BenchmarkSong, PickupStartsOnItsFirstNoteAndBarOneComesAfter) {
    auto s = song("pickup");
    const double beat = 60.0 / 136;
    // The first pickup note falls at 1.3 s, 2.5 beats into the lead-in bar.
    const Seconds firstBeatTime = Seconds(1.3) - Seconds(2.5 * beat);
    EXPECT_NEAR(s.downbeats.front().value(), firstBeatTime.value() + 4 * beat, 1e-9);
    EXPECT_NEAR(s.beats.front().value(), firstBeatTime.value() + 3 * beat, 1e-9);
    auto left = s.notes({Part::guitarLeft});
    EXPECT_NEAR(left.front().start.value(), 1.3, 0.008);
    EXPECT_EQ(left.front().pitch, 52);
}

TEST(BenchmarkSong, MetersFeelsAndSwing) {
    auto sixEight = song("six-eight");
    const Seconds bar0 = sixEight.downbeats[0];
    const double eighth = 60.0 / 180;
    std::set<long> kicks, snares, hats;
    for (const auto& e : sixEight.events) {
        // Bar 0 only; the next bar's first notes may come up to 8 ms early.
        if (e.start >= sixEight.downbeats[1] - Seconds(0.1)) break;
        long position = std::lround((e.start - bar0).value() / eighth);
        EXPECT_NEAR((e.start - bar0).value(), position * eighth, 0.0081);
        if (e.part == Part::kick) kicks.insert(position);
        if (e.part == Part::snare) snares.insert(position);
        if (e.part == Part::hat) hats.insert(position);
    }
    EXPECT_EQ(kicks, (std::set<long>{0, 3}));
    EXPECT_EQ(snares, (std::set<long>{3}));
    EXPECT_EQ(hats.size(), 6u);

    auto waltz = song("waltz-3-4");
    std::multiset<long> waltzSnares;
    for (const auto& e : waltz.events)
        if (e.part == Part::snare && e.start < waltz.downbeats[1] - Seconds(0.1))
            waltzSnares.insert(std::lround((e.start - waltz.downbeats[0]).value() / (60.0 / 140)));
    EXPECT_EQ(waltzSnares, (std::multiset<long>{1, 2}));

    auto shuffle = song("shuffle");
    std::vector<double> hatFractions;
    for (const auto& e : shuffle.events)
        if (e.part == Part::hat && e.start < shuffle.downbeats[1] - Seconds(0.1))
            hatFractions.push_back((e.start - shuffle.downbeats[0]).value() / 0.6);
    ASSERT_EQ(hatFractions.size(), 8u);
    EXPECT_NEAR(hatFractions[1], 0.66, 0.014);
    EXPECT_NEAR(hatFractions[3], 1.66, 0.014);

    auto sixteenths = song("sixteenths-fast");
    auto guitar = sixteenths.notes({Part::guitarLeft});
    EXPECT_NEAR((guitar[1].start - guitar[0].start).value(), 60.0 / 160 / 4, 0.017);
}

TEST(BenchmarkSong, HardSongsChangeTempoGroupBeatsAndLeaveOutParts) {
    std::map<std::string, BenchmarkSong> songs;
    for (auto& s : BenchmarkSong::hard())
        songs.emplace(s.name, s);
    ASSERT_EQ(songs.size(), 20u);
    auto gaps = [](const BenchmarkSong& s) {
        return std::pair((s.beats[1] - s.beats[0]).value(),
                         (s.beats.back() - s.beats[s.beats.size() - 2]).value());
    };
    // 64 beats and the end of the last: the ramp reaches its end there.
    auto [first, last] = gaps(songs.at("accelerando-100-130"));
    EXPECT_NEAR(first, 0.6, 1e-9);
    EXPECT_NEAR(last, 60 / (100 + 30 * 62.0 / 64), 1e-9);
    std::tie(first, last) = gaps(songs.at("ritardando-120-90"));
    EXPECT_NEAR(first, 0.5, 1e-9);
    EXPECT_NEAR(last, 60 / (120 - 30 * 62.0 / 64), 1e-9);
    std::tie(first, last) = gaps(songs.at("sudden-96-132"));
    EXPECT_NEAR(first, 60.0 / 96, 1e-9);
    EXPECT_NEAR(last, 60.0 / 132, 1e-9);

    // 7/8 as 2 + 2 + 3: a kick on the first eighth, snares on the third and fifth, a note
    // on every eighth, louder on the group starts.
    const auto& seven = songs.at("seven-eight-2-2-3");
    const double eighth = 60.0 / 180;
    std::map<Part, std::set<long>> positions;
    std::map<long, std::int64_t> velocity;
    for (const auto& e : seven.events) {
        if (e.start >= seven.downbeats[1] - Seconds(0.1)) break;
        const long at = std::lround((e.start - seven.downbeats[0]).value() / eighth);
        positions[e.part].insert(at);
        if (e.part == Part::guitarLeft) velocity[at] = e.velocity;
    }
    EXPECT_EQ(positions[Part::kick], (std::set<long>{0}));
    EXPECT_EQ(positions[Part::snare], (std::set<long>{2, 4}));
    EXPECT_EQ(positions[Part::guitarLeft].size(), 7u);
    EXPECT_EQ(velocity, (std::map<long, std::int64_t>{
                            {0, 96}, {1, 88}, {2, 96}, {3, 88}, {4, 96}, {5, 88}, {6, 88}}));

    auto counts = countByPart(songs.at("solo-piano-100"));
    EXPECT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[Part::guitarLeft], 20 * 8);
    EXPECT_EQ(songs.at("solo-piano-100").guitarProgram, 0);
    counts = countByPart(songs.at("sparse-ballad-68"));
    EXPECT_EQ(counts, (std::map<Part, int>{{Part::bass, 20}, {Part::guitarLeft, 20 * 4}}));
    EXPECT_EQ(countByPart(songs.at("no-drums-126")).count(Part::kick), 0u);
    EXPECT_EQ(songs.at("six-eight-66").songBPM, MeterBPM(198));
    EXPECT_EQ(songs.at("six-eight-66").beats.size(), 20u * 6);
}

// Swing over a walking bass: a bass note on each beat walking root, fifth, octave and a
// half step into the next bar's root; the ride on the beats and on the swung note after two
// and four, the hi-hat's pedal on two and four, the kick on one and three.
TEST(BenchmarkSong, SplitSongsWalkTheBassUnderTheRide) {
    std::map<std::string, BenchmarkSong> songs;
    for (auto& s : BenchmarkSong::split())
        songs.emplace(s.name, s);
    ASSERT_EQ(songs.size(), 19u);
    const auto& swing = songs.at("walking-swing-140");
    const double beat = 60.0 / 140;
    // Times in thirds of a beat from the bar's start.
    std::map<std::int64_t, std::vector<long>> cymbals;
    std::vector<std::int64_t> bass;
    std::vector<long> kicks;
    for (const auto& e : swing.events) {
        if (e.start >= swing.downbeats[1] - Seconds(0.1)) break;
        const long at = std::lround((e.start - swing.downbeats[0]).value() / beat * 3);
        if (e.part == Part::hat) cymbals[e.pitch].push_back(at);
        if (e.part == Part::bass) bass.push_back(e.pitch);
        if (e.part == Part::kick) kicks.push_back(at);
    }
    EXPECT_EQ(cymbals[51], (std::vector<long>{0, 3, 5, 6, 9, 11}));
    EXPECT_EQ(cymbals[44], (std::vector<long>{3, 9}));
    EXPECT_EQ(kicks, (std::vector<long>{0, 6}));
    EXPECT_EQ(bass, (std::vector<std::int64_t>{28, 35, 40, 35}));  // E, B, E, B into C
    EXPECT_EQ(countByPart(swing)[Part::snare], 0);
    EXPECT_EQ(countByPart(songs.at("no-drums-piano-64")).count(Part::kick), 0u);
    EXPECT_EQ(countByPart(songs.at("solo-nylon-76")).size(), 1u);
    EXPECT_EQ(songs.at("half-time-140").otherTappedLevels, std::vector<double>{0.5});
}

using Bar = std::map<std::pair<Part, std::int64_t>, std::vector<long>>;

// The events of one bar of a song by part and pitch, at their position in the bar in
// `steps` of a beat.
Bar barOf(const BenchmarkSong& song, std::size_t bar, double steps) {
    const double beat = (song.downbeats[1] - song.downbeats[0]).value() / 4;
    Bar out;
    for (const auto& e : song.events) {
        const double x = (e.start - song.downbeats[bar]).value() / beat;
        if (x < -0.1 || x >= 3.9) continue;
        out[{e.part, e.pitch}].push_back(std::lround(x * steps));
    }
    return out;
}

std::vector<long> at(const Bar& bar, Part part, std::int64_t pitch) {
    const auto found = bar.find({part, pitch});
    return found == bar.end() ? std::vector<long>{} : found->second;
}

// A funk groove in sixteenths, two bars long: the hi-hat on every sixteenth (open on the and
// of four of the second bar), the kick on one and off the beat, the snare on two and four with
// ghost notes, a syncopated bass, the guitar scratching sixteenths with chords off the beat.
// Jazz comping over a walk of root, third, fifth and a half step. A piano's block chords and
// a band without drums.
TEST(BenchmarkSong, FunkJazzPianoAndABandWithoutDrums) {
    std::map<std::string, BenchmarkSong> songs;
    for (auto& s : BenchmarkSong::split())
        songs.emplace(s.name, s);
    const auto& funk = songs.at("funk-88");
    auto bar = barOf(funk, 0, 4);
    EXPECT_EQ(at(bar, Part::hat, 42).size(), 16u);
    EXPECT_EQ(at(bar, Part::kick, 36), (std::vector<long>{0, 7, 10}));
    EXPECT_EQ(at(bar, Part::snare, 38), (std::vector<long>{3, 4, 9, 12, 15}));
    EXPECT_EQ(at(bar, Part::bass, 28), (std::vector<long>{0, 3, 14}));
    EXPECT_EQ(at(bar, Part::guitarLeft, 55), (std::vector<long>{2, 6, 9, 14}));  // the stabs
    EXPECT_EQ(at(bar, Part::guitarLeft, 64).size(), 16u);
    bar = barOf(funk, 1, 4);
    EXPECT_EQ(at(bar, Part::hat, 46), (std::vector<long>{14}));
    EXPECT_EQ(at(bar, Part::kick, 36), (std::vector<long>{0, 2, 10, 13}));
    EXPECT_EQ(at(bar, Part::snare, 38), (std::vector<long>{4, 7, 9, 11, 12, 15}));

    // In thirds of a beat; the second bar pushes the third bar's G major on the and of four.
    const auto& jazz = songs.at("jazz-swing-108");
    bar = barOf(jazz, 0, 3);
    EXPECT_EQ(at(bar, Part::kick, 36), (std::vector<long>{0, 3, 6, 9}));
    EXPECT_EQ(at(bar, Part::hat, 51), (std::vector<long>{0, 3, 5, 6, 9, 11}));
    EXPECT_EQ(at(bar, Part::guitarLeft, 59), (std::vector<long>{0, 5}));
    std::vector<std::int64_t> walk;
    for (const auto& e : jazz.events)
        if (e.part == Part::bass && e.start < jazz.downbeats[2] - Seconds(0.1))
            walk.push_back(e.pitch);
    // E, G, B, a half step below C; C, E, G, a half step above G.
    EXPECT_EQ(walk, (std::vector<std::int64_t>{28, 31, 35, 35, 36, 40, 43, 32}));
    bar = barOf(jazz, 1, 3);
    EXPECT_EQ(at(bar, Part::guitarLeft, 60), (std::vector<long>{5}));
    EXPECT_EQ(at(bar, Part::guitarLeft, 50), (std::vector<long>{11}));
    EXPECT_EQ(songs.at("jazz-swing-124").guitarProgram, 0);

    const auto& piano = songs.at("piano-chords-118");
    EXPECT_EQ(countByPart(piano), (std::map<Part, int>{{Part::guitarLeft, 20 * 16}}));
    bar = barOf(piano, 0, 1);
    EXPECT_EQ(at(bar, Part::guitarLeft, 55), (std::vector<long>{0, 1, 2, 3}));
    EXPECT_EQ(at(bar, Part::guitarLeft, 40), (std::vector<long>{0, 2}));

    const auto& band = songs.at("strummed-band-112");
    EXPECT_EQ(countByPart(band),
              (std::map<Part, int>{
                  {Part::bass, 20 * 2}, {Part::guitarLeft, 20 * 24}, {Part::guitarRight, 20 * 8}}));
    bar = barOf(band, 0, 2);
    EXPECT_EQ(at(bar, Part::guitarLeft, 52), (std::vector<long>{0, 2, 3, 5, 6, 7}));
    EXPECT_EQ(at(bar, Part::bass, 35), (std::vector<long>{4}));

    const auto& accelerando = songs.at("accelerando-70-104");
    EXPECT_NEAR((accelerando.beats[1] - accelerando.beats[0]).value(), 60.0 / 70, 1e-9);
    EXPECT_EQ(accelerando.downbeats.size(), 24u);
    EXPECT_EQ(songs.at("rock-210").songBPM, MeterBPM(210));
}

TEST(BenchmarkSong, SameRecipeSameSongAndNamesSeedTheJitter) {
    auto recipes = BenchmarkSong::recipes();
    BenchmarkSong a(recipes[0]), b(recipes[0]);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.beats, b.beats);
    auto renamed = recipes[0];
    renamed.name = "steady-120b";
    BenchmarkSong c(renamed);
    EXPECT_EQ(a.events.size(), c.events.size());
    EXPECT_NE(a.events[0].start, c.events[0].start);
}

// Each groove of the broadened set is heard in three written patterns: the rhythm of its notes
// (part, pitch and place in the bar, to a twelfth of a beat) differs between its renders b and c
// and its two other patterns on the same sounds, and where the groove has drums the other patterns
// play its kick and snare otherwise, not only with notes added, while the beats and bars they are
// written on stay those of the groove.
TEST(BenchmarkSong, EveryGroovePlaysThreeWrittenPatterns) {
    using Rhythm = std::set<std::tuple<Part, std::int64_t, std::int64_t>>;
    const auto rhythm = [](const BenchmarkSong& song) {
        Rhythm out;
        const double beat = (song.beats[1] - song.beats[0]).value();
        const auto perBar = song.timeSignature.beats;
        for (const auto& e : song.events) {
            const auto twelfths = std::llround(12 * (e.start - song.downbeats[0]).value() / beat);
            out.emplace(e.part, e.pitch, twelfths % (12 * 4 * perBar));
        }
        return out;
    };
    std::set<std::string> grooves;
    std::map<std::int64_t, int> patterns;
    for (const auto& r : BenchmarkSong::grooveRenders()) {
        ++patterns[r.pattern];
        if (r.pattern == 0 || !grooves.insert(r.groove + std::to_string(r.pattern)).second)
            continue;
        const BenchmarkSong other(r.recipe);
        const BenchmarkSong own(BenchmarkSong::grooveRecipe(r.groove, r.bpm, r.render));
        EXPECT_EQ(r.render, r.pattern) << r.recipe.name;
        EXPECT_NE(rhythm(other), rhythm(own)) << r.recipe.name << " plays its groove's pattern";
        const auto kickAndSnare = [&](const BenchmarkSong& song) {
            auto out = rhythm(song);
            std::erase_if(out, [](const auto& hit) {
                return std::get<0>(hit) != Part::kick && std::get<0>(hit) != Part::snare;
            });
            return out;
        };
        const auto ownDrums = kickAndSnare(own), otherDrums = kickAndSnare(other);
        const bool keeps =
            std::includes(otherDrums.begin(), otherDrums.end(), ownDrums.begin(), ownDrums.end());
        EXPECT_FALSE(!ownDrums.empty() && keeps)
            << r.recipe.name << " keeps its groove's kick and snare";
        EXPECT_EQ(other.beats, own.beats) << r.recipe.name;
        EXPECT_EQ(other.downbeats, own.downbeats) << r.recipe.name;
        if (r.pattern == 2) {
            const BenchmarkSong first(BenchmarkSong::grooveRecipe(r.groove, r.bpm, 1, 1));
            EXPECT_NE(rhythm(other), rhythm(first)) << r.recipe.name << " plays pattern 1's";
        }
    }
    EXPECT_EQ(grooves.size(), 38u);
    // Four renders of the groove's own pattern for one of each other.
    EXPECT_EQ(patterns[0], 4 * patterns[1]);
    EXPECT_EQ(patterns[1], patterns[2]);
    EXPECT_THROW(BenchmarkSong::grooveRecipe("rock", 120, 0, 3), std::out_of_range);
}

TEST(BenchmarkSong, PartsReadAndWriteTheirNames) {
    EXPECT_EQ(enumName(Part::guitarRight), "guitarRight");
    EXPECT_EQ(enumFromName<Part>("hat"), Part::hat);
    EXPECT_EQ(enumFromName<Part>("Hat"), std::nullopt);
    EXPECT_TRUE(BenchmarkSong::isDrum(Part::hat));
    EXPECT_FALSE(BenchmarkSong::isDrum(Part::bass));
    TimedPitch p{Seconds(1.5), Seconds(2.0), 60};
    EXPECT_EQ(TimedPitch::fromJSON(p.toJSON()), p);
    EXPECT_THROW(TimedPitch::fromJSON(JSONValue::parse(R"({"start":1,"end":2})")), DecodingError);
}

TEST(NoteScore, MatchesOnsetsOfEqualPitchNearestFirst) {
    std::vector<TimedPitch> truth{{Seconds(1.0), Seconds(1.5), 60},
                                  {Seconds(2.0), Seconds(2.5), 62},
                                  {Seconds(3.0), Seconds(3.5), 64}};
    EXPECT_EQ(NoteScore::score({}, truth, Seconds(0.05)), (NoteScore::Score{0, 0, 0}));
    EXPECT_EQ(NoteScore::score(truth, truth, Seconds(0.05)), (NoteScore::Score{1, 1, 1}));
    // Right onset, other pitch: no match.
    std::vector<TimedPitch> wrongPitch{{Seconds(1.0), Seconds(1.5), 61}};
    EXPECT_TRUE(NoteScore::matches(wrongPitch, truth, Seconds(0.05)).empty());
    // Two found notes near one true note: the nearer one matches.
    std::vector<TimedPitch> two{{Seconds(1.04), Seconds(1.5), 60},
                                {Seconds(1.01), Seconds(1.5), 60}};
    auto pairs = NoteScore::matches(two, truth, Seconds(0.05));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], (std::pair<std::size_t, std::size_t>{1, 0}));
    auto s = NoteScore::score(two, truth, Seconds(0.05));
    EXPECT_DOUBLE_EQ(s.precision, 0.5);
    EXPECT_DOUBLE_EQ(s.recall, 1.0 / 3);
    // Within the tolerance, the boundary included.
    EXPECT_EQ(NoteScore::matches(std::vector<TimedPitch>{{Seconds(1.05), Seconds(1.1), 60}}, truth,
                                 Seconds(0.05))
                  .size(),
              1u);
    EXPECT_DOUBLE_EQ(
        NoteScore::onsetAccuracy(std::vector<TimedPitch>{{Seconds(1.04), Seconds(1.1), 60},
                                                         {Seconds(2.005), Seconds(2.1), 62}},
                                 truth, Seconds(0.01)),
        0.5);
    EXPECT_EQ(NoteScore::onsetAccuracy({}, truth, Seconds(0.01)), 0);
}

TEST(BeatScore, FMeasureAndAgreement) {
    auto truth = times({1, 2, 3, 4});
    EXPECT_EQ(BeatScore::score(truth, truth, Seconds(0.07)), 1);
    EXPECT_DOUBLE_EQ(BeatScore::score(times({1.05, 2.5, 3}), truth, Seconds(0.07)),
                     2 * (2.0 / 3) * 0.5 / (2.0 / 3 + 0.5));
    EXPECT_FALSE(BeatScore::agrees({}, truth, Seconds(0.07)));
    // Times outside the reference widened by the tolerance are ignored.
    EXPECT_TRUE(BeatScore::agrees(truth, times({0.5, 1.01, 2.02, 3.0, 4.06, 9}), Seconds(0.07)));
    EXPECT_FALSE(BeatScore::agrees(truth, times({0.5, 9}), Seconds(0.07)));
    EXPECT_TRUE(BeatScore::agrees(truth, times({1, 2, 3, 4, 2.5}), Seconds(0.07)));     // 4 of 5
    EXPECT_FALSE(BeatScore::agrees(truth, times({1, 2, 3, 2.5, 3.5}), Seconds(0.07)));  // 3 of 5
    // Every time counts, outside the reference too.
    EXPECT_EQ(BeatScore::unmatched(truth, times({0.5, 1.01, 2.5, 3.93, 4.06, 9}), Seconds(0.07)),
              3u);
    EXPECT_EQ(BeatScore::unmatched(truth, truth, Seconds(0.07)), 0u);
    EXPECT_EQ(BeatScore::unmatched({}, truth, Seconds(0.07)), 4u);
}
