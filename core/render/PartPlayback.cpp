/*
 * Sends each voice's sink the loop events of the next stretch of the click's timeline, stamped
 * with frame offsets. render() first takes a waiting schedule, then forms a window that ends one
 * buffer past the click's position, passes it voice by voice to sendWindow() and records its end
 * in scheduledThrough_, where the next window goes on. Positions are quarters from origin_. A new
 * schedule either replaces the voices or, as a switch, keeps them on their old sinks until
 * switchAt_, which is set only while scheduledThrough_ is. settled_ tells the main thread when a
 * switch is over.
 */
#include "core/render/PartPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/model/Tempo.h"
#include "core/render/ClickRenderer.h"
#include "core/render/MetronomeSettings.h"

namespace cadrillo {

namespace {

constexpr std::uint8_t resetMessages[3][3] = {
    {0xB0, 0x40, 0x00}, {0xB0, 0x79, 0x00}, {0xB0, 0x7B, 0x00}};
constexpr std::uint8_t allNotesOff[3] = {0xB0, 0x7B, 0x00};

// A frame offset for a timeline position; none when it cannot be one.
std::optional<std::int64_t> offsetOf(double quarter, double now, double rate, std::int64_t frames) {
    // A position at now lands on frames, one a buffer earlier on 0: with 24000 frames per quarter,
    // now 8 and 512 frames, quarter 8.01 gives 240 + 512 = 752.
    double offset = rate * (quarter - now) + static_cast<double>(frames);
    if (std::isnan(offset) || offset >= 9.2e18) return std::nullopt;
    // Late events go out at the earliest frame instead of being lost.
    if (!(offset > 0)) offset = 0;
    return static_cast<std::int64_t>(offset);
}

}  // namespace

PartPlayback::Voice::Voice(std::shared_ptr<MIDISink> send, PartLoop loop,
                           QuarterNotes longestWindow)
    : send(std::move(send)), loop(std::move(loop)) {
    // sendWindow() fills these without allocating, and events beyond the reserved room would be
    // left out.
    notes.reserve(this->loop.noteEventCapacity(longestWindow));
    controls.reserve(this->loop.controlEventCapacity(longestWindow));
}

QuarterNotes PartPlayback::longestWindow(double sampleRate, SampleFrames maxBufferFrames) {
    // A whole note as the beat unit makes a quarter the fewest frames.
    const double fewestFramesPerQuarter =
        sampleRate * 60.0 / static_cast<double>(tempoRange.upperBound) / 4.0;
    // render() starts over when it is more than four buffers off, so a continued window spans at
    // most four buffers back and one ahead; six leaves a margin.
    return QuarterNotes(6.0 * static_cast<double>(maxBufferFrames.value()) /
                        fewestFramesPerQuarter);
}

void PartPlayback::reset(SampleFrames offset) {
    // Must come first: the loop below reaches only the sinks in send, not those a switch is
    // leaving.
    endSwitch(offset);
    for (auto& voice : voices_)
        for (const auto& message : resetMessages)
            voice.send->send(offset, message, 3);
}

void PartPlayback::endSwitch(SampleFrames offset) {
    if (!switchAt_) return;
    switchAt_.reset();
    for (auto& voice : voices_)
        if (voice.previous && voice.previous != voice.send)
            voice.previous->send(offset, allNotesOff, 3);
    // Stored with release order after the last message to the old sinks, so a main thread that
    // reads this number knows they are finished with.
    settled_.store(switching_, std::memory_order_release);
}

void PartPlayback::forgetStopped() {
    voices_.clear();
    startAt_.reset();
    // With this empty, the next schedule taken is a replacement and sends no reset.
    scheduledThrough_.reset();
    startOffset_.reset();
    switchAt_.reset();
    settled_.store(switching_, std::memory_order_release);
}

bool PartPlayback::take(Schedule& taken, std::int64_t frames) {
    // A switch needs a running schedule to carry on from; without one, even a schedule with
    // switchEvery simply replaces the voices.
    const bool seamless = taken.switchEvery && scheduledThrough_ && taken.origin == origin_;
    if (!seamless) {
        if (scheduledThrough_) {
            reset(SampleFrames(2 * frames));
            startOffset_ = 2 * frames;
        }
        std::swap(voices_, taken.voices);
        origin_ = taken.origin;
        startAt_ = taken.startAt;
        scheduledThrough_.reset();
        // A schedule that is no switch may carry number 0, and the settled number must not go
        // back.
        switching_ = std::max(switching_, taken.switchNumber);
        settled_.store(switching_, std::memory_order_release);
        return false;
    }
    if (switchAt_) {
        // A switch whose bar line is still ahead: a part switched again keeps the sink it
        // plays on until that bar line; the others let go of theirs now.
        for (auto& voice : taken.voices)
            for (const auto& playing : voices_)
                if (playing.previous && playing.previous != playing.send &&
                    playing.send == voice.previous)
                    voice.previous = playing.previous;
        // If a part moving from A to B is switched to C before the bar line, it now moves from A
        // to C. An old sink that no new voice names as previous has its notes released here.
        for (auto& playing : voices_) {
            if (!playing.previous || playing.previous == playing.send) continue;
            const bool kept =
                std::any_of(taken.voices.begin(), taken.voices.end(),
                            [&](const Voice& v) { return v.previous == playing.previous; });
            if (!kept) playing.previous->send(SampleFrames(0), allNotesOff, 3);
        }
    }
    std::swap(voices_, taken.voices);
    switching_ = taken.switchNumber;
    if (!switchAt_) {
        const double through = scheduledThrough_->value();
        const double bar = taken.switchEvery->value();
        // Rounds up to the first bar line not yet scheduled: with a bar of 4, 9.5 gives 12, but 8
        // gives 8, since a window leaves out its own end.
        switchAt_ = QuarterNotes(bar > 0 ? bar * std::ceil(through / bar) : through);
    }
    return true;
}

void PartPlayback::render(SampleFrames frameCount, const ClickRenderer& click) {
    const std::int64_t frames = frameCount.value();
    incoming_.tryTake([&](Schedule& taken) { take(taken, frames); });

    // Clearing scheduledThrough_ here makes playing begin afresh later instead of going on from
    // the old position.
    if (!click.playing() || voices_.empty()) {
        endSwitch(SampleFrames(0));
        scheduledThrough_.reset();
        startOffset_.reset();
        return;
    }

    const double rate = click.framesPerQuarter();
    const double now = (click.currentQuarter() - origin_).value();
    const double buffer = static_cast<double>(frames) / rate;

    double lower;
    // A gap this wide is treated as a jump of the click. Smaller ones are made up by a longer
    // window, or by sending nothing until the click catches up.
    if (scheduledThrough_ && std::abs(scheduledThrough_->value() - now) > 4 * buffer) {
        reset(SampleFrames(0));
        scheduledThrough_.reset();
    }
    if (scheduledThrough_)
        lower = scheduledThrough_->value();
    else if (!startOffset_)
        lower = now - buffer;
    else
        lower = now + static_cast<double>(*startOffset_ - frames) / rate;

    const double upper = now + buffer;
    startOffset_.reset();
    // After a small step back nothing is due; scheduledThrough_ stays as it is, so no event is
    // sent twice.
    if (lower >= upper) return;

    // A start beyond upper leaves this window empty and is kept for the next call; once reached it
    // is dropped, as later windows begin at or after it.
    if (startAt_) {
        lower = std::max(lower, startAt_->value());
        if (startAt_->value() <= upper) startAt_.reset();
    }
    for (auto& voice : voices_) {
        if (!voice.send) continue;
        const bool switching = switchAt_ && voice.previous && voice.previous != voice.send;
        if (!switching) {
            sendWindow(voice, *voice.send, lower, upper, now, rate, frames);
            continue;
        }
        // The old sink plays up to the bar line and lets go there; the new one from it.
        const double at = switchAt_->value();
        // For a window from 7.9 to 8.1 and a switch at 8, the old sink gets 7.9 to 8 and the new
        // one the rest. Note-offs from 8 on go to the new sink, so the old one needs allNotesOff
        // to end what it still holds.
        sendWindow(voice, *voice.previous, lower, std::min(upper, at), now, rate, frames);
        if (lower <= at && at < upper)
            if (const auto offset = offsetOf(at, now, rate, frames))
                voice.previous->send(SampleFrames(*offset), allNotesOff, 3);
        sendWindow(voice, *voice.send, std::max(lower, at), upper, now, rate, frames);
    }
    // Done after the loop because all voices share switchAt_. A switch exactly at upper belongs to
    // the next window.
    if (switchAt_ && switchAt_->value() < upper) {
        switchAt_.reset();
        settled_.store(switching_, std::memory_order_release);
    }
    scheduledThrough_ = QuarterNotes(upper);
}

void PartPlayback::sendWindow(Voice& voice, MIDISink& sink, double lower, double upper, double now,
                              double rate, std::int64_t frames) {
    if (lower >= upper) return;
    // Controllers go out before the window's notes, so a note finds those of its own frame already
    // sent.
    voice.loop.controlEvents(QuarterNotes(lower), QuarterNotes(upper), voice.controls);
    for (const auto& event : voice.controls) {
        if (event.size < 2) continue;
        const auto offset = offsetOf(event.quarter.value(), now, rate, frames);
        if (!offset) continue;
        sink.send(SampleFrames(*offset), event.data.data(), event.size);
    }
    voice.loop.noteEvents(QuarterNotes(lower), QuarterNotes(upper), voice.notes);
    for (const auto& event : voice.notes) {
        const auto offset = offsetOf(event.quarter.value(), now, rate, frames);
        if (!offset) continue;
        const std::uint8_t message[3] = {static_cast<std::uint8_t>(event.velocity ? 0x90 : 0x80),
                                         event.pitch, event.velocity};
        sink.send(SampleFrames(*offset), message, 3);
    }
}

}  // namespace cadrillo
