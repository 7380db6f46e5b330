/*
 * Checks how a DrumMachine places its patterns on a timeline of bars. A region stores a pattern
 * name and a start bar, and its end follows from the bars of that pattern, so resizing a region
 * edits the pattern while moving it edits the start. Regions stay ordered by start and do not
 * overlap after an edit, which means an index can refer to another region once one has moved. Most
 * tests build a timeline, apply one edit and compare the resulting spans. The last one follows the
 * regions through to the rendered notes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/drums/DrumMachine.h"
#include "core/drums/DrummerPlan.h"
#include "core/drums/DrummerPreset.h"
#include "core/drums/tests/DrumTestPrinting.h"

namespace cadrillo {
namespace {

using Regions = std::vector<DrumRegion>;
constexpr TimeSignature fourFour{4, 4};

DrumPattern drummerPattern(std::string name, std::int64_t bars, std::uint32_t seed = 1) {
    DrumPattern p;
    p.name = std::move(name);
    p.bars = bars;
    p.drummer = DrummerSettings(DrummerStyle::rock, seed);
    return p;
}

// Drummer patterns named after the regions, each of the given bars.
DrumMachine timeline(std::vector<std::pair<std::int64_t, std::int64_t>> startsAndBars) {
    DrumMachine m({}, {}, 0, 4, {});
    for (auto [start, bars] : startsAndBars) {
        // The next free name depends on the patterns already pushed, so it is drawn inside the
        // loop and gives A, B, C in the order listed. Regions are pushed directly, without any
        // check for overlap.
        const std::string name = m.nextPatternName();
        m.patterns.push_back(drummerPattern(name, bars));
        m.regions.push_back({name, start});
    }
    return m;
}

// Lists each region as its start and its end, where the end is the first bar after it. Both a
// moved region and a changed bar count show up here.
std::vector<std::pair<std::int64_t, std::int64_t>> spans(const DrumMachine& m) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& r : m.regions)
        out.emplace_back(r.start, m.regionEnd(r.pattern, r.start));
    return out;
}

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(DrumRegions, Lookups) {
    DrumMachine m = timeline({{0, 4}, {6, 2}});
    // A region whose pattern does not exist still takes one bar, so this one ends at 11 and sets
    // the length of the whole timeline.
    m.regions.push_back({"Missing", 10});
    EXPECT_TRUE(m.hasRegions());
    EXPECT_EQ(m.regionIndex("B"), 1);
    EXPECT_EQ(m.regionIndex("Z"), std::nullopt);
    EXPECT_EQ(m.indexOfRegion("B", 6), 1);
    EXPECT_EQ(m.indexOfRegion("B", 7), std::nullopt);
    EXPECT_EQ(m.regionEnd("Missing", 10), 11);
    // The end is held at the 64-bit limit, since adding four bars to it would overflow.
    EXPECT_EQ(m.regionEnd("A", std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
    // Room runs from the end of the region before to the start of the one after. It begins at bar
    // 0 for the first region and is open-ended for the last.
    EXPECT_EQ(m.regionRoom(0), (DrumMachine::RegionRoom{0, 6}));
    EXPECT_EQ(m.regionRoom(1), (DrumMachine::RegionRoom{4, 10}));
    EXPECT_EQ(m.regionRoom(2), (DrumMachine::RegionRoom{8, std::nullopt}));
    EXPECT_EQ(m.regionRoom(3), std::nullopt);
    EXPECT_EQ(m.validRegionIndexes({-1, 0, 2, 3}), (std::set<std::int64_t>{0, 2}));
    EXPECT_EQ(m.bars(), 11);
}

TEST(DrumRegions, Adding) {
    DrumMachine empty({}, {}, 0, 4, {});
    // On an empty timeline the new region starts at bar 0 and its pattern takes the bars and the
    // seed passed in.
    EXPECT_EQ(empty.addRegion(std::nullopt, 8, 42), 0);
    ASSERT_EQ(empty.regions, (Regions{{"A", 0}}));
    DrummerSettings expected(DrummerStyle::rock, 42);
    expected.time = DrummerTime::auto_;
    expected.snare = SnareSound::auto_;
    EXPECT_EQ(empty.patterns[0].drummer, expected);
    EXPECT_EQ(empty.patterns[0].bars, 8);

    DrumMachine gap = timeline({{0, 4}, {7, 2}});
    // The gap after region 0 spans bars 4 to 7, so the eight bars asked for are cut to three.
    EXPECT_EQ(gap.addRegion(0, 8, 9), 1);
    EXPECT_EQ(spans(gap), (Spans{{0, 4}, {4, 7}, {7, 9}}));
    EXPECT_EQ(gap.pattern(gap.regions[1].pattern)->drummer->seed, 9u);

    DrumMachine full = timeline({{0, 4}, {4, 2}});
    // With no gap after region 0, the new region goes behind the last one, at bar 6, with all its
    // eight bars.
    EXPECT_EQ(full.addRegion(0, 8, 9), 2);
    EXPECT_EQ(spans(full), (Spans{{0, 4}, {4, 6}, {6, 14}}));
    // An index that names no region also leads to the end, and zero bars are raised to one.
    EXPECT_EQ(full.addRegion(-5, 0, 9), 3);
    EXPECT_EQ(spans(full).back(), (std::pair<std::int64_t, std::int64_t>{14, 15}));
}

TEST(DrumRegions, ResizingAndMoving) {
    DrumMachine m = timeline({{0, 4}, {4, 8}});
    // A length is held to 999 bars, hence the end at 4 + 999 = 1003.
    m.setRegion(1, 4, 2000);
    EXPECT_EQ(spans(m), (Spans{{0, 4}, {4, 1003}}));
    // Start 1 lies inside the region before, so the start is held at 4 and the length counts from
    // there.
    m.setRegion(1, 1, 3);
    EXPECT_EQ(spans(m), (Spans{{0, 4}, {4, 7}}));
    // The next region starts at bar 4, which limits this one to four bars.
    m.setRegion(0, 0, 10);
    EXPECT_EQ(spans(m), (Spans{{0, 4}, {4, 7}}));

    DrumMachine r = timeline({{0, 2}, {4, 4}});
    // The end at bar 8 stays fixed while the start moves. Start 20 stops at 7 to leave one bar,
    // and start 0 stops at 2, where the region before ends.
    r.resizeRegionStart(1, 20);
    EXPECT_EQ(spans(r), (Spans{{0, 2}, {7, 8}}));
    r.resizeRegionStart(1, 0);
    EXPECT_EQ(spans(r), (Spans{{0, 2}, {2, 8}}));

    DrumMachine mv = timeline({{0, 4}, {10, 4}});
    const DrumMachine before = mv;
    // Unlike resizing, a move is refused instead of adjusted: four bars from 7 would run into the
    // region at 10.
    EXPECT_FALSE(mv.moveRegion(0, 7));
    EXPECT_FALSE(mv.moveRegion(0, -1));
    EXPECT_FALSE(mv.moveRegion(5, 0));
    EXPECT_EQ(mv, before);
    EXPECT_TRUE(mv.moveRegion(0, 6));
    EXPECT_EQ(spans(mv), (Spans{{6, 10}, {10, 14}}));
    // Passing the other region reorders the list, so from here A is index 1 and B is index 0.
    EXPECT_TRUE(mv.moveRegion(0, 20));
    EXPECT_EQ(mv.regions, (Regions{{"B", 10}, {"A", 20}}));
    // Far out, the end is held at the 64-bit limit instead of wrapping.
    EXPECT_TRUE(mv.moveRegion(1, std::numeric_limits<std::int64_t>::max() - 1));
    EXPECT_FALSE(mv.moveRegion(0, std::numeric_limits<std::int64_t>::max() - 2));
}

TEST(DrumRegions, SplittingDuplicatingDeleting) {
    DrumMachine s = timeline({{2, 8}});
    const DrumMachine before = s;
    // A split at the region's own start or end would leave an empty part, so neither changes
    // anything.
    s.splitRegion(0, 2, 5);
    s.splitRegion(0, 10, 5);
    EXPECT_EQ(s, before);
    // The first part shrinks to three bars, and the second gets a pattern of its own with the new
    // seed.
    s.splitRegion(0, 5, 77);
    EXPECT_EQ(spans(s), (Spans{{2, 5}, {5, 10}}));
    EXPECT_EQ(s.pattern(s.regions[1].pattern)->drummer->seed, 77u);

    DrumMachine d = timeline({{0, 4}, {6, 2}});
    // Four bars do not fit between 4 and 6, and the copy lands behind the last region, at bar 8.
    EXPECT_EQ(d.duplicateRegion(0, 3), 2);
    EXPECT_EQ(spans(d), (Spans{{0, 4}, {6, 8}, {8, 12}}));
    EXPECT_EQ(d.duplicateRegion(1, 3), 3);
    EXPECT_EQ(spans(d), (Spans{{0, 4}, {6, 8}, {8, 12}, {12, 14}}));
    EXPECT_EQ(d.duplicateRegion(9, 3), std::nullopt);

    // Both regions play A, so deleting one must keep the pattern for the other. The last region
    // cannot be deleted.
    DrumMachine del = timeline({{0, 4}});
    del.regions.push_back({"A", 4});
    del.deleteRegion(0);
    EXPECT_EQ(del.regions, (Regions{{"A", 4}}));
    EXPECT_EQ(del.patterns.size(), 1u);
    del.deleteRegion(0);
    EXPECT_EQ(del.regions.size(), 1u);
    // No other region plays A here, so its pattern goes along with the region.
    DrumMachine gone = timeline({{0, 4}, {4, 4}});
    gone.deleteRegion(0);
    EXPECT_EQ(gone.patterns.size(), 1u);
    EXPECT_EQ(gone.patterns[0].name, "B");
}

TEST(DrumRegions, ChangingTheSettingsOfChosenRegions) {
    DrumMachine m = timeline({{0, 4}, {4, 4}});
    m.regions.push_back({"A", 8});
    m.patterns.emplace_back("C", 1, std::map<DrumVoice, std::vector<DrumStep>>{});
    m.regions.push_back({"C", 12});
    m.pattern("A")->drummer->generator = 1;
    m.pattern("A")->drummer->tempo = MeterBPM(120);

    std::uint32_t next = 100;
    int drawn = 0;
    // Regions 0 and 2 share A, region 3 has no drummer and 7 does not exist. A seed is drawn per
    // drummer region and not per pattern, so A is seeded twice and keeps the second, 101.
    // Regenerating also lifts the generator to 3 and clears the tempo.
    m.regenerateRegions({0, 2, 3, 7}, [&] {
        ++drawn;
        return next++;
    });
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(m.pattern("A")->drummer->seed, 101u);
    EXPECT_EQ(m.pattern("A")->drummer->generator, 3);
    EXPECT_EQ(m.pattern("A")->drummer->tempo, std::nullopt);

    // Settings are brought back into range after the callback, so 500 ends as 100.
    m.editRegions({1}, [](DrummerSettings& s) { s.complexity = 500; });
    EXPECT_EQ(m.pattern("B")->drummer->complexity, 100);

    const auto& preset = DrummerPresets::presets(DrummerStyle::jazz).front();
    m.applyPresetToRegions({1}, preset);
    EXPECT_EQ(m.pattern("B")->drummer->style, DrummerStyle::jazz);
    EXPECT_EQ(m.pattern("A")->drummer->style, DrummerStyle::rock);
}

TEST(DrumRegions, PlacingTokensOfTheRegionsLine) {
    DrumMachine m = timeline({{0, 8}, {0, 8}});
    m.regions.clear();
    m.patterns.emplace_back("C", 1, std::map<DrumVoice, std::vector<DrumStep>>{});
    // Bars in the text count from 1, so A@1 starts at 0 and A@0 is handed back. B@1 is handed back
    // because A already covers that bar. A doubled @ still reads as bar 17, but a second number
    // after another @ does not.
    const auto unused =
        m.placeRegions({"A@1", "B@1", "C@x", "A@9", "C@2", "A@0", "A@@17", "A@3@4"});
    EXPECT_EQ(unused, (std::vector<std::string>{"B@1", "C@x", "C@2", "A@0", "A@3@4"}));
    ASSERT_EQ(m.regions.size(), 3u);
    EXPECT_EQ(m.regions[0], (DrumRegion{"A", 0}));
    EXPECT_EQ(m.regions[1].start, 8);
    EXPECT_EQ(m.regions[2].start, 16);
    // A second use of A gets its own pattern with equal settings, so the two can later be edited
    // apart.
    EXPECT_NE(m.regions[1].pattern, "A");
    EXPECT_EQ(m.pattern(m.regions[1].pattern)->drummer, m.pattern("A")->drummer);

    // Bars are held to the timeline: no wrap, no bar count past 999.
    DrumMachine far = timeline({{0, 8}});
    far.regions.clear();
    EXPECT_TRUE(far.placeRegions({"A@9223372036854775807"}).empty());
    // The start is held at 998, which is bar 999 counted from 1, and the eight bars then reach
    // 1006.
    EXPECT_EQ(far.regions, (Regions{{"A", 998}}));
    EXPECT_EQ(far.bars(), 1006);
    EXPECT_EQ(far.placeRegions({"A@+1000", "A@-9223372036854775808"}),
              std::vector<std::string>{"A@-9223372036854775808"});
    EXPECT_EQ(far.regions, (Regions{{"A", 998}}));
}

TEST(DrumRegions, RegionsFromAChain) {
    DrumMachine m({drummerPattern("A", 4), drummerPattern("B", 2)}, {"A", "B", "A"}, 0, 4, {});
    // The second A in the chain becomes a separate pattern, C, and the chain is emptied because
    // the regions replace it.
    m.regionsFromChain();
    EXPECT_TRUE(m.chain.empty());
    EXPECT_EQ(spans(m), (Spans{{0, 4}, {4, 6}, {6, 10}}));
    EXPECT_EQ(m.regions[2].pattern, "C");

    // B has step rows and no drummer, so the chain is left alone as a whole.
    DrumMachine steps({drummerPattern("A", 4), DrumPattern("B", 1, {})}, {"A", "B"}, 0, 4, {});
    const DrumMachine before = steps;
    steps.regionsFromChain();
    EXPECT_EQ(steps, before);
}

TEST(DrumRegions, ContextAfterAFillIsMeasuredInTheSongsMeter) {
    DrumMachine m = timeline({{0, 2}, {2, 2}, {5, 2}});
    DrummerSettings& first = *m.pattern("A")->drummer;
    // With no fill amount, the fill placed below decides the result.
    first.fillAmount = 0;
    // Two bars of 3/4 end at 6 quarters; in 4/4 they would end at 8.
    first.placedFills = {FillSpan{QuarterNotes(5), QuarterNotes(6)}};
    EXPECT_TRUE(m.regionContext(1, {3, 4}).previousEndedWithFill);
    EXPECT_FALSE(m.regionContext(1, fourFour).previousEndedWithFill);
    EXPECT_EQ(m.regionContext(1, {3, 4}).regionIndex, 1);
    EXPECT_FALSE(m.regionContext(0, {3, 4}).previousEndedWithFill);
    // After a gap there is no fill to follow.
    EXPECT_FALSE(m.regionContext(2, {3, 4}).previousEndedWithFill);

    // Rendering hands each region the context measured in the song's meter.
    std::vector<PartNote> want;
    // Only B directly follows a region that ends in a fill; A has none before it and C comes after
    // a gap. The number is the region's index.
    const std::pair<std::string, DrummerContext> played[] = {
        {"A", {false, 0}}, {"B", {true, 1}}, {"C", {false, 2}}};
    for (const auto& [name, context] : played) {
        const auto index = *m.regionIndex(name);
        // Hit positions count from the region's own start, so the start bar is turned into
        // quarters, three to a bar: C at bar 5 begins at 15.
        const double at =
            3.0 * static_cast<double>(m.regions[static_cast<std::size_t>(index)].start);
        for (const auto& hit : Drummer::hits(*m.pattern(name)->drummer, 2, 3, 4, context))
            want.emplace_back(midiNote(hit.voice), QuarterNotes(at + hit.position.value()),
                              QuarterNotes(0.125), hit.velocity);
    }
    // Hits were gathered region by region and have to be put in the order of the rendered notes,
    // by start and then pitch.
    std::stable_sort(want.begin(), want.end(), [](const PartNote& a, const PartNote& b) {
        return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
    });
    EXPECT_EQ(m.notes({3, 4}), want);
    const auto& b = *m.pattern("B")->drummer;
    // Shows that the fill flag alone changes B's hits. Without this, the comparison above could
    // pass even if rendering ignored the context.
    EXPECT_NE(Drummer::hits(b, 2, 3, 4, {true, 1}), Drummer::hits(b, 2, 3, 4, {false, 1}));
}

}  // namespace
}  // namespace cadrillo
