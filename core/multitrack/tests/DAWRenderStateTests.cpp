/*
 * Checks the render state from outside: a program is handed over, play or stop is requested, and
 * the cycle that follows takes them up. What one cycle plans is heard in the next, so many tests
 * expect a silent first buffer and look for the sound in the second. At 120 bpm a quarter is 24000
 * frames, and most frame counts below build on that. Replaced programs leave through takeRetired,
 * once nothing needs them for a fade.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/multitrack/tests/DAWRenderFixture.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

struct Tick {
    double position;
    bool accent;
    friend bool operator==(const Tick&, const Tick&) = default;
};

// The ticks planned over `cycles` cycles of n frames after playing from `from`, as
// positions in quarters (rounded to 1e-3).
std::vector<Tick> plannedTicks(RenderRig& rig, double from, std::int64_t n, int cycles) {
    std::vector<Tick> ticks;
    rig.state.requestPlay(QuarterNotes(from));
    double start = from;
    for (int c = 0; c < cycles; ++c) {
        rig.cycle(n);
        // Read after the cycle, because a program handed over becomes the current one only when a
        // cycle runs.
        const double fpq = RenderRig::rate * 60 / rig.state.program()->bpm().value();
        for (std::size_t i = 0; i < rig.state.click().plannedCount(); ++i) {
            // The frame counts from the start of this cycle's buffer, so it needs the running
            // start to become a position. With 1000-frame cycles at 120 bpm, cycle 12 starts at
            // 0.5 quarters and frame 0 there is the tick at 0.5.
            const auto& t = rig.state.click().planned(i);
            ticks.push_back(
                {std::round((start + static_cast<double>(t.frame) / fpq) * 1000) / 1000, t.accent});
        }
        // Adding 1000 / 24000 many times drifts a little, which is why positions are rounded
        // before they are compared for equality.
        start += static_cast<double>(n) / fpq;
    }
    return ticks;
}

}  // namespace

TEST(DAWRenderState, PlansClickTicksByMeterClickSwitchAndCountIn) {
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        TimeSignature meter;
        bool clickOn;
        // No value means no count-in. An end of -inf lies before every position, so the switch
        // alone decides.
        std::optional<double> countInEnd;
        double until;  // quarters rendered
        std::vector<Tick> expected;
    };
    const std::vector<Case> cases = {
        {"4/4 count-in to 4, click off",
         {4, 4},
         false,
         4,
         8,
         {{0, true}, {1, false}, {2, false}, {3, false}}},
        {"no count-in, click off", {4, 4}, false, std::nullopt, 8, {}},
        {"6/8 click on",
         {6, 8},
         true,
         -inf,
         3.6,
         {{0, true},
          {0.5, false},
          {1, false},
          {1.5, false},
          {2, false},
          {2.5, false},
          {3, true},
          {3.5, false}}},
        {"0 beats counts as 1", {0, 4}, true, std::nullopt, 2, {{0, true}, {1, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderRig rig;
        rig.state.handOver(RenderRig::program({.bpm = QuarterTempo(120), .meter = c.meter}));
        rig.state.setClickOn(c.clickOn);
        rig.state.setCountInEnd(c.countInEnd ? std::optional<QuarterNotes>(*c.countInEnd)
                                             : std::nullopt);
        // 120 bpm at 48 kHz: 24000 frames a quarter.
        const int cycles = static_cast<int>(std::ceil(c.until * 24000 / 1000));
        auto ticks = plannedTicks(rig, 0, 1000, cycles);
        // Whole cycles can run past the end of the case: 3.6 quarters are 86.4 cycles, so 87 are
        // rendered, up to 3.625. Ticks from `until` on are dropped.
        std::erase_if(ticks, [&](const Tick& t) { return t.position >= c.until; });
        EXPECT_EQ(ticks, c.expected);
    }
}

// A buffer owns its first frame but not the frame just past its end. Without that rule a beat on
// the border would tick twice or not at all.
TEST(DAWRenderState, TickOnABufferStartIsItsFirstFrameAndOneAtItsEndWaits) {
    RenderRig rig;
    rig.state.handOver(RenderRig::program({.bpm = QuarterTempo(120)}));
    rig.state.setClickOn(true);
    rig.state.requestPlay(QuarterNotes(1));  // the beat at 1 lies on the first buffer's start
    // Starting at 1, these 24000 frames reach to 2, whose tick would be frame 24000 and so belongs
    // to the following cycle as frame 0.
    rig.cycle(24000);  // exactly one quarter: the beat at 2 is the next buffer's
    ASSERT_EQ(rig.state.click().plannedCount(), 1u);
    EXPECT_EQ(rig.state.click().planned(0).frame, 0);
    rig.cycle(100);
    ASSERT_EQ(rig.state.click().plannedCount(), 1u);
    EXPECT_EQ(rig.state.click().planned(0).frame, 0);
    // Planned in one cycle, the tone sounds in the next and a stop cuts it at once.
    rig.cycle(100);
    EXPECT_GT(rig.peak(0, 100), 0.1f);
    rig.state.requestStop();
    rig.cycle(100);
    EXPECT_EQ(rig.state.click().left(), 0);
    EXPECT_EQ(rig.peak(0, 100), 0.0f);
}

// The answer is the host time at which the downbeat is heard, not the time of the cycle that finds
// it. A downbeat before the start of play, such as -2, is answered in the first cycle as if it
// were at frame 0.
TEST(DAWRenderState, AnswersTheDownbeatsHostTimeOneBufferLater) {
    struct Case {
        double downbeat;
        int cycle;       // in which 1000-frame cycle it is answered
        // The frame is what remains after whole cycles: 0.13 quarters are 3120 frames, so cycle 3
        // and frame 120.
        std::int64_t f;  // its frame there
    };
    for (const auto& c : {Case{0.125, 3, 0}, Case{0.13, 3, 120}, Case{1.0, 24, 0},
                          Case{1.01, 24, 240}, Case{-2, 0, 0}}) {
        SCOPED_TRACE(c.downbeat);
        RenderRig rig;
        rig.state.handOver(RenderRig::program({.bpm = QuarterTempo(120)}));
        rig.state.setDownbeat(QuarterNotes(c.downbeat));
        rig.state.requestPlay(QuarterNotes(0));
        for (int k = 0;; ++k) {
            // Kept from before the call, since cycle moves host on.
            const std::uint64_t h = rig.host;
            rig.cycle(1000);
            if (k < c.cycle) {
                // A host time of 0 stands for no answer yet.
                EXPECT_EQ(rig.state.downbeatHost(), HostTime(0));
                continue;
            }
            EXPECT_FALSE(rig.state.downbeatPending());
            // The extra 1000 frames are the one buffer of delay. For frame 120 the sum is 1120 /
            // 48000, about 23.3 ms after h.
            const double seconds = static_cast<double>(1000 + c.f) / 48000;
            EXPECT_EQ(rig.state.downbeatHost().value(), h + toHostTime(Seconds(seconds)).value());
            break;
        }
    }
}

// Both the sound and the published position run one buffer behind the planning. The note at 2 lies
// at frame 48000, beyond the 12288 frames rendered here, so it cannot add to what is measured.
TEST(DAWRenderState, NotesSoundOneBufferAfterTheirCycle) {
    RenderRig rig;
    const UUID lane = UUID::random();
    rig.state.handOver(RenderRig::program(
        {.bpm = QuarterTempo(120),
         .timeline = {noteAt(lane, 0), noteAt(lane, 2)},
         .lanes = {lane},
         .samplers = {{lane, std::make_shared<LaneSampler>(sineBank(), 48000, false)}}}));
    rig.state.requestPlay(QuarterNotes(0));
    rig.cycle(4096, {lane});
    EXPECT_EQ(rig.peak(0, 4096), 0.0f);
    rig.cycle(4096, {lane});
    // Sample 1 is tested and not sample 0, because the sine starts at zero.
    EXPECT_GT(std::abs(rig.left[1]), 0.0f);  // the note at 0 sounds from this buffer's start
    EXPECT_EQ(rig.state.position(), QuarterNotes(0));
    rig.cycle(4096, {lane});
    // In the third cycle the buffer planned by the second is sounding, and that one began 4096
    // frames in, about 0.171 quarters.
    EXPECT_NEAR(rig.state.position().value(), 4096.0 / 24000, 1e-12);
}

// A play request made without a program is kept, not dropped. The cycle that installs the first
// program also starts it, at the position asked for.
TEST(DAWRenderState, PlayBeforeAnyProgramStartsWhenTheFirstArrives) {
    RenderRig rig;
    rig.state.requestPlay(QuarterNotes(6));
    rig.cycle(512);
    EXPECT_FALSE(rig.state.isScheduled());
    rig.state.handOver(RenderRig::program({.bpm = QuarterTempo(90)}));
    rig.cycle(512);
    ASSERT_TRUE(rig.state.isScheduled());
    EXPECT_EQ(rig.state.position(), QuarterNotes(6));
}

// The position has to be carried over in quarters, not frames: 0.3 at 120 bpm and 0.1 at 60 make
// 0.4. Reading all 12000 frames at the new tempo would give 0.25.
TEST(DAWRenderState, ProgramWithAnotherTempoKeepsThePositionInQuarters) {
    RenderRig rig;
    rig.state.handOver(RenderRig::program({.bpm = QuarterTempo(120)}));
    rig.state.requestPlay(QuarterNotes(0));
    for (int i = 0; i < 3; ++i)
        rig.cycle(2400);  // 0.1 quarter each
    rig.state.handOver(RenderRig::program({.bpm = QuarterTempo(60)}));
    rig.cycle(4800);  // 0.1 quarter at 60
    rig.cycle(100);
    rig.cycle(100);  // the published position is that of the buffer sounding, a cycle behind
    EXPECT_NEAR(rig.state.position().value(), 0.4, 1e-9);
}

// The first two programs differ only in the sampler of `changed`. Its replacement is built from
// the same samples, yet as a new object it makes the lane fade, while `kept` shares one sampler
// between both programs and plays on.
TEST(DAWRenderState, ChangedSoundFadesOutOver30msAndUnchangedLanesDoNot) {
    RenderRig rig;
    const UUID changed = UUID::random(), kept = UUID::random();
    const auto keptSampler = std::make_shared<LaneSampler>(sineBank(), 48000, false);
    const auto timeline = std::vector{noteAt(changed, 0, 8), noteAt(kept, 0, 8)};
    auto first = RenderRig::program(
        {.bpm = QuarterTempo(120),
         .timeline = timeline,
         .lanes = {changed, kept},
         .samplers = {{changed, std::make_shared<LaneSampler>(sineBank(), 48000, false)},
                      {kept, keptSampler}}});
    // Taken before the program is moved away, and used only to compare identity.
    const DAWProgram* firstAddress = first.get();
    rig.state.handOver(std::move(first));
    rig.state.requestPlay(QuarterNotes(0));
    rig.cycle(512, {changed, kept});
    rig.cycle(512, {changed, kept});

    rig.state.handOver(RenderRig::program(
        {.bpm = QuarterTempo(120),
         .timeline = timeline,
         .lanes = {changed, kept},
         .samplers = {{changed, std::make_shared<LaneSampler>(sineBank(), 48000, false)},
                      {kept, keptSampler}}}));
    // render is called without the lanes, so the fade can be read before any of it is used up:
    // 0.03 s * 48000 = 1440 frames.
    rig.state.render(SampleFrames(512), HostTime(rig.host));
    EXPECT_EQ(rig.state.fadeFrames(), 1440);
    EXPECT_EQ(rig.state.fadeLeft(changed), 1440);
    EXPECT_EQ(rig.state.fadeLeft(kept), std::nullopt);
    // The replaced program has to stay held, as its sampler still plays the fade.
    EXPECT_TRUE(rig.state.isHolding());

    // A third program waits while the replaced one fades.
    auto third = RenderRig::program({.bpm = QuarterTempo(120), .lanes = {changed, kept}});
    const DAWProgram* thirdAddress = third.get();
    rig.state.handOver(std::move(third));
    std::vector<float> l(512), r(512);
    rig.state.renderSamplers(changed, l.data(), r.data(), SampleFrames(512));
    // Rendering the lane is what uses up the fade, leaving 928 frames here.
    EXPECT_EQ(rig.state.fadeLeft(changed), 1440 - 512);
    rig.cycle(512, {changed, kept});
    // After this cycle 416 frames of fade remain, so the third program still has to wait.
    EXPECT_NE(rig.state.program(), thirdAddress);
    // These 512 frames cover the last 416.
    rig.cycle(512, {changed, kept});
    EXPECT_EQ(rig.state.fadeLeft(changed), std::nullopt);
    // The fade is over: the held program goes back and the third installs.
    rig.cycle(512, {changed, kept});
    EXPECT_EQ(rig.state.program(), thirdAddress);
    // The first program comes back and not the second, which has only just been replaced.
    EXPECT_EQ(rig.state.takeRetired().get(), firstAddress);
}

TEST(DAWRenderState, ReplacedProgramsGoBackToTheMainThread) {
    RenderRig rig;
    auto first = RenderRig::program({});
    const DAWProgram* firstAddress = first.get();
    rig.state.handOver(std::move(first));
    rig.cycle(256);
    // The first program replaced nothing, so there is nothing to give back.
    EXPECT_EQ(rig.state.takeRetired(), nullptr);
    rig.state.handOver(RenderRig::program({}));
    rig.cycle(256);  // installs the second and holds the first
    EXPECT_TRUE(rig.state.isHolding());
    rig.cycle(256);  // nothing fades: the first is retired
    EXPECT_FALSE(rig.state.isHolding());
    const auto back = rig.state.takeRetired();
    EXPECT_EQ(back.get(), firstAddress);
    // A count of 1 shows that the state has dropped its own reference, so the program is destroyed
    // with `back` and not inside a render call.
    EXPECT_EQ(back.use_count(), 1);
}

TEST(DAWRenderState, AuditionsSoundWhileStoppedOnLanesWithSamplersAndTheSeventeenthDrops) {
    RenderRig rig;
    const UUID lane = UUID::random(), silent = UUID::random();
    rig.state.handOver(RenderRig::program(
        {.lanes = {lane, silent},
         .samplers = {{lane, std::make_shared<LaneSampler>(sineBank(), 48000, false)}}}));
    // Sixteen auditions fit between two cycles. Those for a lane without a sampler take up places
    // too: the two lanes get eight each here.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(rig.state.audition({i % 2 ? lane : silent, 60, 100}));
    EXPECT_FALSE(rig.state.audition({lane, 60, 100}));
    // The first cycle empties the queue, which is why a later audition is accepted again. The
    // second is needed to show silence, since sound would come one buffer late.
    rig.cycle(4096, {silent});
    rig.cycle(4096, {silent});
    EXPECT_EQ(rig.peak(0, 4096), 0.0f);
    EXPECT_TRUE(rig.state.audition({lane, 60, 100}));
    rig.cycle(4096, {lane});
    EXPECT_EQ(rig.peak(0, 4096), 0.0f);  // heard from the next buffer on
    rig.cycle(4096, {lane});
    EXPECT_GT(rig.peak(0, 4096), 0.1f);
}

TEST(DAWRenderState, TakesPlayAtTheirOwnRateAndMonoOnBothSides) {
    struct Case {
        const char* name;
        double rate;
        bool stereo;
    };
    for (const auto& c :
         {Case{"stereo 48 kHz", 48000, true}, Case{"mono 44.1 kHz", 44100, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> channels(c.stereo ? 2 : 1, std::vector<float>(20000));
        for (std::size_t i = 0; i < 20000; ++i) {
            // On a ramp each sample's value tells its place in the file, so the output shows
            // exactly which file position was played.
            channels[0][i] = static_cast<float>(i) / 20000;
            // The right side is negated so that swapped or copied channels would show.
            if (c.stereo) channels[1][i] = -static_cast<float>(i) / 20000;
        }
        const UUID lane = UUID::random(), take = UUID::random();
        const auto event = audioAt(lane, take, 1, 2, 0.01);
        RenderRig rig;
        rig.state.handOver(
            RenderRig::program({.bpm = QuarterTempo(120),
                                .audio = {event},
                                .lanes = {lane},
                                .takes = {{take, std::make_shared<TakeAudio>(channels, c.rate)}}}));
        // Play starts where the event starts, so frame 0 of the first audible buffer is the
        // event's file start.
        rig.state.requestPlay(QuarterNotes(1));
        rig.cycle(1000, {}, {lane});
        EXPECT_EQ(rig.peak(0, 1000), 0.0f);
        rig.cycle(1000, {}, {lane});
        for (const std::int64_t i : {0, 1, 500, 999}) {
            // The place in the take, in its own samples. At 44.1 kHz frame 1 gives 441 + 0.91875,
            // which falls between two samples; on a ramp, linear interpolation meets that value
            // exactly.
            const double s = c.rate * (0.01 + static_cast<double>(i) / 48000);
            const auto at = static_cast<std::size_t>(i);
            EXPECT_NEAR(rig.left[at], s / 20000, 1e-6) << i;
            EXPECT_NEAR(rig.right[at], c.stereo ? -s / 20000 : s / 20000, 1e-6) << i;
        }
    }
}

// From 0.75 to the loop's end the event, which stops at 0.5, is silent. After 0.25 * 24000 = 6000
// frames the loop returns to 0 and the event must sound within the same buffer.
TEST(DAWRenderState, AudioFollowsTheLoopAcrossAWrap) {
    std::vector<std::vector<float>> channels(1, std::vector<float>(96000, 1.0f));
    const UUID lane = UUID::random(), take = UUID::random();
    const auto event = audioAt(lane, take, 0, 0.5);
    RenderRig rig;
    rig.state.handOver(
        RenderRig::program({.bpm = QuarterTempo(120),
                            .audio = {event},
                            .loop = DAWRange{QuarterNotes(0), QuarterNotes(1)},
                            .lanes = {lane},
                            .takes = {{take, std::make_shared<TakeAudio>(channels, 48000)}}}));
    rig.state.requestPlay(QuarterNotes(0.75));  // the loop wraps 6000 frames in
    rig.cycle(12000, {}, {lane});
    rig.cycle(12000, {}, {lane});
    EXPECT_EQ(rig.peak(0, 6000), 0.0f);
    // A peak of exactly 1 also shows that the event is not added twice around the wrap.
    EXPECT_EQ(rig.peak(6000, 12000), 1.0f);
}
