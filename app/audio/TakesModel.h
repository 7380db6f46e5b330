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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/audio/TakePlayer.h"
#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "platform/audio/RecordingNote.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
class SongRecords;
class MetronomeModel;
class NowPlayingModel;
class PartsModel;
class StemSplitModel;
struct SongNode;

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
    TakesModel(LibraryModels& models, MetronomeModel& metronome, NowPlayingModel& nowPlaying,
               QObject* parent = nullptr);
    ~TakesModel() override;

    MetronomeModel& metronome() const { return metronome_; }
    NowPlayingModel& nowPlaying() const { return nowPlaying_; }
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
    // Pauses the song player before a start; set by the application, which makes the
    // player above this model.
    std::function<void()> pauseSongPlayer;
    // Asked before each start; the answer comes in a later task. Linux always answers yes.
    std::function<bool()> requestMicrophoneAccess = &TakeRecorder::requestMicrophoneAccess;

    // Makes the take the song's current take in "song.json", or clears it for none, and
    // reloads. A song that follows its takes keeps following (its switch is stored on).
    // Failures go to the library controller's error.
    void makeCurrent(const std::optional<Take>& take, const SongNode& song);

    // Puts a finished recording where its note says: a new take of its song, or the Inbox
    // for an idea or a song that is gone; then removes the note. A failure is reported and
    // keeps the note, so the next recovery files it again.
    void fileRecording(const RecordingNote& note, const std::filesystem::path& file);
    // Files the recordings an interrupted run left (every note in the Recording folder but
    // the one being recorded), one at a time, converting a CAF to AAC off the main thread
    // first. Does nothing while a take is recorded. `recoveryFinished` follows.
    void recoverUnfinishedRecordings();

  signals:
    void phaseChanged();
    void errorMessageChanged();
    void recoveryFinished();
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
    NowPlayingModel& nowPlaying_;
    Phase phase_ = Phase::idle;
    std::optional<QString> errorMessage_;
    TakeRecorder recorder_;
    bool recovering_ = false;
    bool recoverAgain_ = false;

    // Recording a take or an idea.
    using StartSource = RecordingSink::StartHost;
    void startWhenAllowed(std::function<void()> start, std::shared_ptr<QPromise<void>> done);
    void beginTake(const UUID& songID, const std::vector<UUID>& layerIDs);
    void beginIdea();
    void pollSource(const UUID& take, StartSource source, int pollsLeft,
                    std::function<void(HostTime)> then);
    void playClickPart(const UUID& take, StartSource source, std::function<void()> then);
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
    std::unique_ptr<TakePlayer> player_;
};

}  // namespace cadrillo
