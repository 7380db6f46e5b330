#pragma once

// The song player: a queue of songs' current takes played through its own MusicEngine,
// with speed, key, master volume, a mixer for a take's stems or for an overlay over a
// take, and the desktop's media controls. One per process, made on first use beside the
// library's models and kept for the life of the process; nothing of it is saved.
// Main thread only.

#include <QObject>
#include <QString>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/audio/SongPlayer.h"
#include "app/audio/TakeMix.h"
#include "core/model/PlaybackQueue.h"
#include "core/model/QueueItem.h"
#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/theory/MusicalKey.h"

namespace cadrillo {

class AppModel;
class ArtImage;
class MediaPlayer2;
class MusicEngine;
struct LibraryModels;
struct SongNode;

class NowPlayingModel : public QObject, public SongPlayer {
    Q_OBJECT

  public:
    using Queue = PlaybackQueue<QueueItem>;
    using Repeat = Queue::Repeat;

    // An audio file mixed over the current take, such as a part rendered to audio.
    struct Overlay {
        QString title;
        std::filesystem::path url;

        friend bool operator==(const Overlay&, const Overlay&) = default;
    };

    // What the desktop's media controls show of the current item.
    struct NowPlayingInfo {
        QString title;
        Seconds duration{0};
        Seconds elapsed{0};       // engine seconds
        double playbackRate = 0;  // `rate` while playing, else 0
        double defaultPlaybackRate = 1;
        std::optional<QString> artist;                // the project's title
        std::optional<QString> albumTitle;            // "Unsorted" outside albums
        std::optional<std::filesystem::path> artURL;  // the art the artwork was made from
        bool isPlaying = false;
    };

    static constexpr double minRate = 0.5;
    static constexpr double maxRate = 1.5;
    static constexpr int maxSemitones = 12;
    static constexpr double maxMixGain = 2;
    // previous() restarts the item when it has played longer than this.
    static constexpr Seconds restartThreshold{3};

    static inline const QString unsortedTitle = QStringLiteral("Unsorted");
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

    // ---- Observed state ----
    const std::optional<Queue>& queue() const override { return queue_; }
    // Replaces the queue as it stands (shuffle, repeat and Up Next act on it in place);
    // nothing reloads.
    void setQueue(std::optional<Queue> queue) override;
    bool isPlaying() const override { return isPlaying_; }
    bool withLayers() const override { return withLayers_; }
    void setWithLayers(bool on) override;
    Seconds duration() const { return duration_; }
    double rate() const { return rate_; }
    int semitones() const { return semitones_; }
    bool playingParts() const { return playingParts_; }
    const std::map<UUID, double>& partGains() const { return partGains_; }
    const std::set<UUID>& mutedParts() const { return mutedParts_; }
    bool showingFullPlayer() const { return showingFullPlayer_; }
    void setShowingFullPlayer(bool showing);
    const std::optional<Overlay>& overlay() const { return overlay_; }
    void setOverlay(std::optional<Overlay> overlay);
    void clearOverlay() override { setOverlay(std::nullopt); }
    // The overlay mixer's settings; it calls applyOverlayMix after setting them.
    double recordingGain() const { return recordingGain_; }
    void setRecordingGain(double gain);
    double overlayGain() const { return overlayGain_; }
    void setOverlayGain(double gain);
    bool recordingMuted() const { return recordingMuted_; }
    void setRecordingMuted(bool muted);
    bool overlayMuted() const { return overlayMuted_; }
    void setOverlayMuted(bool muted);
    double volume() const { return volume_; }
    // Shown by the library window's "Player" alert; none clears it.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

    // A second of the current take's file is the engine second plus this.
    Seconds fileOffset() const override { return fileOffset_; }

    // ---- Derived from the current item and the library's snapshot ----
    const SongNode* currentSong() const;
    std::optional<Take> currentTake() const;
    // "Project · Album" ("Unsorted" outside albums); empty when the song is not found.
    QString currentContext() const;
    std::optional<std::filesystem::path> currentArtURL() const;
    std::optional<double> baseBPM() const;
    std::optional<std::int64_t> currentBPM() const;
    std::optional<MusicalKey> baseKey() const;
    std::optional<MusicalKey> currentKey() const;
    std::vector<Take> stemTakes() const;
    // The playing position as a second of that take's file; none unless it is current.
    std::optional<Seconds> currentTime(const UUID& takeID) const;

