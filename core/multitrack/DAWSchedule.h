#pragma once

// Steps a plan's note events buffer by buffer on the render thread: which events start
// in the next frames and at which frame, following the loop. It takes no lock, and once
// the caller's hit list holds hitCapacity() it never allocates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWRange.h"

namespace cadrillo {

class DAWSchedule {
  public:
    struct Hit {
        std::size_t event;   // index into events()
        SampleFrames frame;  // offset in the buffer
        friend bool operator==(const Hit&, const Hit&) = default;
    };

    // The events sorted by `at`. A loop is kept only when both bounds are finite, its
    // start is below its end and it lasts at least one frame; a position that is not
    // finite becomes 0; a tempo below 1 (or not a number) counts as 1.
    DAWSchedule(std::vector<DAWNoteEvent> events, std::optional<DAWRange> loop, QuarterTempo bpm,
                double sampleRate, QuarterNotes position);
    // The same over events the caller keeps alive (and sorted) while the schedule reads them:
    // made on the render thread, it copies and allocates nothing.
    static DAWSchedule viewing(std::span<const DAWNoteEvent> events, std::optional<DAWRange> loop,
                               QuarterTempo bpm, double sampleRate, QuarterNotes position);

    // New events and loop; the position, the frame rate and the wrap frame stay.
    void replaceEvents(std::vector<DAWNoteEvent> events, std::optional<DAWRange> loop);
    // The same over events the caller keeps alive, without copying them.
    void viewEvents(std::span<const DAWNoteEvent> events, std::optional<DAWRange> loop);

    // Fills `hits` (emptied first, its storage kept) with the events that start in the
    // next `frames` frames, in event order, and moves the position on.
    void advance(SampleFrames frames, std::vector<Hit>& hits);

    // The most hits one buffer of at most `maxFrames` frames can give: reserve it in the
    // hit list before rendering.
    std::size_t hitCapacity(SampleFrames maxFrames) const;

    std::span<const DAWNoteEvent> events() const {
        return owns_ ? std::span<const DAWNoteEvent>(owned_) : viewed_;
    }
    const std::optional<DAWRange>& loop() const { return loop_; }
    QuarterNotes position() const { return position_; }
    double framesPerQuarter() const { return framesPerQuarter_; }
    // After an advance in which the loop restarted: the frame of the last restart.
    std::optional<SampleFrames> wrapFrame() const { return wrapFrame_; }
    std::size_t cursor() const { return cursor_; }

  private:
    DAWSchedule() = default;
    void start(std::optional<DAWRange> loop, QuarterTempo bpm, double sampleRate,
               QuarterNotes position);
    std::optional<DAWRange> usableLoop(std::optional<DAWRange> loop) const;
    // The first event at or after the position.
    std::size_t firstAtOrAfter(double position) const;

    // The events the schedule owns (the vector forms), or the caller's that it reads.
    std::vector<DAWNoteEvent> owned_;
    bool owns_ = false;
    std::span<const DAWNoteEvent> viewed_;
    std::optional<DAWRange> loop_;
    QuarterNotes position_{0};
    double framesPerQuarter_ = 1;
    std::optional<SampleFrames> wrapFrame_;
    std::size_t cursor_ = 0;
};

}  // namespace cadrillo
