#pragma once

// Recording a take or an idea for the takes model: the starts with count-in, click part and
// layers, the stop and the filing of what was recorded.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/takes/TakePlayer.h"
#include "core/library/SongNode.h"
#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "platform/audio/RecordingNote.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo {

class TakesModel;

class TakeRecording : public QObject {
    Q_OBJECT

  public:
    explicit TakeRecording(TakesModel& takes);
    ~TakeRecording() override;

    static constexpr std::string_view micRefusedMessage =
        "Cadrillo isn't allowed to use the microphone. Allow it in your system's privacy "
        "settings for the microphone.";
    static constexpr std::string_view layersFailurePrefix = "The layers couldn't play: ";
    // Added to the measured latency of every take, in milliseconds.
    static constexpr std::string_view latencyNudgeKey = "recordingLatencyNudgeMs";
    // The start of a take without click waits this long when layers are to play under it.
    static constexpr Seconds layersLead{0.15};
    static constexpr auto sourcePollInterval = std::chrono::milliseconds(5);
    static constexpr int sourcePolls = 100;
    static constexpr auto downbeatPollInterval = std::chrono::milliseconds(20);
    // How often a running take looks whether its file stopped taking the input.
    static constexpr auto capturePollInterval = std::chrono::milliseconds(50);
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
    // stop that part (by its id) if it still plays; set by the application, whose parts
    // model lies above this one. Unset, or refused, the renderer's click sounds instead.
    std::function<bool(const InstrumentPart&, const SongNode&, QuarterNotes)> playBeatAsClick;
    std::function<void(const UUID&)> stopClickPart;
    // True when the click part's sounds are in; otherwise false, and `then` follows on the
    // main thread once they are in (true) or failed to load (false, which was said). Set by
    // the application. A take with a click part counts in only once its sounds are in.
    std::function<bool(const InstrumentPart&, std::function<void(bool)> then)> clickPartReady;
    // The song whose take waits for its click part's sounds; a press meanwhile calls it
    // off (TakesModel::toggleRecording).
    const std::optional<UUID>& startingTakeSongID() const { return startingTakeSongID_; }
    // Drops the take that waits for its click part's sounds (of any song, or only of
    // `songID`): it never counts in.
    void callOffStartingTake(std::optional<UUID> songID = std::nullopt);
    // Asked before each start; the answer comes in a later task. Linux always answers yes.
    std::function<bool()> requestMicrophoneAccess = &TakeRecorder::requestMicrophoneAccess;

  signals:
    void recordingSongIDChanged();
    void recordingTitleChanged();
    void recordingIdeaChanged();
    void startingTakeChanged();

  private:
    using StartSource = RecordingSink::StartHost;
    void startWhenAllowed(std::function<void()> start, std::shared_ptr<QPromise<void>> done);
    void beginTake(const UUID& songID, const std::vector<UUID>& layerIDs);
    // `clickPart`: the song's click part plays from the downbeat, its sounds in. The take
    // counts in once its title has been read.
    void startTake(const UUID& songID, const std::vector<UUID>& layerIDs, bool clickPart);
    void startTitledTake(const UUID& songID, std::shared_ptr<const SongNode> held,
                         const std::vector<UUID>& layerIDs, bool clickPart,
                         const std::string& title);
    void setStartingTake(std::optional<UUID> songID);
    // The input and the take's files opened off the main thread; a failure stops the take.
    void openRecorder(const UUID& take, TakeRecorder::Opening opening);
    void beginIdea();
    void pollSource(const UUID& take, StartSource source, int pollsLeft,
                    std::function<void(HostTime)> then);
    // From the downbeat: `downbeat` when the click started here and it is known, else once
    // the source tells it.
    void playClickPart(const UUID& take, const InstrumentPart& part,
                       std::shared_ptr<const SongNode> song, StartSource source,
                       std::optional<QuarterNotes> downbeat, std::function<void()> then);
    void playLayers(const UUID& take, std::vector<Take> layers, const SongNode& song,
                    bool usesClick, StartSource source, std::function<void()> then);
    void waitForDownbeat(const UUID& take);
    void watchCapture(const UUID& take);
    void stopClick();
    // Shows the failure of the take and keeps what was said.
    void tell(const std::string& message);
    void fileStopped(RecordingNote note, TakeRecorder::Closed closed,
                     std::shared_ptr<QPromise<void>> done);
    void clearRecordingState();
    bool isRecordingTake(const UUID& take) const;
    void setRecordingSongID(std::optional<UUID> id);
    void setRecordingTitle(std::string title);
    void setRecordingIdea(bool idea);
    TakePlayer& player();

    TakesModel& takes_;
    std::optional<UUID> recordingSongID_;
    std::string recordingTitle_;
    bool recordingIdea_ = false;
    bool startingIdea_ = false;
    std::optional<RecordingNote> pending_;
    std::optional<UUID> startingTakeSongID_;
    // Counts the takes that waited for their click part, so an answer that comes late is
    // known.
    std::uint64_t startingTakes_ = 0;
    // A take's title is being read; a press meanwhile, for a take or an idea, does nothing
    // more.
    bool titlingTake_ = false;
    bool clickStartedByRecording_ = false;
    bool clickSilentDuringTake_ = false;
    // The click part playing for the take.
    std::optional<UUID> clickPartID_;
    std::unique_ptr<TakePlayer> player_;
    // What the user was told of the stopped take's failure.
    std::optional<QString> told_;
};

}  // namespace cadrillo
