#pragma once

// Turns the scheduled parts' loops into timed MIDI for their samplers, one buffer ahead
// of what is heard, following the click transport. Schedules are built on the main thread
// and handed over through a pending slot; render() runs on the click's render thread
// right after the click renderer rendered the same buffer, never waits and allocates
// nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/render/MIDISink.h"
#include "core/render/PartLoop.h"
#include "core/render/PendingSlot.h"

namespace cadrillo {

class ClickRenderer;

class PartPlayback {
  public:
    // One part: the sink its messages go to (kept alive with the schedule, which is freed
    // on the main thread), its loop, and room for the events of the longest window,
    // reserved on the main thread.
    struct Voice {
        std::shared_ptr<MIDISink> send;
        // In a switch (Schedule::switchEvery), the sink the part played on so far: it gets
        // what falls before the switch, then its notes are let go.
        std::shared_ptr<MIDISink> previous;
        PartLoop loop;
        std::vector<PartEvent> notes;
        std::vector<PartControlEvent> controls;

        Voice() = default;
        Voice(std::shared_ptr<MIDISink> send, PartLoop loop, QuarterNotes longestWindow);
    };

    struct Schedule {
        std::vector<Voice> voices;
        QuarterNotes origin{0};
        std::optional<QuarterNotes> startAt;
        // Set, and taken while the same origin plays: a switch. The schedule goes on
        // without a break from where the last one got to, and each voice moves from
        // `previous` to `send` at the first multiple of this length from the origin that
        // nothing was scheduled at yet (a bar line). A voice whose `previous` had not taken
        // over yet from a switch before keeps playing on the sink that one moved from.
        std::optional<QuarterNotes> switchEvery;
        // Numbers the switches, from 1, so the control side learns when one is over.
        std::uint64_t switchNumber = 0;
    };

    // The longest window one render call can ask for, in quarter notes: six buffers of at
    // most `maxBufferFrames` at the fastest tempo a click can run.
    static QuarterNotes longestWindow(double sampleRate, SampleFrames maxBufferFrames);

    // ---- Main thread ----

    // Replaces any schedule the render thread has not taken yet; blocks on the slot's lock.
    void setSchedule(Schedule schedule) { incoming_.put(std::move(schedule)); }
    // Keeps the render thread from taking a schedule while the lock lives.
    [[nodiscard]] std::unique_lock<std::mutex> holdIncoming() { return incoming_.hold(); }
    // Frees the schedule the render thread last replaced.
    void releaseHandedBack() { incoming_.releaseHandedBack(); }
    // The number of the latest switch that is over (its bar line passed, or the schedule
    // replaced or stopped): what it moved from is no longer sent anything.
    std::uint64_t switchesSettled() const { return settled_.load(std::memory_order_acquire); }
    // Only while no render call can run (the engine is stopped): the voices and what was
    // scheduled are forgotten, so the next schedule starts afresh instead of replacing
    // voices that were cut off, whose reset would fall on its first notes.
    void forgetStopped();

    // ---- Render thread ----

    void render(SampleFrames frames, const ClickRenderer& click);

    const std::vector<Voice>& voices() const { return voices_; }
    QuarterNotes origin() const { return origin_; }
    std::optional<QuarterNotes> startAt() const { return startAt_; }
    std::optional<QuarterNotes> scheduledThrough() const { return scheduledThrough_; }
    // Where a switch taken moves the voices to their new sinks, from the origin; none once
    // it is done.
    std::optional<QuarterNotes> switchAt() const { return switchAt_; }

  private:
    void reset(SampleFrames offset);
    // A switch under way ends at once: the sinks it moves from let go of their notes.
    void endSwitch(SampleFrames offset);
    bool take(Schedule& taken, std::int64_t frames);
    void sendWindow(Voice& voice, MIDISink& sink, double lower, double upper, double now,
                    double rate, std::int64_t frames);

    PendingSlot<Schedule> incoming_;
    std::vector<Voice> voices_;
    QuarterNotes origin_{0};
    std::optional<QuarterNotes> startAt_;
    std::optional<QuarterNotes> scheduledThrough_;
    std::optional<std::int64_t> startOffset_;
    std::optional<QuarterNotes> switchAt_;
    std::uint64_t switching_ = 0;
    std::atomic<std::uint64_t> settled_{0};
};

}  // namespace cadrillo
