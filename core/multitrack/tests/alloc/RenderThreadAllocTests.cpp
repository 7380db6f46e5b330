// What runs on the multitrack render thread allocates and frees nothing: the schedule
// once the caller's hit list holds what one buffer can give, and the render state while
// programs (of the same and of another tempo), play, stop, auditions, punch changes and
// loop wraps arrive.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/multitrack/DAWSchedule.h"
#include "core/multitrack/tests/DAWRenderFixture.h"
#include "core/testing/CountedAllocations.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// Events start at 0 and stop before until, each lasting exactly one step, so (0.125, 64) gives 512
// events end to end. The step must be above 0 or the loop never ends.
std::vector<DAWNoteEvent> eventsEvery(double step, double until) {
    std::vector<DAWNoteEvent> events;
    for (double at = 0; at < until; at += step) {
        DAWNoteEvent e;
        e.at = QuarterNotes(at);
        e.length = QuarterNotes(step);
        events.push_back(e);
    }
    return events;
}

}  // namespace

TEST(DAWScheduleAllocation, AdvancingAcrossLoopRestartsAllocatesNothing) {
    constexpr std::int64_t maxFrames = 4096;
    // A loop of one sixteenth at 400 bpm restarts many times in one buffer.
    for (const auto& loop : {std::optional<DAWRange>(DAWRange{QuarterNotes(0), QuarterNotes(16)}),
                             std::optional<DAWRange>(DAWRange{QuarterNotes(2), QuarterNotes(2.25)}),
                             std::optional<DAWRange>()}) {
        // At 400 bpm and 48000 frames a second a quarter lasts 7200 frames, so the loop from 2 to
        // 2.25 lasts 1800 and a 4096-frame buffer spans more than two passes of it.
        DAWSchedule schedule(eventsEvery(0.125, 64), loop, QuarterTempo(400), 48000,
                             QuarterNotes(1));
        std::vector<DAWSchedule::Hit> hits;
        // Room for the largest buffer is taken before counting starts; otherwise growth of the
        // list inside advance would count against the schedule.
        hits.reserve(schedule.hitCapacity(SampleFrames(maxFrames)));
        std::vector<DAWNoteEvent> replacement = eventsEvery(0.25, 64);
        allocations = frees = 0;
        std::size_t total = 0;
        renderPath([&] {
            for (int buffer = 0; buffer < 500; ++buffer) {
                // Every seventh buffer has the full 4096 frames and the others 512 to 611, so
                // buffer edges keep falling at different places in the loop.
                schedule.advance(SampleFrames(buffer % 7 == 0 ? maxFrames : 512 + buffer % 100),
                                 hits);
                total += hits.size();
            }
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        // Without this check a schedule that never gave a hit would pass.
        EXPECT_GT(total, 0u);

        // New events are moved in off the counted path; stepping on still allocates nothing.
        schedule.replaceEvents(std::move(replacement), loop);
        // The capacity is asked for again because it may differ for the new events. The counters
        // are not reset, so the checks below cover both runs.
        hits.reserve(schedule.hitCapacity(SampleFrames(maxFrames)));
        renderPath([&] {
            for (int buffer = 0; buffer < 100; ++buffer)
                schedule.advance(SampleFrames(maxFrames), hits);
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
    }
}

// Programs and requests are handed over between cycles, outside renderPath; only the cycle itself
// runs inside it. The test thus allows the main side to allocate while holding the render side to
// nothing.
TEST(DAWRenderAllocation, NothingIsAllocatedOrFreedWhileTheMainThreadHandsThingsOver) {
    const UUID drums = UUID::random(), keys = UUID::random(), voice = UUID::random();
    const UUID take = UUID::random();
    const auto bank = sineBank();
    std::vector<std::vector<float>> channels(2, std::vector<float>(96000, 0.25f));
    const auto takeAudio = std::make_shared<TakeAudio>(channels, 44100);
    const auto audio = audioAt(voice, take, 0.5, 3);

    // Dense drummer hits with changing intensities, inside a loop that wraps often.
    const auto makeProgram = [&](double bpm, bool newSounds) {
        std::vector<DAWNoteEvent> timeline;
        for (int i = 0; i < 64; ++i) {
            // The 64 hits lie a sixteenth of a quarter apart, the last at 3.9375, so they fill the
            // loop of 4 quarters; intensities run within 20 to 99.
            timeline.push_back(noteAt(drums, i * 0.0625, 0.05, 20 + (i * 7) % 80));
            if (i % 4 == 0) timeline.push_back(noteAt(keys, i * 0.0625, 0.5));
        }
        std::sort(timeline.begin(), timeline.end(),
                  [](const auto& a, const auto& b) { return a.at < b.at; });
        // The static pair outlives each call, so a program can come with the samplers of the one
        // before. When newSounds replaces the pair, these pointers let go of the old samplers, and
        // a last reference dropped during a cycle would show up as a free.
        static std::shared_ptr<LaneSampler> drumSampler, keySampler;
        if (newSounds || !drumSampler) {
            drumSampler = std::make_shared<LaneSampler>(bank, 48000, true);
            keySampler = std::make_shared<LaneSampler>(bank, 48000, false);
        }
        return RenderRig::program({.bpm = QuarterTempo(bpm),
                                   .meter = {6, 8},
                                   .timeline = timeline,
                                   .audio = {audio},
                                   .loop = DAWRange{QuarterNotes(0), QuarterNotes(4)},
                                   .lanes = {drums, keys, voice},
                                   .samplers = {{drums, drumSampler}, {keys, keySampler}},
                                   .takes = {{take, takeAudio}}});
    };

    RenderRig rig;
    rig.state.setClickOn(true);
    const std::vector<UUID> samplerLanes{drums, keys}, audioLanes{voice};
    const auto pull = [&](std::int64_t frames) {
        renderPath([&] { rig.cycle(frames, samplerLanes, audioLanes); });
    };
    rig.state.requestPlay(QuarterNotes(0));
    // Counting starts once for the whole test, so one allocation in any of the 401 cycles fails
    // the checks at the end.
    allocations = frees = 0;
    pull(512);  // a play before any program
    rig.state.handOver(makeProgram(120, true));
    for (int step = 0; step < 400; ++step) {
        switch (step % 50) {
            case 5:
                // Steps 5, 105, 205 and 305 bring new samplers; 55, 155, 255 and 355 reuse the
                // pair made 40 steps earlier, while the tempo goes back from 97 to 120.
                rig.state.handOver(makeProgram(120, step % 100 == 5));
                break;
            case 15:
                rig.state.handOver(makeProgram(97, true));
                break;
            case 20:
                // All 17 auditions, nine for drums and eight for keys, arrive before the next
                // cycle.
                for (int i = 0; i < 17; ++i)
                    rig.state.audition({i % 2 ? keys : drums, 64, 90});
                break;
            case 25:
                rig.state.requestStop();
                break;
            case 30:
                // Playing resumes five steps after the stop, from quarter 0, 2 or 1 in turn (steps
                // 30, 80, 130).
                rig.state.requestPlay(QuarterNotes(step % 3));
                break;
            // The result is dropped here, outside the counted path, so anything it alone still
            // owns is freed on the main side.
            case 40:
                (void)rig.state.takeRetired();
                break;
            default:
                break;
        }
        pull(step % 7 == 0 ? 4096 : 256 + step % 300);
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    // Silence would allocate nothing too, so some sound must have come out.
    EXPECT_GT(rig.peak(0, 256), 0.0f);
}
