/*
 * Each move copies the player's queue, changes the copy and hands it back whole through setQueue.
 * Moves to another item then call loadCurrent at second 0, after setQueue so that the new current
 * item is in place; repeat and shuffle stop at setQueue. Without a queue the moves do nothing,
 * apart from playAll, which makes one.
 */
#include "app/player/NowPlayingQueue.h"

#include <algorithm>

#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingMixer.h"
#include "app/player/NowPlayingModel.h"

namespace cadrillo {

NowPlayingQueue::NowPlayingQueue(NowPlayingModel& player) : player_(player) {}

void NowPlayingQueue::playAll(std::vector<QueueItem> items, std::int64_t start, bool shuffled) {
    // Checked before anything else is touched: an empty list sets the message and leaves the
    // current queue as it was.
    if (items.empty()) {
        player_.setErrorMessage(NowPlayingModel::nothingToPlayMessage);
        return;
    }
    player_.setWithLayers(true);
    player_.mixer().setOverlay(std::nullopt);
    player_.setQueue(NowPlayingModel::Queue(std::move(items), start, shuffled));
    player_.loadCurrent(Seconds(0));
}

void NowPlayingQueue::next() {
    if (!player_.queue()) return;
    NowPlayingModel::Queue moved = *player_.queue();
    // When there is nowhere to go, only the copy is dropped.
    if (!moved.advance(true)) return;
    player_.setQueue(std::move(moved));
    player_.loadCurrent(Seconds(0));
}

void NowPlayingQueue::previous() {
    if (!player_.queue()) return;
    // At 3.5 s the item restarts and the queue keeps its place; at exactly 3 s it steps back.
    if (player_.engine().currentTime() > restartThreshold) {
        player_.seek(Seconds(0));
        return;
    }
    NowPlayingModel::Queue moved = *player_.queue();
    moved.stepBack();
    player_.setQueue(std::move(moved));
    player_.loadCurrent(Seconds(0));
}

void NowPlayingQueue::cycleRepeat() {
    if (!player_.queue()) return;
    NowPlayingModel::Queue changed = *player_.queue();
    constexpr auto modes = allCases<NowPlayingModel::Repeat>();
    const auto at = std::find(modes.begin(), modes.end(), changed.repeatMode) - modes.begin();
    // Wraps around: were there three modes, the last, at 2, would give 3 % 3 = 0.
    changed.repeatMode = modes[static_cast<std::size_t>(at + 1) % modes.size()];
    player_.setQueue(std::move(changed));
}

void NowPlayingQueue::toggleShuffle() {
    if (!player_.queue()) return;
    NowPlayingModel::Queue changed = *player_.queue();
    changed.setShuffled(!changed.isShuffled);
    player_.setQueue(std::move(changed));
}

void NowPlayingQueue::jumpTo(std::int64_t upcoming) {
    if (!player_.queue()) return;
    NowPlayingModel::Queue moved = *player_.queue();
    moved.jump(upcoming);
    player_.setQueue(std::move(moved));
    player_.loadCurrent(Seconds(0));
}

}  // namespace cadrillo
