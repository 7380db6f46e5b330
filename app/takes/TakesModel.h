#pragma once

// The takes of the songs while the application runs: recording with count-in and click,
// playing earlier takes, and their analyses. Made on first use and kept for the life of
// the process.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/audio/SongPlayer.h"
#include "app/takes/TakeRecording.h"
#include "app/takes/TakesBeats.h"
#include "core/analysis/TakeAnalysis.h"
#include "core/library/FileStamp.h"
#include "core/library/SongNode.h"
#include "core/model/BeatMap.h"
#include "core/model/Take.h"
#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "platform/audio/RecordingNote.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
class SongRecords;
class MetronomeModel;
class PartsModel;
class StemSplitModel;
struct SongNode;
class TakeAnalysisCache;

class TakesModel : public QObject {
    Q_OBJECT

  public:
    enum class Phase { idle, countingIn, recording, saving };

    static constexpr std::string_view noSongMessage = "Open a song to record into it.";
    static constexpr std::string_view startFailurePrefix = "Recording couldn't start: ";

    // The recordings in progress and those a crash left go in the application data's
    // "Cadrillwork/Recording".
    TakesModel(LibraryModels& models, MetronomeModel& metronome, SongPlayer& nowPlaying,
               QObject* parent = nullptr);
    ~TakesModel() override;

    AppModel& model() const { return model_; }
    MetronomeModel& metronome() const { return metronome_; }
    SongPlayer& nowPlaying() const { return nowPlaying_; }
    TakeRecorder& recorder() { return recorder_; }

    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    // The heading of the alert that shows the message: what failed.
    static QString errorTitle(const QString& message);

    // Links set by the application once both ends exist; they never keep the other
    // model alive.
    QPointer<StemSplitModel> stems;
    QPointer<PartsModel> parts;
    // Stops a recording that counts in or runs, does nothing while one is saved, refuses
    // without a song, else starts recording into the song over the takes with those ids.
    void toggleRecording(std::optional<UUID> songID, const std::vector<UUID>& layers);

    // Makes the take the song's current take in "song.json", or clears it for none, and
    // reloads. A song that follows its takes keeps following (its switch is stored on).
    // Failures go to the library controller's error. A take made current is announced
    // by currentTakeMade, with whether the song followed before.
    void makeCurrent(std::optional<Take> take, UUID songID);

    // Puts a finished recording where its note says: a new take of its song, or the Inbox
    // for an idea or a song that is gone; then removes the note. A failure is reported and
    // keeps the note, so the next recovery files it again. The disk's share runs on the
    // pool; the song is shown with its take, and `then` follows, on the main thread, unless
    // this model is gone by then.
    void fileRecording(const RecordingNote& note, const std::filesystem::path& file,
                       std::function<void()> then = {});
    // Files the recordings an interrupted run left (every note in the Recording folder but
    // the one being recorded, and a recording whose note is gone as an idea), one at a time,
    // converting a CAF to AAC off the main thread first. Does nothing while a take is
    // recorded. A recording that can't be recovered stays where it is for the next try.
    // errorMessage then names, in one notice, the takes recovered and where they went, and
    // the recordings that couldn't be and where they are (once a session for each file).
    // `recoveryFinished` follows.
    void recoverUnfinishedRecordings();
    // While the notice tells of recordings that couldn't be recovered: what its button that
    // lets them go says ("Move to Trash"). None otherwise.
    std::optional<QString> errorAction() const;
    // Moves those recordings (every file of theirs, their notes too) to the desktop's trash,
    // so no later start tries them again, and clears the notice; what can't be moved stays
    // and is told of.
    void actOnError();

    // ---- Take playback and analyses ----
    // Through the song player: without a position plays or pauses the take, with one (a
    // second of the take's file) starts or seeks there; another take or another layering
    // loads it. Ignored while a take is recorded or saved.
    void playTake(const Take& take, const SongNode& song, bool withLayers,
                  std::optional<Seconds> from = std::nullopt);
    // The take of the song player's current item while it plays.
    std::optional<UUID> nowPlayingItem() const;
    void pausePlayback();
    // The take's analysis held in memory; else none, and the disk cache is read on the pool:
    // what it holds comes with analysesChanged, and when it holds none an analysis starts
    // unless the take's file failed before and has not changed since. Changes nothing
    // before it returns, as views call it while they draw.
    std::optional<TakeAnalysis> ensureAnalysis(const Take& take, const SongNode& song);
    // In the background, unless one runs for the take or the one held will do.
    void startAnalysis(const Take& take, const SongNode& song, bool withTempo);
    const std::map<UUID, TakeAnalysis>& analyses() const { return analyses_; }
    const std::set<UUID>& analyzing() const { return analyzing_; }
    // The stamp a take's file had when its analysis last failed.
    const std::map<UUID, FileStamp>& failedAnalyses() const { return failedAnalyses_; }
    const TakeAnalysisCache& cache() const { return *cache_; }
    Q_SIGNAL void analysesChanged();
    Q_SIGNAL void analyzingChanged();

    // ---- Companions: recording takes and ideas, the beats of takes ----
    TakeRecording& recording() const { return *recording_; }
    TakesBeats& beats() const { return *beats_; }

  signals:
    void phaseChanged();
    void errorMessageChanged();
    void recoveryFinished();
    // A take was made current; `followed`: the song followed its takes before.
    void currentTakeMade(const Take& take, const UUID& songID, bool followed);
    // First thing in the destructor: work above the takes that calls back into them stops.
    void closing();

  private:
    struct Recovery;
    void recoverNext(std::shared_ptr<Recovery> recovery);
    // Tells of the takes recovered and of the recordings the recovery had to leave (those
    // not told of before), in one notice.
    void tellRecovery(const Recovery& recovery);
    // What filing a recording did: whether it is in the library, the title of the song it
    // went into (none: the Inbox), and what the user is told of it.
    struct Filing {
        bool filed = false;
        std::optional<std::string> song;
        std::optional<QString> message;
    };
    void fileInLibrary(const RecordingNote& note, const std::filesystem::path& file,
                       std::function<void(Filing)> then);
    struct Moved;
    // What the filing tells once its disk work is done, on the main thread.
    Filing filed(const RecordingNote& note, Moved moved);

    AppModel& model_;
    SongRecords& records_;
    MetronomeModel& metronome_;
    SongPlayer& nowPlaying_;
    Phase phase_ = Phase::idle;
    std::optional<QString> errorMessage_;
    TakeRecorder recorder_;
    bool recovering_ = false;
    bool recoverAgain_ = false;
    std::set<std::filesystem::path> toldUnrecovered_;
    // The recordings the notice shown tells of as kept.
    std::vector<std::filesystem::path> keptTold_;

    // ---- Take playback and analyses ----
    // In the caches folder's "Cadrillwork/Takes".
    static std::shared_ptr<const TakeAnalysisCache> makeAnalysisCache();
    std::map<UUID, TakeAnalysis> analyses_;
    std::set<UUID> analyzing_;
    // Takes whose cached analysis is being read on the pool.
    std::set<UUID> cacheReads_;
    std::map<UUID, FileStamp> failedAnalyses_;
    std::shared_ptr<const TakeAnalysisCache> cache_ = makeAnalysisCache();

    std::unique_ptr<TakeRecording> recording_;
    std::unique_ptr<TakesBeats> beats_;
};

}  // namespace cadrillo
