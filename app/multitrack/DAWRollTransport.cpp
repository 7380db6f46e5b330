/*
 * Converts between positions on the session's timeline and positions in the clip's own material,
 * which begins at the clip's offset. playPosition() goes from the session to the clip,
 * togglePlay() the other way; both look the clip up afresh.
 */
#include "app/multitrack/DAWRollTransport.h"

#include <algorithm>
#include <cmath>

#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRollHost.h"

namespace cadrillo {

std::optional<QuarterNotes> DAWRollTransport::playPosition() const {
    DAWModel& daw = host_.daw();
    if (!daw.transport().isPlaying()) return std::nullopt;
    const std::optional<DAWClip> hosted = host_.clip();
    if (!hosted || hosted->length.value() <= 0) return std::nullopt;
    // For a clip at 16 with length 4, 2 loops and offset 1, session position 22 gives d = 6, which
    // is inside the 8 quarter notes of both passes; 6 modulo 4 is 2, and the offset makes it 3.
    const double d = daw.playback().state().position().value() - hosted->start.value();
    const double length = hosted->length.value();
    if (d < 0 || d >= length * static_cast<double>(hosted->loops)) return std::nullopt;
    return QuarterNotes(std::fmod(d, length)) + hosted->offset;
}

bool DAWRollTransport::isPlaying() const {
    return host_.daw().transport().isPlaying();
}

void DAWRollTransport::togglePlay() {
    const std::optional<DAWClip> hosted = host_.clip();
    if (!hosted) return;
    DAWModel& daw = host_.daw();
    // A press while the start waits for the session's sounds calls it off, as the session's
    // own ▶ does, whose "Loading…" shows the wait.
    if (daw.transport().isPlaying() || daw.transport().waitingStart()) {
        daw.transport().stop();
        return;
    }
    // The reverse way, always into the first pass: with the same clip a cursor at 3 starts the
    // session at 18. A cursor before the offset starts at the clip's beginning.
    const QuarterNotes into =
        std::min(hosted->length, std::max(QuarterNotes(0), host_.cursor() - hosted->offset));
    daw.transport().playWhenLoaded(hosted->start + into);
}

void DAWRollTransport::returnToStart() {
    const std::optional<DAWClip> hosted = host_.clip();
    host_.setCursor(hosted ? hosted->offset : QuarterNotes(0));
}

void DAWRollTransport::previewNote(std::uint8_t pitch) {
    keyDown(pitch, host_.defaultNote().velocity);
}

void DAWRollTransport::keyDown(std::uint8_t pitch, std::uint8_t velocity) {
    if (const std::optional<DAWClip> hosted = host_.clip())
        host_.daw().playback().audition(hosted->lane, pitch, velocity);
}

}  // namespace cadrillo
