#pragma once

// The moves through the song player's queue: playing a list, next and previous, repeat,
// shuffle and jumps into Up Next. Made with the player and owned by it; main thread only.

#include <cstdint>
#include <vector>

#include "core/model/QueueItem.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class NowPlayingModel;

class NowPlayingQueue {
  public:
    // previous() restarts the item when it has played longer than this.
    static constexpr Seconds restartThreshold{3};

    explicit NowPlayingQueue(NowPlayingModel& player);

    // Plays the items from `start`, shuffled or not, with layers and no overlay.
    void playAll(std::vector<QueueItem> items, std::int64_t start, bool shuffled);
    void next();
    void previous();
    void cycleRepeat();
    // Shuffle on or off around the current item; nothing reloads.
    void toggleShuffle();
    // Makes that item of Up Next current and plays it from the start.
    void jumpTo(std::int64_t upcoming);

  private:
    NowPlayingModel& player_;
};

}  // namespace cadrillo
