#pragma once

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
#include "app/audio/TakePlayer.h"
#include "core/analysis/TakeAnalysis.h"
#include "core/library/SongNode.h"
#include "core/model/BeatMap.h"
#include "core/model/Date.h"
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
class TakeFollowing;

// The takes of the songs while the application runs: recording with count-in and click,
// playing earlier takes, and their analyses. Made on first use and kept for the life of
// the process.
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

    MetronomeModel& metronome() const { return metronome_; }
    SongPlayer& nowPlaying() const { return nowPlaying_; }
    TakeRecorder& recorder() { return recorder_; }

    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

    // Links set by the application once both ends exist; they never keep the other
    // model alive.
    QPointer<StemSplitModel> stems;
    QPointer<PartsModel> parts;
    // Called when a take's bar one moved, with the take, its song and the shift.
    std::function<void(const Take&, const SongNode&, std::int64_t)> onBarOneMoved;

    // Stops a recording that counts in or runs, does nothing while one is saved, refuses
    // without a song, else starts recording into the song over the takes with those ids.
    void toggleRecording(std::optional<UUID> songID, const std::vector<UUID>& layers);

    // Recording a take or an idea.
    static constexpr std::string_view micRefusedMessage =
        "Cadrillo isn't allowed to use the microphone. Turn it on in Settings › Privacy & "
        "Security › Microphone.";
    static constexpr std::string_view layersFailurePrefix = "The layers couldn't play: ";
    // Added to the measured latency of every take, in milliseconds.
    static constexpr std::string_view latencyNudgeKey = "recordingLatencyNudgeMs";
    // The start of a take without click waits this long when layers are to play under it.
    static constexpr Seconds layersLead{0.15};
    static constexpr auto sourcePollInterval = std::chrono::milliseconds(5);
    static constexpr int sourcePolls = 100;
    static constexpr auto downbeatPollInterval = std::chrono::milliseconds(20);
    // Stops an idea being recorded; does nothing while a take is recorded or saved, nor
    // while an idea starts; else starts recording an idea for the Inbox.
    void toggleIdeaRecording();
    // The steps of the toggles, each run in a task of its own on the main thread; the
    // future finishes when the step has.
    QFuture<void> startRecording(const UUID& songID, const std::vector<UUID>& layers);
    QFuture<void> startIdeaRecording();
    QFuture<void> stopRecording();
    const std::optional<UUID>& recordingSongID() const { return recordingSongID_; }
    const std::string& recordingTitle() const { return recordingTitle_; }
    bool recordingIdea() const { return recordingIdea_; }
    bool startingIdea() const { return startingIdea_; }
    // The note of the recording in progress.
    const std::optional<RecordingNote>& pending() const { return pending_; }
    // Play the song's click part as the click from the downbeat's transport position, and
    // stop it; set by the application, whose parts model lies above this one. Unset, or
    // refused, the renderer's click sounds instead.
    std::function<bool(const InstrumentPart&, const SongNode&, QuarterNotes)> playBeatAsClick;
    std::function<void()> stopClickPart;
    // Asked before each start; the answer comes in a later task. Linux always answers yes.
    std::function<bool()> requestMicrophoneAccess = &TakeRecorder::requestMicrophoneAccess;

    // Makes the take the song's current take in "song.json", or clears it for none, and
    // reloads. A song that follows its takes keeps following (its switch is stored on).
    // Failures go to the library controller's error.
    void makeCurrent(const std::optional<Take>& take, const SongNode& song);

    // ---- Beats of takes and their bar one ----

    // What one beat search reads: the take's file and its Drums stem's, the song's tempo
    // as a hint, the meter and the chord changes followed on the take.
    struct BeatSearch {
        std::filesystem::path take;
        std::optional<std::filesystem::path> drums;
        std::optional<MeterBPM> hintBPM;
        std::int64_t beatsPerBar = 4;
        std::int64_t beatUnit = 4;
        std::vector<Seconds> chordChanges;
    };
    // Runs off the main thread; the beat finder with the application's reader unless a
    // test sets its own. An error counts as no beats.
    std::function<std::optional<BeatMap>(const BeatSearch&)> searchBeats;
    // The take whose beats the take uses: the take it was split from while that is in
    // the song, else itself.
    Take beatSource(const Take& take, const SongNode& song) const;
    // The beat map now in force for the take, found (and stored on its beat source)
    // when it has none or `again` is set; none when no steady beat was found. A bar one
    // placed by hand stays on the nearest new beat with `keepBarOne`. A second search of
    // the same beat source waits for the first.
    QFuture<std::optional<BeatMap>> findBeats(const Take& take, const SongNode& song, bool again,
                                              bool keepBarOne);
    // Makes the beat bar one, or moves bar one by that many beats, stopping at the ends;
    // the map is stored marked as moved by hand and the parts made from the take follow.
    void setBarOne(const Take& take, const SongNode& song, std::int64_t beat);
    void moveBarOne(const Take& take, const SongNode& song, std::int64_t beats);
    // The beat sources whose beats are being found now (`findingBeatsChanged`).
    const std::set<UUID>& findingBeats() const { return findingBeats_; }

    // Puts a finished recording where its note says: a new take of its song, or the Inbox
    // for an idea or a song that is gone; then removes the note. A failure is reported and
    // keeps the note, so the next recovery files it again.
    void fileRecording(const RecordingNote& note, const std::filesystem::path& file);
    // Files the recordings an interrupted run left (every note in the Recording folder but
    // the one being recorded), one at a time, converting a CAF to AAC off the main thread
    // first. Does nothing while a take is recorded. `recoveryFinished` follows.
    void recoverUnfinishedRecordings();

    // ---- Take playback and analyses ----
    // One state of a take's file: its size in bytes and its modification date.
    struct FileStamp {
        std::int64_t size = 0;
        Date modified{};

        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    // Through the song player: without a position plays or pauses the take, with one (a
    // second of the take's file) starts or seeks there; another take or another layering
    // loads it. Ignored while a take is recorded or saved.
    void playTake(const Take& take, const SongNode& song, bool withLayers,
                  std::optional<Seconds> from = std::nullopt);
    // The take of the song player's current item while it plays.
    std::optional<UUID> nowPlayingItem() const;
    void pausePlayback();
    // The take's analysis from memory or the disk cache; else none, and an analysis starts
    // unless the take's file failed before and has not changed since. Changes nothing
    // before it returns, as views call it while they draw.
    std::optional<TakeAnalysis> ensureAnalysis(const Take& take, const SongNode& song);
    // In the background, unless one runs for the take or the one held will do.
    void startAnalysis(const Take& take, const SongNode& song, bool withTempo);
    static std::optional<FileStamp> fileStamp(const std::filesystem::path& file);
    const std::map<UUID, TakeAnalysis>& analyses() const { return analyses_; }
    const std::set<UUID>& analyzing() const { return analyzing_; }
    // The stamp a take's file had when its analysis last failed.
    const std::map<UUID, FileStamp>& failedAnalyses() const { return failedAnalyses_; }
    const TakeAnalysisCache& cache() const { return *cache_; }
    Q_SIGNAL void analysesChanged();
    Q_SIGNAL void analyzingChanged();

    // ---- Following takes: the follow job, its inputs, steps and results ----
    TakeFollowing& following();

  signals:
    void phaseChanged();
    void errorMessageChanged();
    void recoveryFinished();
    void findingBeatsChanged();
    // Recording a take or an idea.
    void recordingSongIDChanged();
    void recordingTitleChanged();
    void recordingIdeaChanged();

  private:
    struct Recovery;
    void recoverNext(std::shared_ptr<Recovery> recovery);

    AppModel& model_;
    SongRecords& records_;
    MetronomeModel& metronome_;
    SongPlayer& nowPlaying_;
    Phase phase_ = Phase::idle;
    std::optional<QString> errorMessage_;
    TakeRecorder recorder_;
    bool recovering_ = false;
    bool recoverAgain_ = false;

    // ---- Take playback and analyses ----
    // In the caches folder's "Cadrillwork/Takes".
    static std::shared_ptr<const TakeAnalysisCache> makeAnalysisCache();
    std::map<UUID, TakeAnalysis> analyses_;
    std::set<UUID> analyzing_;
    std::map<UUID, FileStamp> failedAnalyses_;
    std::shared_ptr<const TakeAnalysisCache> cache_ = makeAnalysisCache();

    // Beats of takes
    void findBeatsOf(std::shared_ptr<QPromise<std::optional<BeatMap>>> promise, Take source,
                     SongNode song, bool again, bool keepBarOne);
    void storeBeats(std::shared_ptr<QPromise<std::optional<BeatMap>>> promise, UUID id,
                    SongNode song, std::optional<BeatMap> found, bool keepBarOne);
    void storeBarOne(const Take& take, const SongNode& song,
                     const std::function<BeatMap(const BeatMap&)>& move);
    void setFindingBeats(const UUID& id, bool finding);
    std::set<UUID> findingBeats_;

    // Recording a take or an idea.
    using StartSource = RecordingSink::StartHost;
    void startWhenAllowed(std::function<void()> start, std::shared_ptr<QPromise<void>> done);
    void beginTake(const UUID& songID, const std::vector<UUID>& layerIDs);
    void beginIdea();
    void pollSource(const UUID& take, StartSource source, int pollsLeft,
                    std::function<void(HostTime)> then);
    void playClickPart(const UUID& take, const InstrumentPart& part, const SongNode& song,
                       StartSource source, std::function<void()> then);
    void playLayers(const UUID& take, std::vector<Take> layers, const SongNode& song,
                    bool usesClick, StartSource source, std::function<void()> then);
    void waitForDownbeat(const UUID& take);
    void fileStopped(RecordingNote note, std::filesystem::path caf,
                     std::shared_ptr<QPromise<void>> done);
    void clearRecordingState();
    bool isRecordingTake(const UUID& take) const;
    void setRecordingSongID(std::optional<UUID> id);
    void setRecordingTitle(std::string title);
    void setRecordingIdea(bool idea);
    TakePlayer& player();
    std::optional<UUID> recordingSongID_;
    std::string recordingTitle_;
    bool recordingIdea_ = false;
    bool startingIdea_ = false;
    std::optional<RecordingNote> pending_;
    bool clickStartedByRecording_ = false;
    bool clickSilentDuringTake_ = false;
    // The click part playing for the take.
    std::optional<UUID> clickPartID_;
    std::unique_ptr<TakePlayer> player_;
};

}  // namespace cadrillo
