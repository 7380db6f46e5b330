// The schedule runs on the render thread: once the caller's hit list holds what one buffer
// can give, stepping through buffers, loop restarts and new events allocates nothing.

#include <gtest/gtest.h>

#include <vector>

#include "core/multitrack/DAWSchedule.h"
#include "core/testing/CountedAllocations.h"

using namespace cadrillo;

namespace {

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
        DAWSchedule schedule(eventsEvery(0.125, 64), loop, QuarterTempo(400), 48000, 1);
        std::vector<DAWSchedule::Hit> hits;
        hits.reserve(schedule.hitCapacity(SampleFrames(maxFrames)));
        std::vector<DAWNoteEvent> replacement = eventsEvery(0.25, 64);
        allocations = frees = 0;
        std::size_t total = 0;
        renderPath([&] {
            for (int buffer = 0; buffer < 500; ++buffer) {
                schedule.advance(SampleFrames(buffer % 7 == 0 ? maxFrames : 512 + buffer % 100),
                                 hits);
                total += hits.size();
            }
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        EXPECT_GT(total, 0u);

        // New events are moved in off the counted path; stepping on still allocates nothing.
        schedule.replaceEvents(std::move(replacement), loop);
        hits.reserve(schedule.hitCapacity(SampleFrames(maxFrames)));
        renderPath([&] {
            for (int buffer = 0; buffer < 100; ++buffer)
                schedule.advance(SampleFrames(maxFrames), hits);
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
    }
}