    // ---- Playing ----
    // Plays the items from `start`, shuffled or not, with layers and no overlay.
    void playAll(std::vector<QueueItem> items, std::int64_t start, bool shuffled);
    // Plays one take with an overlay from a second of the take's file.
    void playWithOverlay(const Take& take, const SongNode& song, Overlay overlay,
                         Seconds fileSecond);
    // Loads the current item from an engine second and plays it; also for callers that
    // set the queue, layers and overlay themselves.
    void loadCurrent(Seconds second) override;
    void play() override;
    void pause() override;
    void togglePlayPause() override;
    void next();
    void previous();
    void cycleRepeat();
    // Shuffle on or off around the current item; nothing reloads.
    void toggleShuffle();
    // Makes that item of Up Next current and plays it from the start.
    void jumpTo(std::int64_t upcoming);
    // Seeks the engine to an engine second (callers with a second of the take's file
    // subtract fileOffset); an error goes to errorMessage. Publishes.
    void seek(Seconds second) override;

    // ---- Speed, key and volume ----
    void setRate(double rate);
    void setBPM(std::int64_t bpm);
    void setSemitones(int semitones);
    void setVolume(double volume);

    // ---- Mixers ----
    void setPlayingParts(bool on);
    void setPartGain(const UUID& takeID, double gain);
    void toggleMute(const UUID& takeID);
    void applyPartGain(const UUID& takeID);
    void applyOverlayMix();

    // ---- The desktop's media controls ----
    // Publishes what plays; nothing without a current item.
    void updateNowPlayingInfo();
    // What was last published; none before the first publication.
    const std::optional<NowPlayingInfo>& nowPlayingInfo() const { return nowPlayingInfo_; }
    // The artwork of the last publication: the art thumbnail for `artworkKey`.
    const std::optional<std::filesystem::path>& artworkKey() const { return artworkKey_; }
    const std::shared_ptr<const ArtImage>& artwork() const { return artwork_; }
    // The remote position change, as an engine second.
    void changePlaybackPosition(Seconds second);
    // Whether the player is on the session bus.
    bool isPublished() const;

  signals:
    void queueChanged();
    void isPlayingChanged();
    void withLayersChanged();
    void durationChanged();
    void rateChanged();
    void semitonesChanged();
    void playingPartsChanged();
    void partGainsChanged();
    void mutedPartsChanged();
    void showingFullPlayerChanged();
    void overlayChanged();
    void overlayMixChanged();
    void volumeChanged();
    void errorMessageChanged();
    // After every publication of the now-playing information.
    void nowPlayingInfoChanged();

  private:
    void playbackEnded();
    void playbackStopped();
    std::vector<TakeMix::Source> resolveSources(std::vector<TakeMix::Source> sources);
    void setIsPlaying(bool playing);
    void setDuration(Seconds duration);
    void loadCurrentTrying(Seconds second, std::int64_t triesLeft);
    // A stem's gain as its mixer sets it: 0 when muted, else its gain or 1.
    double stemGain(const UUID& takeID) const;

    LibraryModels& models_;
    std::unique_ptr<MusicEngine> engine_;
    std::unique_ptr<MediaPlayer2> mediaPlayer_;
    std::optional<Queue> queue_;
    bool isPlaying_ = false;
    bool withLayers_ = true;
    Seconds duration_{0};
    double rate_ = 1;
    int semitones_ = 0;
    bool playingParts_ = false;
    std::map<UUID, double> partGains_;
    std::set<UUID> mutedParts_;
    bool showingFullPlayer_ = false;
    std::optional<Overlay> overlay_;
    double recordingGain_ = 1;
    double overlayGain_ = 1;
    bool recordingMuted_ = false;
    bool overlayMuted_ = false;
    double volume_ = 1;
    std::optional<QString> errorMessage_;
    Seconds fileOffset_{0};
    std::optional<NowPlayingInfo> nowPlayingInfo_;
    std::optional<std::filesystem::path> artworkKey_;
    std::shared_ptr<const ArtImage> artwork_;
};

}  // namespace cadrillo
