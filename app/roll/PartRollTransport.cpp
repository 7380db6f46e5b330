/*
 * Forwards each transport action of the roll to the parts model's player or recording, reading the
 * host's current part and song at each call. No playing state is kept here, so nothing can go
 * stale when the host changes part.
 */
#include "app/roll/PartRollTransport.h"

#include "app/parts/PartRecording.h"
#include "app/parts/PartsPlayer.h"
#include "app/roll/PartRollHost.h"

namespace cadrillo {

std::optional<QuarterNotes> PartRollTransport::playPosition() const {
    return host_.parts().player().playPosition(host_.part(), host_.song());
}

// True when this part plays alone, or when its song plays and the part isn't muted.
bool PartRollTransport::isPlaying() const {
    const auto& playing = host_.parts().playing();
    if (!playing) return false;
    if (*playing == PartsModel::Playing::part(host_.part().id)) return true;
    return *playing == PartsModel::Playing::song(host_.song().meta.id) && !host_.part().muted;
}

void PartRollTransport::togglePlay() {
    PartsModel& parts = host_.parts();
    // Only the part playing alone is stopped; while the song plays, this goes on to start the
    // part.
    if (parts.playing() == PartsModel::Playing::part(host_.part().id)) {
        parts.player().stop();
        return;
    }
    parts.player().playPart(host_.song(), host_.part().id);
}

void PartRollTransport::returnToStart() {
    host_.parts().player().returnToStart(host_.part().id, host_.song());
}

void PartRollTransport::previewNote(std::uint8_t pitch) {
    host_.parts().player().preview(pitch, host_.part());
}

void PartRollTransport::keyDown(std::uint8_t pitch, std::uint8_t velocity) {
    host_.parts().recording().keyDown(pitch, velocity, host_.part(), false);
}

void PartRollTransport::keyUp(std::uint8_t pitch) {
    host_.parts().recording().keyUp(pitch);
}

}  // namespace cadrillo
