/*
 * Keeps the rate, the semitones and the volume within their ranges, passes them to the audio
 * engine and works out the tempo and key they give the current item. A setter stores the clamped
 * value through assignObserved, together with its signal, and then hands the stored member to the
 * engine. The tempo is the current take's where it has one and otherwise the song's, while the key
 * is the song's alone. Tempo and key are worked out on each call, so no copy of them can go stale.
 */
#include "app/player/NowPlayingSpeed.h"

#include <algorithm>
#include <cmath>

#include "app/player/AssignObserved.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingDetails.h"
#include "app/player/NowPlayingModel.h"
#include "core/library/SongNode.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/TimePitchNode.h"

namespace cadrillo {

NowPlayingSpeed::NowPlayingSpeed(NowPlayingModel& player) : player_(player) {}

std::optional<double> NowPlayingSpeed::baseBPM() const {
    const NowPlayingDetails& details = player_.details();
    if (const auto take = details.currentTake(); take && take->bpm)
        return static_cast<double>(take->bpm->value());
    if (const SongNode* song = details.currentSong(); song && song->meta.bpm)
        return static_cast<double>(song->meta.bpm->value());
    return std::nullopt;
}

std::optional<std::int64_t> NowPlayingSpeed::currentBPM() const {
    const auto base = baseBPM();
    if (!base) return std::nullopt;
    // Rounds to a whole number, halves upwards: 90 at rate 1.25 is 112.5 and gives 113.
    return static_cast<std::int64_t>(std::llround(*base * rate_));
}

std::optional<MusicalKey> NowPlayingSpeed::baseKey() const {
    const SongNode* song = player_.details().currentSong();
    if (!song || !song->meta.key) return std::nullopt;
    return MusicalKey::parse(*song->meta.key);
}

std::optional<MusicalKey> NowPlayingSpeed::currentKey() const {
    const auto base = baseKey();
    if (!base) return std::nullopt;
    return base->transposed(semitones_);
}

void NowPlayingSpeed::setRate(double rate) {
    assignObserved(this, rate_, std::clamp(rate, minRate, maxRate), &NowPlayingSpeed::rateChanged);
    player_.engine().timePitch().setRate(static_cast<float>(std::clamp(rate_, minRate, maxRate)));
    player_.details().updateNowPlayingInfo();
}

void NowPlayingSpeed::setBPM(std::int64_t bpm) {
    const NowPlayingDetails& details = player_.details();
    std::optional<std::int64_t> base;
    if (const auto take = details.currentTake(); take && take->bpm)
        base = take->bpm->value();
    else if (const SongNode* song = details.currentSong(); song && song->meta.bpm)
        base = song->meta.bpm->value();
    // A wish for 90 over a recorded 120 gives rate 0.75; 240 would give 2, which setRate holds at
    // 1.5. The check also keeps a base of zero out of the division.
    if (base && *base > 0) setRate(static_cast<double>(bpm) / static_cast<double>(*base));
}

void NowPlayingSpeed::setSemitones(int semitones) {
    assignObserved(this, semitones_, std::clamp(semitones, -maxSemitones, maxSemitones),
                   &NowPlayingSpeed::semitonesChanged);
    player_.engine().setSemitones(semitones_);
}

void NowPlayingSpeed::setVolume(double volume) {
    assignObserved(this, volume_, std::clamp(volume, 0.0, 1.0), &NowPlayingSpeed::volumeChanged);
    player_.engine().mainMixer().setVolume(static_cast<float>(std::clamp(volume_, 0.0, 1.0)));
}

}  // namespace cadrillo
