#pragma once

// What the takes model asks of the song player. The song player's area lies above this
// one, so the takes model reaches it through this interface, which the song player
// implements. Main thread only.

#include <optional>

#include "core/model/PlaybackQueue.h"
#include "core/model/QueueItem.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class SongPlayer {
  public:
    using Queue = PlaybackQueue<QueueItem>;

    virtual const std::optional<Queue>& queue() const = 0;
    virtual void setQueue(std::optional<Queue> queue) = 0;
    // The queue just set plays one take on its own, from its row: the player names that
    // take, not its song, until another queue is set.
    virtual void nameTheTake() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool withLayers() const = 0;
    virtual void setWithLayers(bool on) = 0;
    virtual void clearOverlay() = 0;
    // Another file (a click, a part) is set to sound over the current take.
    virtual bool hasOverlay() const = 0;
    // A second of the current take's file is the engine second plus this.
    virtual Seconds fileOffset() const = 0;

    // Loads the current item from an engine second and plays it.
    virtual void loadCurrent(Seconds second) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void togglePlayPause() = 0;
    // To an engine second; a failure goes to the player's error message. Publishes.
    virtual void seek(Seconds second) = 0;

  protected:
    ~SongPlayer() = default;
};

}  // namespace cadrillo
