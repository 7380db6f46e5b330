#pragma once

// The song player: a queue of songs' current takes played through its own MusicEngine,
// with speed, key, master volume, a mixer for a take's stems or for an overlay over a
// take, and the desktop's media controls. One per process, made on first use beside the
// library's models and kept for the life of the process; nothing of it is saved.
// Main thread only.

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/audio/SongPlayer.h"
#include "app/audio/TakeMix.h"
#include "app/player/NowPlayingDetails.h"
#include "app/player/NowPlayingMixer.h"
#include "app/player/NowPlayingQueue.h"
#include "app/player/NowPlayingSpeed.h"
#include "core/model/PlaybackQueue.h"
#include "core/model/QueueItem.h"
#include "core/model/Take.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class AppModel;
class MusicEngine;
struct LibraryModels;
struct SongNode;

// Its queue moves, what plays now with the media controls, speed and key, and mixers are
// companions made with it (queueControls(), details(), speed(), mixer()).
class NowPlayingModel : public QObject, public SongPlayer {
    Q_OBJECT

  public:
    using Queue = PlaybackQueue<QueueItem>;
    using Repeat = Queue::Repeat;

    static inline const QString nothingToPlayMessage = QStringLiteral(
        "Nothing to play yet: pick a current take on the songs first (at the top of each song).");

    // On the chosen playback output, published on the session bus when there is one.
    explicit NowPlayingModel(LibraryModels& models, QObject* parent = nullptr);
    // With the engine given (an offline one in tests); `publish` false keeps the player
    // off the session bus.
    NowPlayingModel(LibraryModels& models, std::unique_ptr<MusicEngine> engine, bool publish,
                    QObject* parent = nullptr);
    ~NowPlayingModel() override;

    AppModel& model() const;
    LibraryModels& models() const { return models_; }
    MusicEngine& engine() const { return *engine_; }

    NowPlayingQueue& queueControls() const { return *queueControls_; }
    NowPlayingDetails& details() const { return *details_; }
    NowPlayingSpeed& speed() const { return *speed_; }
    NowPlayingMixer& mixer() const { return *mixer_; }

    // ---- Observed state ----
    const std::optional<Queue>& queue() const override { return queue_; }
    // Replaces the queue as it stands (shuffle, repeat and Up Next act on it in place);
    // nothing reloads.
    void setQueue(std::optional<Queue> queue) override;
    void nameTheTake() override;
    // What plays is named by its take's title (a take played from its row or with an
    // overlay), not by its song's.
    bool namesTake() const { return namesTake_; }
    bool isPlaying() const override { return isPlaying_; }
    bool withLayers() const override { return withLayers_; }
    void setWithLayers(bool on) override;
    Seconds duration() const { return duration_; }
    bool showingFullPlayer() const { return showingFullPlayer_; }
    void setShowingFullPlayer(bool showing);
    // The take plays on as it is; the next play from a pause plays it without the overlay.
    void clearOverlay() override;
    bool hasOverlay() const override;
    // Shown by the library window's "Player" alert; none clears it.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

    // A second of the current take's file is the engine second plus this.
    Seconds fileOffset() const override { return fileOffset_; }

    // ---- Playing ----
    // Plays one take with an overlay from a second of the take's file.
    void playWithOverlay(const Take& take, const SongNode& song, NowPlayingMixer::Overlay overlay,
                         Seconds fileSecond);
    // Loads the current item from an engine second and plays it; also for callers that
    // set the queue, layers and overlay themselves.
    void loadCurrent(Seconds second) override;
    void play() override;
    void pause() override;
    void togglePlayPause() override;
    // Seeks the engine to an engine second (callers with a second of the take's file
    // subtract fileOffset); an error goes to errorMessage. Publishes.
    void seek(Seconds second) override;

  signals:
    void queueChanged();
    void isPlayingChanged();
    void withLayersChanged();
    void durationChanged();
    void showingFullPlayerChanged();
    void errorMessageChanged();

  private:
    // A start that failed, naming what was to play.
    QString startFailure(const QString& reason) const;
    void playbackEnded();
    void playbackStopped();
    std::vector<TakeMix::Source> resolveSources(std::vector<TakeMix::Source> sources);
    void setIsPlaying(bool playing);
    void setDuration(Seconds duration);
    void loadCurrentTrying(Seconds second, std::int64_t triesLeft);

    LibraryModels& models_;
    std::unique_ptr<MusicEngine> engine_;
    std::optional<Queue> queue_;
    bool namesTake_ = false;
    bool isPlaying_ = false;
    bool withLayers_ = true;
    Seconds duration_{0};
    bool showingFullPlayer_ = false;
    std::optional<QString> errorMessage_;
    Seconds fileOffset_{0};
    // The engine's mix holds the overlay's file.
    bool overlayLoaded_ = false;
    std::unique_ptr<NowPlayingQueue> queueControls_;
    std::unique_ptr<NowPlayingSpeed> speed_;
    std::unique_ptr<NowPlayingMixer> mixer_;
    std::unique_ptr<NowPlayingDetails> details_;
};

}  // namespace cadrillo
