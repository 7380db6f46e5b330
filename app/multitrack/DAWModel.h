#pragma once

// The model of one song's multitrack sessions, on the main thread: the open session with
// its playback plan, and the lane mix. Its session list (sessionList()), its edit queue with
// undo and redo (editQueue()) and its transport (transport()) are companions made with it,
// each keeping its own state; the first two change the open session through this model's
// few calls for it. File work and plan builds run on the pool; a result that a later change
// has made stale is dropped. The clip and lane operations, recording and the bounce are
// companions taking this model. Observed properties signal `changed` only when their value
// changes (the stacks and waves on every assignment).

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/base/AppClock.h"
#include "app/multitrack/DAWEditQueue.h"
#include "app/multitrack/DAWPlayback.h"
#include "app/multitrack/DAWSessionList.h"
#include "app/multitrack/DAWTransportState.h"
#include "core/drums/DrummerSettings.h"
#include "core/library/Library.h"
#include "core/model/PartNote.h"
#include "core/model/Take.h"
#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWClipActions.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

class AppModel;
class UserDefaults;

class DAWModel : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* changedElsewhereNotice =
        "This session changed elsewhere, so it was reloaded.";
    static constexpr const char* readFailurePrefix = "Couldn't read this session. ";
    static constexpr const char* playFailurePrefix = "Couldn't start playing. ";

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

    // ---- Companions ----
    DAWSessionList& sessionList() const { return *sessionList_; }
    DAWEditQueue& editQueue() const { return *editQueue_; }
    DAWTransportState& transport() const { return *transport_; }

    // ---- Clip contents ----
    QFuture<std::optional<std::vector<PartNote>>> clipNotes(const DAWClip& clip);
    // A Drummer clip's settings and whether its file is in Cadrillo's own form; none when
    // it can't be read.
    QFuture<std::optional<DAWLibraryFiles::DrummerClip>> drummerClip(const DAWClip& clip);

    // ---- Lane mix ----
    void previewLaneMix(const UUID& lane, const DAWLaneFields& fields);
    QFuture<void> setLane(const UUID& lane, DAWLaneFields fields, std::string name);

    // ---- State ----
    const std::filesystem::path& song() const { return song_; }
    const Library& library() const { return library_; }
    DAWPlayback& playback() { return *playback_; }
    const std::shared_ptr<AppClock>& clock() const { return clock_; }
    QThreadPool& pool() const { return pool_; }
    UserDefaults& defaults() const { return defaults_; }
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
    const std::optional<UUID>& songID() const { return songID_; }
    void setSongID(std::optional<UUID> id) { songID_ = id; }
    // The application's model the page belongs to; `make` gives it. What the page starts and
    // must end whether or not the page stays (a bounce) belongs to it, and says through it
    // what went wrong once the page is gone. None in a model made on its own.
    AppModel* application() const { return application_; }
    void setApplication(AppModel* application) { application_ = application; }
    // This user's own folder for a bounce before it is filed (PrivateFolder); `make` gives
    // the application's work folder.
    const std::filesystem::path& workFolder() const { return workFolder_; }
    void setWorkFolder(std::filesystem::path folder) { workFolder_ = std::move(folder); }
    const std::set<UUID>& selected() const { return selected_; }
    void setSelected(std::set<UUID> ids);
    const std::optional<UUID>& editing() const { return editing_; }
    void setEditing(std::optional<UUID> clip);

    // ---- The open session, as the session list and the edit queue change it ----
    // Shows the session read from the folder, with its plan, and loads both into the sound.
    QFuture<void> showSession(const std::string& folder, DAWSession session, DAWPlan plan);
    // Shows the folder as one that could not be read, with the message.
    void showUnreadable(const std::string& folder, std::string message);
    // No session is open and no clip edited.
    void showNoSession();
    // The open session's folder got this new name.
    void renameFolder(std::string folder);
    // A revision the store committed; its plan follows (adoptPlan) unless only the mix changed.
    void adoptRevision(DAWSession session);
    QFuture<void> adoptPlan(DAWPlan plan);
    // The session's plan, with the song's takes (none when they can't be read). The
    // offline copies of the clip files it read wait until the plan is shown.
    static DAWPlan buildPlan(Library library, const std::filesystem::path& song,
                             const std::string& folder, const DAWSession& session);

    // Stores the value in a field of the model or of a companion; announces `changed`
    // when it differs.
    template <class T>
    void assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        emit changed();
    }

  signals:
    void changed();

  private:
    QFuture<void> loadEngine();
    // No session nor plan is shown.
    void clearShown();

    const std::filesystem::path song_;
    const Library library_;
    std::unique_ptr<DAWPlayback> playback_;
    std::shared_ptr<AppClock> clock_;
    QThreadPool& pool_;
    UserDefaults& defaults_;

    std::optional<std::string> folder_;
    std::optional<DAWSession> session_;
    std::optional<DAWPlan> plan_;
    std::map<UUID, TakeWave> waves_;
    std::vector<Take> songTakes_;
    std::optional<std::string> loadError_;
    std::optional<std::string> soundError_;
    std::optional<std::string> notice_;
    std::optional<UUID> songID_;
    AppModel* application_ = nullptr;
    std::filesystem::path workFolder_;
    std::set<UUID> selected_;
    std::optional<UUID> editing_;
    // Made last: they take the model and its state.
    std::unique_ptr<DAWSessionList> sessionList_;
    std::unique_ptr<DAWEditQueue> editQueue_;
    std::unique_ptr<DAWTransportState> transport_;
};

}  // namespace cadrillo
