/*
 * Walks a sorted list of note events in step with the audio buffers, turning each buffer's frame
 * count into a stretch of quarter notes and reporting the events inside it as frame offsets. The
 * position and the cursor move together: whatever sets the position, the loop or the events finds
 * the cursor again by binary search, and advance() then only steps forward until the loop
 * restarts. Events come from an owned vector or a caller's view, both read through events().
 */
#include "core/multitrack/DAWSchedule.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

namespace {

// In quarter notes. The search, the buffer's end and the loop's end all use the same slack, so an
// event within it of a boundary is left by one buffer and taken by the next, neither lost nor
// played twice.
constexpr double tolerance = 1e-12;

}  // namespace

DAWSchedule::DAWSchedule(std::vector<DAWNoteEvent> events, std::optional<DAWRange> loop,
                         QuarterTempo bpm, double sampleRate, QuarterNotes position)
    : owned_(std::move(events)), owns_(true) {
    start(loop, bpm, sampleRate, position);
}

DAWSchedule DAWSchedule::viewing(std::span<const DAWNoteEvent> events, std::optional<DAWRange> loop,
                                 QuarterTempo bpm, double sampleRate, QuarterNotes position) {
    DAWSchedule schedule;
    schedule.viewed_ = events;
    schedule.start(loop, bpm, sampleRate, position);
    return schedule;
}

// The order matters: usableLoop() needs the frame rate, and the cursor search needs the position
// and the events, which the caller has put in place before.
void DAWSchedule::start(std::optional<DAWRange> loop, QuarterTempo bpm, double sampleRate,
                        QuarterNotes position) {
    position_ = std::isfinite(position.value()) ? position : QuarterNotes(0);
    // At 48000 Hz and 120 bpm this gives 24000 frames. The comparison is false for a NaN tempo
    // too, which therefore counts as 1.
    framesPerQuarter_ = sampleRate * 60.0 / (bpm.value() >= 1 ? bpm.value() : 1.0);
    loop_ = usableLoop(loop);
    cursor_ = firstAtOrAfter(position_.value());
}

void DAWSchedule::replaceEvents(std::vector<DAWNoteEvent> events, std::optional<DAWRange> loop) {
    // Moving the new list in can free the old one's storage, which viewEvents() avoids.
    owned_ = std::move(events);
    owns_ = true;
    loop_ = usableLoop(loop);
    cursor_ = firstAtOrAfter(position_.value());
}

void DAWSchedule::viewEvents(std::span<const DAWNoteEvent> events, std::optional<DAWRange> loop) {
    // Events owned before are kept until the schedule goes, so nothing is freed here.
    owns_ = false;
    viewed_ = events;
    loop_ = usableLoop(loop);
    cursor_ = firstAtOrAfter(position_.value());
}

std::optional<DAWRange> DAWSchedule::usableLoop(std::optional<DAWRange> loop) const {
    if (!loop) return std::nullopt;
    const double s = loop->start.value(), e = loop->end.value();
    if (!std::isfinite(s) || !std::isfinite(e) || !(s < e)) return std::nullopt;
    // A loop shorter than a frame would restart without end inside one buffer.
    if ((e - s) * framesPerQuarter_ < 1) return std::nullopt;
    return loop;
}

// Returns the event count when every event lies earlier, which leaves advance() nothing to report
// until a loop restart.
std::size_t DAWSchedule::firstAtOrAfter(double position) const {
    std::size_t low = 0, high = events().size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (events()[middle].at.value() >= position - tolerance)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void DAWSchedule::advance(SampleFrames frames, std::vector<Hit>& hits) {
    hits.clear();
    wrapFrame_.reset();
    double remaining = static_cast<double>(frames.value()) / framesPerQuarter_;
    double consumed = 0;
    const auto lastFrame = static_cast<double>(std::max<std::int64_t>(frames.value() - 1, 0));
    // Each pass runs to the buffer's end or the loop's end, whichever comes first, so a short loop
    // can restart several times in one buffer.
    while (remaining > tolerance) {
        const double p = position_.value();
        bool wraps = false;
        double t = p + remaining;
        if (loop_) {
            const double e = loop_->end.value();
            // A position already at or past the loop's end never meets this test, so playback runs
            // on without looping.
            if (p < e - tolerance && e - tolerance <= p + remaining) {
                wraps = true;
                t = e;
            }
        }
        while (cursor_ < events().size() && events()[cursor_].at.value() < t - tolerance) {
            const double at = events()[cursor_].at.value();
            if (at >= p - tolerance) {
                // Rounding can land one past the buffer, as 511.7 does in 512 frames, hence the
                // clamp to the last frame.
                const double frame = std::round(framesPerQuarter_ * (consumed + at - p));
                hits.push_back({cursor_, SampleFrames(static_cast<std::int64_t>(
                                             std::clamp(frame, 0.0, lastFrame)))});
            }
            ++cursor_;
        }
        const double step = t - p;
        consumed += step;
        if (wraps) {
            // With 24000 frames per quarter, a loop from 0 to 4 and 480 frames from 3.99, the
            // restart falls at frame 240. It equals the buffer's frame count when the loop ends
            // just there.
            wrapFrame_ =
                SampleFrames(static_cast<std::int64_t>(std::round(framesPerQuarter_ * consumed)));
            position_ = loop_->start;
            cursor_ = firstAtOrAfter(loop_->start.value());
        } else {
            position_ = QuarterNotes(t);
        }
        remaining -= step;
    }
}

std::size_t DAWSchedule::hitCapacity(SampleFrames maxFrames) const {
    if (!loop_) return events().size();
    const double s = loop_->start.value(), e = loop_->end.value();
    const auto inLoop = static_cast<std::size_t>(
        std::count_if(events().begin(), events().end(), [&](const DAWNoteEvent& ev) {
            return ev.at.value() >= s - tolerance && ev.at.value() < e - tolerance;
        }));
    // One pass more than fit whole, for a buffer that starts mid-loop: 512 frames over a
    // 1000-frame loop count as 2.
    const double passes =
        std::ceil(static_cast<double>(std::max<std::int64_t>(maxFrames.value(), 0)) /
                  ((e - s) * framesPerQuarter_)) +
        1;
    return events().size() + inLoop * static_cast<std::size_t>(passes);
}

}  // namespace cadrillo
