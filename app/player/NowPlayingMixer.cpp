/*
 * Keeps the gains and mutes of two mixers and passes them to the engine's players as volumes.
 * Values are stored as given and limited to 0...maxMixGain when they are applied, so they outlast
 * a reload of the mix. The stems' setters apply themselves at once, while the overlay's wait for
 * applyOverlayMix. Switching between take and stems changes the sources, so it reloads through the
 * player.
 */
#include "app/player/NowPlayingMixer.h"

#include <algorithm>

#include "app/player/AssignObserved.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingDetails.h"
#include "app/player/NowPlayingModel.h"
#include "platform/audio/AudioPlayerNode.h"

namespace cadrillo {

NowPlayingMixer::NowPlayingMixer(NowPlayingModel& player) : player_(player) {}

double NowPlayingMixer::stemGain(const UUID& takeID) const {
    if (mutedParts_.contains(takeID)) return 0;
    const auto found = partGains_.find(takeID);
    return found == partGains_.end() ? 1.0 : found->second;
}

void NowPlayingMixer::setPlayingParts(bool on) {
    if (on == playingParts_) return;
    playingParts_ = on;
    emit playingPartsChanged();
    // Read before loadCurrent, which replaces the mix. `playingParts_` is already set by then,
    // because the reload picks its sources by it.
    const Seconds position = player_.engine().currentTime();
    const bool wasPlaying = player_.isPlaying();
    player_.loadCurrent(position);
    // loadCurrent starts playback, so a paused player has to be paused again.
    if (!wasPlaying) player_.pause();
}

void NowPlayingMixer::setPartGain(const UUID& takeID, double gain) {
    auto found = partGains_.find(takeID);
    if (found == partGains_.end() || found->second != gain) {
        partGains_[takeID] = gain;
        emit partGainsChanged();
    }
    applyPartGain(takeID);
}

void NowPlayingMixer::toggleMute(const UUID& takeID) {
    // erase returns 0 when the part wasn't muted, and then it is inserted. Its gain stays in
    // `partGains_`, so unmuting brings it back.
    if (!mutedParts_.erase(takeID)) mutedParts_.insert(takeID);
    emit mutedPartsChanged();
    applyPartGain(takeID);
}

void NowPlayingMixer::applyPartGain(const UUID& takeID) {
    if (!playingParts_) return;
    const auto stems = player_.details().stemTakes();
    const auto found = std::find_if(stems.begin(), stems.end(),
                                    [&](const Take& stem) { return stem.id == takeID; });
    if (found == stems.end()) return;
    const auto index = static_cast<std::size_t>(found - stems.begin());
    MusicEngine& engine = player_.engine();
    if (index < engine.trackCount())
        engine.player(index).setVolume(
            static_cast<float>(std::clamp(stemGain(takeID), 0.0, maxMixGain)));
}

void NowPlayingMixer::setOverlay(std::optional<Overlay> overlay) {
    assignObserved(this, overlay_, std::move(overlay), &NowPlayingMixer::overlayChanged);
}

void NowPlayingMixer::setRecordingGain(double gain) {
    assignObserved(this, recordingGain_, gain, &NowPlayingMixer::overlayMixChanged);
}

void NowPlayingMixer::setOverlayGain(double gain) {
    assignObserved(this, overlayGain_, gain, &NowPlayingMixer::overlayMixChanged);
}

void NowPlayingMixer::setRecordingMuted(bool muted) {
    assignObserved(this, recordingMuted_, muted, &NowPlayingMixer::overlayMixChanged);
}

void NowPlayingMixer::setOverlayMuted(bool muted) {
    assignObserved(this, overlayMuted_, muted, &NowPlayingMixer::overlayMixChanged);
}

// Player 0 is taken as the recording and player 1 as the overlay, which loadCurrentTrying appends
// last. A gain of 2.5 is applied as 2, a muted one as 0.
void NowPlayingMixer::applyOverlayMix() {
    if (!overlay_) return;
    const auto gainOf = [](bool muted, double gain) {
        return static_cast<float>(muted ? 0.0 : std::clamp(gain, 0.0, maxMixGain));
    };
    MusicEngine& engine = player_.engine();
    if (engine.trackCount() >= 1)
        engine.player(0).setVolume(gainOf(recordingMuted_, recordingGain_));
    if (engine.trackCount() >= 2) engine.player(1).setVolume(gainOf(overlayMuted_, overlayGain_));
}

void NowPlayingMixer::prepareOverlay(const Overlay& overlay) {
    // Set directly, not through setPlayingParts, which would reload the mix; the caller loads it
    // afterwards.
    assignObserved(this, playingParts_, false, &NowPlayingMixer::playingPartsChanged);
    // Compares with the overlay still set, so this must run before setOverlay; afterwards the
    // titles would match and the old gains would stay.
    if (!overlay_ || overlay_->title != overlay.title) {
        setRecordingGain(1);
        setOverlayGain(1);
        setRecordingMuted(false);
        setOverlayMuted(false);
    }
}

}  // namespace cadrillo
