#pragma once

// Records a take into the armed audio lane of a song's open multitrack session: the take
// recorder keeps the input from the instant the render thread plays the start bar (after a
// count-in when the session was stopped, at the next bar when it plays), and on stop the
// take is filed into the song and placed on the lane as one "Record" step.

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/AppClock.h"
#include "app/multitrack/DAWModel.h"
#include "platform/audio/RecordingNote.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo {

class DAWRecorder : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds pollInterval{20};
    static constexpr std::string_view latencyNudgeKey = "recordingLatencyNudgeMs";
    // Why a recording whose song no folder of the library holds any more isn't filed.
    static constexpr std::string_view songGone = "Its song isn't in the library any more.";
    // A recording that found no room in the song stays in the Recording folder.
    static constexpr std::string_view diskFullWhenFiling =
        "The disk is full, so the recording couldn't be added to the song yet. It is kept, "
        "and filed the next time Cadrillo opens the library.";

    // The running recording.
    struct Run {
        std::shared_ptr<TakeRecorder> recorder;
        UUID lane;
        QuarterNotes start{0};  // a bar line
        RecordingNote note;
        bool startedSound = false;  // the run started the playback itself
    };

    // Recordings in progress go into `folder` (the application's Recording folder, where
    // the takes' recovery at start looks: AppServices::recordingFolder).
    DAWRecorder(DAWModel& model, std::filesystem::path folder, QObject* parent = nullptr);
    ~DAWRecorder() override;
    const std::filesystem::path& folder() const { return folder_; }

    bool isArmed(const DAWLane& lane) const;
    // Starts a run when idle; stops it while counting in or recording.
    QFuture<std::optional<Take>> toggleRecording(std::int64_t countIn, bool click);
    QFuture<void> startRecording(std::int64_t countIn, bool click);
    QFuture<std::optional<Take>> stopRecording();
    const std::optional<Run>& run() const { return run_; }

  private:
    // Opens the recorder's input off the main thread, then starts the run.
    void openRun(std::shared_ptr<TakeRecorder> recorder, TakeRecorder::Opening opening, Run run,
                 QuarterNotes playFrom, std::shared_ptr<QPromise<void>> done);
    // Puts the filed take on its lane as one "Record" step.
    void placeTake(const Take& filed, const std::filesystem::path& folder, Seconds recorded,
                   const std::function<void(std::optional<Take>)>& finish);
    // Makes the opened run the running one, counting in.
    void begin(Run run, const std::shared_ptr<QPromise<void>>& done);
    void poll();
    void endRun();
    void clearDownbeat();

    DAWModel& model_;
    const std::filesystem::path folder_;
    std::optional<Run> run_;
    // A stopped run's input is open and its start waits for the session's sounds.
    bool waitingForLoad_ = false;
    std::shared_ptr<AppClock::Timer> pollTimer_;
};

}  // namespace cadrillo
