#include <gtest/gtest.h>

#include <vector>

#include "core/analysis/NoteFinderPlacement.h"
#include "core/analysis/NoteFinderResult.h"
#include "core/analysis/NoteFinderWindows.h"

using namespace cadrillo;
namespace W = NoteFinderWindows;

namespace {

// A note from `start` seconds (exactly, through the offset) to the frame at `end`.
FoundNote noteAt(double start, double end, std::int64_t pitch = 60, float amplitude = 0.5f) {
    FoundNote n;
    n.startFrame = W::frame(Seconds(start));
    n.startOffset = Seconds(start) - W::time(n.startFrame);
    n.endFrame = W::frame(Seconds(end));
    n.pitch = pitch;
    n.amplitude = amplitude;
    return n;
}

NoteFinderPlacement steady(double bpm, TimeSignature meter = TimeSignature::fourFour,
                           std::optional<Seconds> downbeat = std::nullopt) {
    return {MeterTempo(bpm), downbeat, meter, std::nullopt};
}

// Beats every half second from 0 (120 BPM); bar one on beat 2 (1.0 s).
BeatMap halfSecondBeats() {
    return *BeatMap::make(
        [] {
            std::vector<Seconds> t;
            for (int i = 0; i < 40; ++i)
                t.emplace_back(0.5 * i);
            return t;
        }(),
        2);
}

}  // namespace

TEST(NoteFinderPlacement, MadeFromTheTakeTheBeatMapAndTheSong) {
    Take take;
    const TimeSignature waltz{3, 4};
    // With a beat map: the song's tempo, else the map's rounded; the take's meter first.
    auto p =
        NoteFinderPlacement::make(take, halfSecondBeats(), MeterTempo(90.0), std::nullopt, waltz);
    EXPECT_EQ(p.bpm, MeterTempo(120));
    EXPECT_EQ(p.timeSignature, waltz);
    EXPECT_FALSE(p.hasDownbeat());
    EXPECT_TRUE(p.beats);
    EXPECT_EQ(
        NoteFinderPlacement::make(take, halfSecondBeats(), MeterTempo(90.0), MeterBPM(100), waltz)
            .bpm,
        MeterTempo(100));
    // Without one and without a take tempo: the hint, the song's tempo, or 120.
    EXPECT_EQ(NoteFinderPlacement::make(take, MeterTempo(90.0), MeterBPM(100), waltz).bpm,
              MeterTempo(90));
    EXPECT_EQ(NoteFinderPlacement::make(take, MeterTempo(0.0), MeterBPM(100), waltz).bpm,
              MeterTempo(100));
    EXPECT_EQ(NoteFinderPlacement::make(take, std::nullopt, std::nullopt, waltz).bpm,
              MeterTempo(120));
    // With a take tempo: its downbeat plus its latency offset.
    take.bpm = MeterBPM(96);
    take.downbeatOffset = Seconds(1.5);
    take.latencyOffset = Seconds(0.25);
    take.timeSignature = TimeSignature{6, 8};
    p = NoteFinderPlacement::make(take, MeterTempo(90.0), MeterBPM(100), waltz);
    EXPECT_EQ(
        p, (NoteFinderPlacement{MeterTempo(96), Seconds(1.75), TimeSignature{6, 8}, std::nullopt}));
    EXPECT_EQ(p.quartersPerBeat(), 0.5);
    EXPECT_EQ(p.quartersPerBar(), 3.0);
    EXPECT_EQ(p.quartersPerSecond(), 0.8);
    EXPECT_NE(std::hash<NoteFinderPlacement>{}(p), std::hash<NoteFinderPlacement>{}(steady(96)));
}

TEST(NoteFinderPlacement, SteadyTempoPositionsAndVelocities) {
    auto r = steady(120).place({noteAt(1.0, 1.5, 60, 0.5f)}, NoteSource::whole());
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(r.notes[0].start.value(), 2.0);
    EXPECT_EQ(r.notes[0].velocity, 64);  // 63.5 rounded away from zero
    EXPECT_TRUE(r.fixedTempo);
    EXPECT_EQ(r.firstBar, 0);
    EXPECT_DOUBLE_EQ(
        steady(120, {6, 8}).place({noteAt(1.0, 1.5)}, NoteSource::whole()).notes[0].start.value(),
        1.0);
    for (auto [amplitude, velocity] :
         {std::pair{1.0f, 127}, std::pair{0.0f, 1}, std::pair{2.0f, 127}})
        EXPECT_EQ(steady(120)
                      .place({noteAt(1.0, 1.5, 60, amplitude)}, NoteSource::whole())
                      .notes[0]
                      .velocity,
                  velocity);
    // A sixteenth before the downbeat is still in; more is dropped.
    const auto early = steady(60, TimeSignature::fourFour, Seconds(2.0));
    r = early.place({noteAt(1.8, 3.0)}, NoteSource::whole());
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].start.value(), 0.0);
    EXPECT_TRUE(early.place({noteAt(1.7, 3.0)}, NoteSource::whole()).notes.empty());
    // Notes above MIDI 127 are dropped.
    EXPECT_TRUE(steady(120).place({noteAt(1.0, 1.5, 128)}, NoteSource::whole()).notes.empty());
}

