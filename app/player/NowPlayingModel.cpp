#include "app/player/NowPlayingModel.h"

#include "app/base/ArtImage.h"
#include "app/library/LibraryModels.h"
#include "app/player/MediaPlayer2.h"
#include "app/player/MusicEngine.h"

namespace cadrillo {

namespace {

template <class T, class Signal>
void assign(NowPlayingModel* self, T& field, T value, Signal signal) {
    if (field == value) return;
    field = std::move(value);
    emit(self->*signal)();
}

}  // namespace

NowPlayingModel::NowPlayingModel(LibraryModels& models, QObject* parent)
    : NowPlayingModel(models, std::make_unique<MusicEngine>(models.model.defaults()), true,
                      parent) {}

NowPlayingModel::NowPlayingModel(LibraryModels& models, std::unique_ptr<MusicEngine> engine,
                                 bool publish, QObject* parent)
    : QObject(parent), models_(models), engine_(std::move(engine)) {
    if (publish) mediaPlayer_ = std::make_unique<MediaPlayer2>(*this);
}

NowPlayingModel::~NowPlayingModel() = default;

AppModel& NowPlayingModel::model() const {
    return models_.model;
}

void NowPlayingModel::setQueue(std::optional<Queue> queue) {
    queue_ = std::move(queue);
    emit queueChanged();
}

void NowPlayingModel::setWithLayers(bool on) {
    assign(this, withLayers_, on, &NowPlayingModel::withLayersChanged);
}

void NowPlayingModel::setShowingFullPlayer(bool showing) {
    assign(this, showingFullPlayer_, showing, &NowPlayingModel::showingFullPlayerChanged);
}

void NowPlayingModel::setOverlay(std::optional<Overlay> overlay) {
    assign(this, overlay_, std::move(overlay), &NowPlayingModel::overlayChanged);
}

void NowPlayingModel::setRecordingGain(double gain) {
    assign(this, recordingGain_, gain, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setOverlayGain(double gain) {
    assign(this, overlayGain_, gain, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setRecordingMuted(bool muted) {
    assign(this, recordingMuted_, muted, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setOverlayMuted(bool muted) {
    assign(this, overlayMuted_, muted, &NowPlayingModel::overlayMixChanged);
}

void NowPlayingModel::setErrorMessage(std::optional<QString> message) {
    assign(this, errorMessage_, std::move(message), &NowPlayingModel::errorMessageChanged);
}

void NowPlayingModel::setIsPlaying(bool playing) {
    assign(this, isPlaying_, playing, &NowPlayingModel::isPlayingChanged);
}

void NowPlayingModel::setDuration(Seconds duration) {
    assign(this, duration_, duration, &NowPlayingModel::durationChanged);
}

const SongNode* NowPlayingModel::currentSong() const {
    return nullptr;
}
std::optional<Take> NowPlayingModel::currentTake() const {
    return std::nullopt;
}
QString NowPlayingModel::currentContext() const {
    return {};
}
std::optional<std::filesystem::path> NowPlayingModel::currentArtURL() const {
    return std::nullopt;
}
std::optional<double> NowPlayingModel::baseBPM() const {
    return std::nullopt;
}
std::optional<std::int64_t> NowPlayingModel::currentBPM() const {
    return std::nullopt;
}
std::optional<MusicalKey> NowPlayingModel::baseKey() const {
    return std::nullopt;
}
std::optional<MusicalKey> NowPlayingModel::currentKey() const {
    return std::nullopt;
}
std::vector<Take> NowPlayingModel::stemTakes() const {
    return {};
}
std::optional<Seconds> NowPlayingModel::currentTime(const UUID&) const {
    return std::nullopt;
}

void NowPlayingModel::playAll(std::vector<QueueItem>, std::int64_t, bool) {}
void NowPlayingModel::playWithOverlay(const Take&, const SongNode&, Overlay, Seconds) {}
void NowPlayingModel::loadCurrent(Seconds) {}
void NowPlayingModel::play() {}
void NowPlayingModel::pause() {}
void NowPlayingModel::togglePlayPause() {}
void NowPlayingModel::next() {}
void NowPlayingModel::previous() {}
void NowPlayingModel::cycleRepeat() {}
void NowPlayingModel::toggleShuffle() {}
void NowPlayingModel::jumpTo(std::int64_t) {}
void NowPlayingModel::seek(Seconds) {}
void NowPlayingModel::setRate(double) {}
void NowPlayingModel::setBPM(std::int64_t) {}
void NowPlayingModel::setSemitones(int) {}
void NowPlayingModel::setVolume(double) {}
void NowPlayingModel::setPlayingParts(bool) {}
void NowPlayingModel::setPartGain(const UUID&, double) {}
void NowPlayingModel::toggleMute(const UUID&) {}
void NowPlayingModel::applyPartGain(const UUID&) {}
void NowPlayingModel::applyOverlayMix() {}
void NowPlayingModel::updateNowPlayingInfo() {}
void NowPlayingModel::changePlaybackPosition(Seconds) {}
bool NowPlayingModel::isPublished() const {
    return mediaPlayer_ && mediaPlayer_->isPublished();
}
void NowPlayingModel::playbackEnded() {}
void NowPlayingModel::playbackStopped() {}
std::vector<TakeMix::Source> NowPlayingModel::resolveSources(std::vector<TakeMix::Source> sources) {
    return sources;
}
void NowPlayingModel::loadCurrentTrying(Seconds, std::int64_t) {}

}  // namespace cadrillo
