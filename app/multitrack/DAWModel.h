#pragma once

// The model of one song's multitrack sessions, on the main thread: the song's session
// list, the open session with its playback plan, and every change to it through one edit
// queue (jobs run one at a time, in call order) with undo and redo; the transport and the
// lane mix. File work and plan builds run on the pool; a result that a later change has
// made stale is dropped. The clip and lane operations, recording and the bounce are
// companions taking this model. Observed properties signal `changed` only when their value
// changes (the stacks and waves on every assignment).

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/base/AppClock.h"
#include "app/multitrack/DAWPlayback.h"
#include "core/drums/DrummerSettings.h"
#include "core/library/Library.h"
#include "core/model/PartNote.h"
#include "core/model/Take.h"
#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWClipActions.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

class AppModel;
class UserDefaults;

enum class DAWRecordPhase { idle, starting, countingIn, recording, saving };

class DAWModel : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* changedElsewhereNotice =
        "This session changed elsewhere, so it was reloaded.";
    static constexpr const char* readFailurePrefix = "Couldn't read this session. ";
    static constexpr const char* playFailurePrefix = "Couldn't start playing. ";

    // One undo or redo entry: the edits that reverse the step.
    struct Step {
        std::string name;
        std::vector<DAWEdit> edits;
        friend bool operator==(const Step&, const Step&) = default;
    };
    using Job = std::function<QFuture<void>()>;

    DAWModel(std::filesystem::path song, Library library, std::unique_ptr<DAWPlayback> playback,
             std::shared_ptr<AppClock> clock, QThreadPool& pool, UserDefaults& defaults,
             QObject* parent = nullptr);
    // The model a song's multitrack area makes: on the open library of the application, with
    // a live engine; none while no library is open.
    static std::unique_ptr<DAWModel> make(AppModel& app, const std::filesystem::path& song,
                                          std::optional<UUID> songID);
    ~DAWModel() override;

    // The clips copied in the multitrack editor, one list for the whole process.
    static std::vector<DAWClipActions::Copied>& clipboard();

    // ---- Sessions ----
    QFuture<void> loadSessions();
    QFuture<void> openSession(const std::string& folder, bool keepHistory);
    QFuture<void> createSession(std::optional<std::string> name = std::nullopt);
    QFuture<void> renameSession(const std::string& folder, const std::string& name);
    QFuture<void> deleteSession(const std::string& folder);
    void closeSession();

    // ---- The edit path ----
    // Runs the job after every job enqueued before it; the future ends with the job.
    QFuture<void> enqueue(Job job);
    QFuture<void> apply(std::vector<DAWEdit> edits, std::string name);
    QFuture<void> undo();
    QFuture<void> redo();
    // Sends one edit list to the store and adopts the result: its inverse edits, or none
    // when nothing was applied.
    QFuture<std::optional<std::vector<DAWEdit>>> commit(std::vector<DAWEdit> edits,
                                                        bool allowFileWrites);
    QFuture<std::optional<std::vector<PartNote>>> clipNotes(const DAWClip& clip);
    QFuture<std::optional<DrummerSettings>> drummerSettings(const DAWClip& clip);

    // ---- Transport and lane mix ----
    bool play(std::optional<QuarterNotes> countInEnd, QuarterNotes from);
    void stop();
    void previewLaneMix(const UUID& lane, const DAWLaneFields& fields);
    QFuture<void> setLane(const UUID& lane, DAWLaneFields fields, std::string name);

    // ---- State ----
    const std::filesystem::path& song() const { return song_; }
    const Library& library() const { return library_; }
    DAWPlayback& playback() { return *playback_; }
    const std::shared_ptr<AppClock>& clock() const { return clock_; }
    QThreadPool& pool() const { return pool_; }
    UserDefaults& defaults() const { return defaults_; }
    const std::vector<DAWSessionSummary>& sessions() const { return sessions_; }
    const std::optional<std::string>& folder() const { return folder_; }
    const std::optional<DAWSession>& session() const { return session_; }
    const std::optional<DAWPlan>& plan() const { return plan_; }
    const std::map<UUID, TakeWave>& waves() const { return waves_; }
    const std::vector<Take>& songTakes() const { return songTakes_; }
    void setSongTakes(std::vector<Take> takes);
    const std::optional<std::string>& loadError() const { return loadError_; }
    const std::optional<std::string>& soundError() const { return soundError_; }
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> notice);
    bool bouncing() const { return bouncing_; }
    void setBouncing(bool on);
    const std::optional<UUID>& armed() const { return armed_; }
    void setArmed(std::optional<UUID> lane);
    DAWRecordPhase recordPhase() const { return recordPhase_; }
    void setRecordPhase(DAWRecordPhase phase);
    const std::optional<UUID>& songID() const { return songID_; }
    void setSongID(std::optional<UUID> id) { songID_ = id; }
    bool isPlaying() const { return isPlaying_; }
    QuarterNotes startAt() const { return startAt_; }
    void setStartAt(QuarterNotes at);
    const std::set<UUID>& selected() const { return selected_; }
    void setSelected(std::set<UUID> ids);
    const std::optional<UUID>& editing() const { return editing_; }
    void setEditing(std::optional<UUID> clip);
    const std::vector<Step>& undoStack() const { return undoStack_; }
    const std::vector<Step>& redoStack() const { return redoStack_; }
    // Recording sets it: a stop while counting in or recording finishes the run.
    std::function<void()> finishRecording;

  signals:
    void changed();

  private:
    template <class T>
    void assign(T& field, T value);
    QFuture<void> loadEngine();
    void clearStacks();
    // Commits the last step of `from` and puts its reverse onto `to`.
    QFuture<void> reverse(std::vector<Step>& from, std::vector<Step>& to);
    void adopt(const std::string& folder, DAWApplyResult result, bool mixOnly,
               const std::shared_ptr<QPromise<std::optional<std::vector<DAWEdit>>>>& promise);

    const std::filesystem::path song_;
    const Library library_;
    std::unique_ptr<DAWPlayback> playback_;
    std::shared_ptr<AppClock> clock_;
    QThreadPool& pool_;
    UserDefaults& defaults_;

    std::vector<DAWSessionSummary> sessions_;
    std::optional<std::string> folder_;
    std::optional<DAWSession> session_;
    std::optional<DAWPlan> plan_;
    std::map<UUID, TakeWave> waves_;
    std::vector<Take> songTakes_;
    std::optional<std::string> loadError_;
    std::optional<std::string> soundError_;
    std::optional<std::string> notice_;
    bool bouncing_ = false;
    std::optional<UUID> armed_;
    DAWRecordPhase recordPhase_ = DAWRecordPhase::idle;
    std::optional<UUID> songID_;
    bool isPlaying_ = false;
    QuarterNotes startAt_{0};
    std::set<UUID> selected_;
    std::optional<UUID> editing_;
    std::vector<Step> undoStack_;
    QFuture<void> queue_;
    std::vector<Step> redoStack_;
};

}  // namespace cadrillo