TEST(NoteFinderPlacement, BarsCountTheGreatestEnd) {
    struct Case {
        double endQuarters;
        std::int64_t bars;
    };
    // At 60 BPM a quarter lasts a second; the end frame's time is the end.
    for (auto c : {Case{8.0, 2}, Case{8.0000001, 3}, Case{0.5, 1}}) {
        FoundNote n = noteAt(0.0, 0.0);
        n.endFrame = 1000;
        const auto place =
            steady(60, TimeSignature::fourFour, W::time(1000) - Seconds(c.endQuarters));
        n.startFrame = W::frame(Seconds(W::time(1000).value() - c.endQuarters));
        n.startOffset = W::time(1000) - Seconds(c.endQuarters) - W::time(n.startFrame);
        const auto r = place.place({n}, NoteSource::whole());
        EXPECT_EQ(r.bars, c.bars) << c.endQuarters;
    }
    EXPECT_EQ(steady(120).place({}, NoteSource::whole()).bars, 1);
    // Past 999 bars the notes are cut at the part's end.
    const auto r = steady(60).place({noteAt(3990.0, 4010.0)}, NoteSource::whole());
    EXPECT_EQ(r.bars, 999);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_DOUBLE_EQ((r.notes[0].start + r.notes[0].length).value(), 3996.0);
}

TEST(NoteFinderPlacement, BeatMapPlacesNotesInTheirBars) {
    NoteFinderPlacement p{MeterTempo(120), std::nullopt, TimeSignature::fourFour,
                          halfSecondBeats()};
    // No notes: the part begins at bar one.
    auto r = p.place({}, NoteSource::whole());
    EXPECT_EQ(r.firstBar, 1);
    EXPECT_FALSE(r.fixedTempo);
    // Bar 2 begins at beat 6 (3.0 s); 0.2 quarter (0.1 s) early counts as bar 2.
    r = p.place({noteAt(2.9, 4.0), noteAt(3.5, 4.0, 64)}, NoteSource::whole());
    EXPECT_EQ(r.firstBar, 2);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].start.value(), 0.0);
    EXPECT_NEAR(r.notes[0].length.value(), (W::time(W::frame(Seconds(4.0))).value() - 3.0) * 2,
                1e-9);
    EXPECT_NEAR(r.notes[1].start.value(), 1.0, 1e-9);
    // 0.3 quarter early: a bar earlier.
    r = p.place({noteAt(2.85, 4.0)}, NoteSource::whole());
    EXPECT_EQ(r.firstBar, 1);
    EXPECT_NEAR(r.notes[0].start.value(), 3.7, 1e-9);
    // Before bar one: bar 0.
    EXPECT_EQ(p.place({noteAt(0.2, 0.9)}, NoteSource::whole()).firstBar, 0);
}

TEST(NoteFinderPlacement, SungNotesBecomePitchBends) {
    // At 60 BPM from the downbeat, seconds are quarters.
    const auto place = steady(60);
    auto sung = [](double start, double end, std::vector<int> bends) {
        auto n = noteAt(start, end);
        n.bends = std::move(bends);
        return n;
    };
    auto bend = [](double at, std::int64_t value) {
        return ControllerEvent{ControllerKind::pitchBend(), QuarterNotes(at), value};
    };
    const auto vocals = NoteSource::ofStem(StemPart::vocals);
    EXPECT_TRUE(place.place({sung(1, 2, {0, 0, 0})}, vocals).controllers.empty());
    EXPECT_TRUE(place.place({sung(1, 2, {0, 3})}, NoteSource::whole()).controllers.empty());
    auto r = place.place({sung(1, 2, {0, 3})}, vocals);
    const double end = W::time(W::frame(Seconds(2))).value();
    EXPECT_EQ(r.controllers, (std::vector{bend(1, 8192), bend(end, 12288), bend(end, 8192)}));
    // A note starting where the last closing event lies takes its place.
    r = place.place({sung(1, end, {-3, -3}), sung(end, 3, {3})}, vocals);
    EXPECT_EQ(r.controllers, (std::vector{bend(1, 4096), bend(end, 12288),
                                          bend(W::time(W::frame(Seconds(3))).value(), 8192)}));
}

TEST(NoteFinderResult, QuantizeGridFitsTripletsOnlyWhenTheyFitBetter) {
    auto notesAt = [](std::vector<double> starts) {
        std::vector<PartNote> out;
        for (double s : starts)
            out.emplace_back(60, QuarterNotes(s), QuarterNotes(0.25), 100);
        return out;
    };
    const QuantizeGrid sixteenth{QuantizeGrid::Kind::sixteenth};
    const QuantizeGrid triplets{QuantizeGrid::Kind::sixteenthAndTwelfth};
    // Seven notes: sixteenths whatever they are.
    EXPECT_EQ(
        NoteFinderResult::quantizeGrid(notesAt({0.333, 0.667, 1.333, 1.667, 2.333, 2.667, 3.333})),
        sixteenth);
    EXPECT_EQ(NoteFinderResult::quantizeGrid(
                  notesAt({0, 0.333, 0.667, 1, 1.333, 1.667, 2, 2.333, 2.667, 3})),
              triplets);
    EXPECT_EQ(
        NoteFinderResult::quantizeGrid(notesAt({0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25})),
        sixteenth);
    // Three notes off the eighths of ten are too few.
    EXPECT_EQ(
        NoteFinderResult::quantizeGrid(notesAt({0, 0.5, 1, 1.5, 2, 2.5, 3, 0.333, 0.667, 1.333})),
        sixteenth);
    // A quantize offset counts: the notes were played where the offset says.
    auto moved = notesAt({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5});
    for (std::size_t i = 0; i < moved.size(); ++i)
        moved[i].quantizeOffset = QuarterNotes(i % 2 ? 0.333 - 0.5 : 0.0);
    EXPECT_EQ(NoteFinderResult::quantizeGrid(moved), triplets);
}
