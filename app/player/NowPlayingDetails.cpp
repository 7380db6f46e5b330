/*
 * Answers what is playing by looking up the queue's current item in the library's snapshot at each
 * call, so nothing is kept but the last publication and its artwork. Song and take are found by ID
 * and either can be missing, which gives an empty text or no value. The player calls
 * updateNowPlayingInfo after a change; the info is stored, then the media controls and listeners
 * are told. A position change from outside goes back to the player through a queued call.
 */
#include "app/player/NowPlayingDetails.h"

#include <QPointer>

#include "app/base/ArtImage.h"
#include "app/library/LibraryModels.h"
#include "app/player/MediaPlayer2.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/NowPlayingSpeed.h"
#include "core/library/WorkFolder.h"

namespace cadrillo {

// Runs inside the player's constructor, before its `details_` is set, so MediaPlayer2's
// constructor must not use details(). With `publish` false `mediaPlayer_` stays null.
NowPlayingDetails::NowPlayingDetails(NowPlayingModel& player, bool publish) : player_(player) {
    if (publish)
        mediaPlayer_ = std::make_unique<MediaPlayer2>(
            player, player.model().services().workFolder / WorkFolder::nowPlayingArt);
}

// Defined here because destroying the unique_ptr needs the complete MediaPlayer2, which the header
// only declares.
NowPlayingDetails::~NowPlayingDetails() = default;

const SongNode* NowPlayingDetails::currentSong() const {
    const auto& queue = player_.queue();
    if (!queue) return nullptr;
    const auto item = queue->current();
    return item ? player_.model().snapshot().song(item->songID) : nullptr;
}

std::optional<Take> NowPlayingDetails::currentTake() const {
    const SongNode* song = currentSong();
    if (!song) return std::nullopt;
    // A song was found, so the queue and its current item exist and need no second check.
    const UUID takeID = player_.queue()->current()->takeID;
    for (Take& take : song->takes())
        if (take.id == takeID) return std::move(take);
    return std::nullopt;
}

QString NowPlayingDetails::currentContext() const {
    const SongNode* song = currentSong();
    if (!song) return {};
    const auto location = player_.model().snapshot().location(song->id());
    if (!location || !location->project) return {};
    return QString::fromStdString(location->project->title()) + QStringLiteral(" · ") +
           (location->album ? QString::fromStdString(location->album->title()) : unsortedTitle);
}

QString NowPlayingDetails::currentTitle() const {
    const SongNode* song = currentSong();
    if (!song) return {};
    if (player_.namesTake())
        if (const auto take = currentTake()) return QString::fromStdString(take->title);
    return QString::fromStdString(song->title());
}

QString NowPlayingDetails::currentSubject() const {
    const SongNode* song = currentSong();
    if (!song) return {};
    const auto quoted = [](const std::string& text) {
        return QStringLiteral("\u201C") + QString::fromStdString(text) + QStringLiteral("\u201D");
    };
    if (player_.namesTake())
        if (const auto take = currentTake())
            return quoted(take->title) + QStringLiteral(" of ") + quoted(song->title());
    return quoted(song->title());
}

std::optional<std::filesystem::path> NowPlayingDetails::currentArtURL() const {
    const SongNode* song = currentSong();
    if (!song) return std::nullopt;
    return player_.model().snapshot().artURLForSong(song->id());
}

std::vector<Take> NowPlayingDetails::stemTakes() const {
    std::vector<Take> stems;
    const SongNode* song = currentSong();
    const auto take = currentTake();
    if (!song || !take) return stems;
    // The order of the song's takes is kept: applyPartGain uses a stem's position in this list as
    // its player index.
    for (Take& candidate : song->takes())
        if (candidate.stemOf == take->id) stems.push_back(std::move(candidate));
    return stems;
}

std::optional<Seconds> NowPlayingDetails::currentTime(const UUID& takeID) const {
    const auto& queue = player_.queue();
    if (!queue) return std::nullopt;
    const auto item = queue->current();
    if (!item || item->takeID != takeID) return std::nullopt;
    // With an engine second of 10 and a file offset of 0.2 the result is 10.2.
    return Seconds(player_.engine().currentTime().value() + player_.fileOffset().value());
}

void NowPlayingDetails::updateNowPlayingInfo() {
    const auto& queue = player_.queue();
    if (!queue || !queue->current()) return;
    const SongNode* song = currentSong();
    const double rate = player_.speed().rate();
    const bool isPlaying = player_.isPlaying();
    NowPlayingInfo info;
    info.title = song ? QString::fromStdString(song->title()) : QString();
    info.duration = player_.duration();
    info.elapsed = player_.engine().currentTime();
    // A rate of 0 says that the position stands still; the chosen speed stays readable in
    // `defaultPlaybackRate`.
    info.playbackRate = isPlaying ? rate : 0.0;
    info.defaultPlaybackRate = rate;
    info.isPlaying = isPlaying;
    if (song)
        if (const auto location = player_.model().snapshot().location(song->id());
            location && location->project) {
            info.artist = QString::fromStdString(location->project->title());
            info.albumTitle =
                location->album ? QString::fromStdString(location->album->title()) : unsortedTitle;
        }
    const auto artURL = currentArtURL();
    // The image is asked for again only when the path changes; a path that gave no image isn't
    // retried until then.
    if (artURL != artworkKey_) {
        artworkKey_ = artURL;
        artwork_ = artURL ? player_.models().art.artImage(artURL) : nullptr;
    }
    if (artwork_) info.artURL = artworkKey_;
    // Stored before the two announcements, so that a reader of nowPlayingInfo() finds the new
    // values.
    nowPlayingInfo_ = std::move(info);
    if (mediaPlayer_) mediaPlayer_->publish();
    emit nowPlayingInfoChanged();
}

void NowPlayingDetails::changePlaybackPosition(Seconds second) {
    QPointer<NowPlayingModel> player(&player_);
    // Qt drops the queued call if this object is gone by then; the QPointer covers the player
    // itself.
    QMetaObject::invokeMethod(
        this,
        [player, second] {
            if (player) player->seek(second);
        },
        Qt::QueuedConnection);
}

bool NowPlayingDetails::isPublished() const {
    return mediaPlayer_ && mediaPlayer_->isPublished();
}

}  // namespace cadrillo
