// Playing takes through the song player.

#include <algorithm>

#include "app/takes/TakesModel.h"
#include "core/library/SongNode.h"

namespace cadrillo {

void TakesModel::playTake(const Take& take, const SongNode& song, bool withLayers,
                          std::optional<Seconds> from) {
    if (phase_ != Phase::idle) return;
    SongPlayer& player = nowPlaying_;
    const auto current = player.queue() ? player.queue()->current() : std::nullopt;
    // A take playing under an overlay is reloaded alone: a plain play never keeps the click
    // or part that was put over it.
    if (current && current->takeID == take.id && player.withLayers() == withLayers &&
        !player.hasOverlay()) {
        if (!from) {
            player.togglePlayPause();
            return;
        }
        player.seek(*from - player.fileOffset());
        if (!player.isPlaying()) player.play();
        return;
    }
    player.setWithLayers(withLayers);
    player.clearOverlay();
    player.setQueue(SongPlayer::Queue({QueueItem{song.id(), take.id}}, 0, false));
    player.nameTheTake();
    const Seconds second = from.value_or(Seconds(0)) - take.latencyOffset;
    player.loadCurrent(std::max(second, Seconds(0)));
}

std::optional<UUID> TakesModel::nowPlayingItem() const {
    if (!nowPlaying_.isPlaying() || !nowPlaying_.queue()) return std::nullopt;
    const auto current = nowPlaying_.queue()->current();
    if (!current) return std::nullopt;
    return current->takeID;
}

void TakesModel::pausePlayback() {
    nowPlaying_.pause();
}

}  // namespace cadrillo
