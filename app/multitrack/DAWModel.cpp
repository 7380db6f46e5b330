/*
 * Holds the state of a song's open session, signals when it changes and keeps the playback in step
 * with it. The session list and the edit queue bring in sessions and plans through the show and
 * adopt methods, which store them with assign. showSession and adoptPlan end in loadEngine, which
 * loads the playback and takes back its error and its waves. Reads of clip contents run on the
 * pool with copies of the library, song and folder, so they don't touch the model from another
 * thread.
 */
#include "app/multitrack/DAWModel.h"

#include <algorithm>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/library/AppModel.h"
#include "app/multitrack/DAWFutures.h"
#include "core/library/OfflineCopies.h"
#include "core/library/SongTakes.h"
#include "core/multitrack/DAWLibraryFiles.h"

namespace cadrillo {

// The companions get a reference to a model still being constructed. As the last members they are
// also destroyed first, while the state they refer to still exists.
DAWModel::DAWModel(std::filesystem::path song, Library library,
                   std::unique_ptr<DAWPlayback> playback, std::shared_ptr<AppClock> clock,
                   QThreadPool& pool, UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      song_(std::move(song)),
      library_(std::move(library)),
      playback_(std::move(playback)),
      clock_(std::move(clock)),
      pool_(pool),
      defaults_(defaults),
      sessionList_(std::make_unique<DAWSessionList>(*this)),
      editQueue_(std::make_unique<DAWEditQueue>(*this)),
      transport_(std::make_unique<DAWTransportState>(*this)) {
    // Play returns at once; an output that then fails to open stops the transport.
    playback_->onStartFailure = [this](const std::string& reason) {
        setNotice(std::string(playFailurePrefix) + reason);
        transport_->stop();
    };
}

std::unique_ptr<DAWModel> DAWModel::make(AppModel& app, const std::filesystem::path& song,
                                         std::optional<UUID> songID) {
    if (!app.library()) return nullptr;
    auto playback = std::make_unique<DAWPlayback>(
        DAWPlayback::Services{app.clock(), &app.pool(), app.services().soundLoader},
        app.defaults());
    auto model = std::make_unique<DAWModel>(song, *app.library(), std::move(playback), app.clock(),
                                            app.pool(), app.defaults());
    model->setSongID(songID);
    model->setApplication(&app);
    model->setWorkFolder(app.services().workFolder);
    return model;
}

DAWModel::~DAWModel() = default;

// Made on the first call and kept until the process ends, so clips copied in one song are still
// there when its model is gone, and the reference stays valid.
std::vector<DAWClipActions::Copied>& DAWModel::clipboard() {
    static std::vector<DAWClipActions::Copied> copied;
    return copied;
}

void DAWModel::setSongTakes(std::vector<Take> takes) {
    assign(songTakes_, std::move(takes));
}
void DAWModel::setNotice(std::optional<std::string> notice) {
    assign(notice_, std::move(notice));
}
void DAWModel::setSelected(std::set<UUID> ids) {
    assign(selected_, std::move(ids));
}
void DAWModel::setEditing(std::optional<UUID> clip) {
    assign(editing_, clip);
}

// Static and working on its arguments alone, so that it can run on a pool thread while the model
// changes.
DAWPlan DAWModel::buildPlan(Library library, const std::filesystem::path& song,
                            const std::string& folder, const DAWSession& session) {
    std::vector<DAWTakeRef> takes;
    try {
        for (const auto& take : SongTakes(library).takes(song))
            takes.emplace_back(take);
    } catch (const std::exception&) {
        // All or none: a failure halfway also drops the takes gathered before it.
        takes.clear();
    }
    const DAWLibraryFiles files(library, folder, song, DAWLibraryFiles::Copies::leftWaiting);
    return DAWPlan::build(session, files, takes);
}

// Each assign signals by itself, so a slot run by an early one sees the new folder beside the
// former session. The engine comes last because loadEngine reads both the session and the plan
// without a check.
QFuture<void> DAWModel::showSession(const std::string& folder, DAWSession session, DAWPlan plan) {
    assign(folder_, std::optional(folder));
    assign(session_, std::optional(std::move(session)));
    assign(plan_, std::optional(std::move(plan)));
    assign(loadError_, std::optional<std::string>());
    return loadEngine();
}

void DAWModel::clearShown() {
    // Reset in place: a move from an empty optional plan misleads the compiler's
    // uninitialised-use warning.
    if (!session_ && !plan_) return;
    session_.reset();
    plan_.reset();
    emit changed();
}

// The folder stays set while session and plan are empty, which tells this state from
// showNoSession. With the error set, the edit queue's commit applies nothing.
void DAWModel::showUnreadable(const std::string& folder, std::string message) {
    assign(folder_, std::optional(folder));
    clearShown();
    assign(loadError_, std::optional(std::move(message)));
}

void DAWModel::showNoSession() {
    assign(folder_, std::optional<std::string>());
    clearShown();
    assign(loadError_, std::optional<std::string>());
    assign(editing_, std::optional<UUID>());
}

void DAWModel::renameFolder(std::string folder) {
    assign(folder_, std::optional(std::move(folder)));
}

void DAWModel::adoptRevision(DAWSession session) {
    assign(session_, std::optional(std::move(session)));
}

QFuture<void> DAWModel::adoptPlan(DAWPlan plan) {
    assign(plan_, std::optional(std::move(plan)));
    return loadEngine();
}

QFuture<void> DAWModel::loadEngine() {
    // The copies the plan's reads left waiting are stored beside the engine's loading.
    if (library_.offline() && library_.offline()->waitingCount() > 0)
        pool_.start([library = library_] { library.storeWaitingCopies(); },
                    static_cast<int>(TaskPriority::utility));
    auto promise = startedPromise<void>();
    // Needs session_ and plan_ to hold values. When the load ends, the error and the waves are
    // stored before the transport hears of it, and the promise finishes last, so whoever waits on
    // it finds all of this done.
    whenFinished(playback_->load(*session_, *plan_, song_, library_), this, [this, promise] {
        assign(soundError_, playback_->loadError());
        // Stored without a comparison, so the signal after it goes out for each load, even when
        // the waves are the same.
        waves_ = playback_->waves();
        emit changed();
        transport_->loadEnded();
        promise->finish();
    });
    return promise->future();
}

// ---- Clip contents ----

QFuture<std::optional<std::vector<PartNote>>> DAWModel::clipNotes(const DAWClip& clip) {
    auto promise = startedPromise<std::optional<std::vector<PartNote>>>();
    if (!folder_) {
        finishWith(*promise, std::optional<std::vector<PartNote>>());
        return promise->future();
    }
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder = *folder_, clip]() mutable {
            return DAWLibraryFiles(library, folder, song).clipNotes(clip);
        },
        [promise](Outcome<std::vector<PartNote>> outcome) {
            // The outcome's value is an optional already, and std::optional of an optional copies
            // it instead of nesting it. A read that gave no value thus arrives as none.
            // drummerClip does the same.
            finishWith(*promise, std::optional(outcome.value));
        });
    return promise->future();
}

QFuture<std::optional<DAWLibraryFiles::DrummerClip>> DAWModel::drummerClip(const DAWClip& clip) {
    using Read = DAWLibraryFiles::DrummerClip;
    auto promise = startedPromise<std::optional<Read>>();
    if (!folder_) {
        finishWith(*promise, std::optional<Read>());
        return promise->future();
    }
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder = *folder_, clip]() mutable {
            return DAWLibraryFiles(library, folder, song).drummerClip(clip);
        },
        [promise](Outcome<Read> outcome) { finishWith(*promise, std::optional(outcome.value)); });
    return promise->future();
}

// ---- Lane mix ----

void DAWModel::previewLaneMix(const UUID& lane, const DAWLaneFields& fields) {
    if (!session_) return;
    // The preview changes a copy that goes only to the playback, so the held session, the stored
    // files and the undo stack stay as they are. The lasting change is made by setLane.
    DAWSession copy = *session_;
    const auto found = std::find_if(copy.lanes.begin(), copy.lanes.end(),
                                    [&](const DAWLane& l) { return l.id == lane; });
    if (found == copy.lanes.end()) return;
    // A field that is not given leaves the lane's own value in place.
    if (fields.volumeDB) found->volumeDB = *fields.volumeDB;
    if (fields.muted) found->muted = *fields.muted;
    if (fields.solo) found->solo = *fields.solo;
    if (fields.pan) found->pan = *fields.pan;
    if (fields.eq) {
        const ChannelEQ& eq = *fields.eq;
        // An equaliser that does nothing is passed on as none: both cuts off and the three gains
        // at 0. With the mid gain at 1.5 and the rest as before, it is kept.
        const bool flat = !eq.lowCut.on && !eq.highCut.on && eq.lowShelf.gainDB == 0 &&
                          eq.mid.gainDB == 0 && eq.highShelf.gainDB == 0;
        found->eq = flat ? std::nullopt : std::optional(eq);
    }
    playback_->applyMix(copy);
}

QFuture<void> DAWModel::setLane(const UUID& lane, DAWLaneFields fields, std::string name) {
    // The job carries only the lane's id and the new fields, so it applies to the session as it
    // stands when its turn comes, and changes made by earlier jobs to other fields are kept.
    return editQueue_->enqueue([this,
                                edits = std::vector{DAWEdit::setLane(lane, std::move(fields))},
                                name = std::move(name)] { return editQueue_->apply(edits, name); });
}

}  // namespace cadrillo
