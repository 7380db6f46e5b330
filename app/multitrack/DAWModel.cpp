#include "app/multitrack/DAWModel.h"

#include <algorithm>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/library/AppModel.h"
#include "app/multitrack/DAWFutures.h"
#include "core/library/SongTakes.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWLibraryFiles.h"

namespace cadrillo {

namespace {

using Inverse = std::optional<std::vector<DAWEdit>>;

template <class T>
void finishWith(QPromise<T>& promise, T value) {
    promise.addResult(std::move(value));
    promise.finish();
}

// The session's plan, with the song's takes (none when they can't be read).
DAWPlan buildPlan(Library library, const std::filesystem::path& song, const std::string& folder,
                  const DAWSession& session) {
    std::vector<DAWTakeRef> takes;
    try {
        for (const auto& take : SongTakes(library).takes(song))
            takes.emplace_back(take);
    } catch (const std::exception&) {
        takes.clear();
    }
    const DAWLibraryFiles files(library, folder, song);
    return DAWPlan::build(session, files, takes);
}

// Only lane mix: every edit a setLane that changes neither sound nor kit.
bool isMixOnly(const std::vector<DAWEdit>& edits) {
    return std::all_of(edits.begin(), edits.end(), [](const DAWEdit& edit) {
        const auto* lane = std::get_if<DAWEdit::SetLane>(&edit.operation);
        return lane && !lane->fields.sound && !lane->fields.kit;
    });
}

std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

}  // namespace

DAWModel::DAWModel(std::filesystem::path song, Library library,
                   std::unique_ptr<DAWPlayback> playback, std::shared_ptr<AppClock> clock,
                   QThreadPool& pool, UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      song_(std::move(song)),
      library_(std::move(library)),
      playback_(std::move(playback)),
      clock_(std::move(clock)),
      pool_(pool),
      defaults_(defaults) {}

std::unique_ptr<DAWModel> DAWModel::make(AppModel& app, const std::filesystem::path& song,
                                         std::optional<UUID> songID) {
    if (!app.library()) return nullptr;
    auto playback = std::make_unique<DAWPlayback>(
        DAWPlayback::Services{app.clock(), &app.pool(), nullptr}, app.defaults());
    auto model = std::make_unique<DAWModel>(song, *app.library(), std::move(playback), app.clock(),
                                            app.pool(), app.defaults());
    model->setSongID(songID);
    return model;
}

DAWModel::~DAWModel() = default;

std::vector<DAWClipActions::Copied>& DAWModel::clipboard() {
    static std::vector<DAWClipActions::Copied> copied;
    return copied;
}

template <class T>
void DAWModel::assign(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
}

void DAWModel::setSongTakes(std::vector<Take> takes) {
    assign(songTakes_, std::move(takes));
}
void DAWModel::setNotice(std::optional<std::string> notice) {
    assign(notice_, std::move(notice));
}
void DAWModel::setBouncing(bool on) {
    assign(bouncing_, on);
}
void DAWModel::setArmed(std::optional<UUID> lane) {
    assign(armed_, lane);
}
void DAWModel::setRecordPhase(DAWRecordPhase phase) {
    assign(recordPhase_, phase);
}
void DAWModel::setStartAt(QuarterNotes at) {
    assign(startAt_, at);
}
void DAWModel::setSelected(std::set<UUID> ids) {
    assign(selected_, std::move(ids));
}
void DAWModel::setEditing(std::optional<UUID> clip) {
    assign(editing_, clip);
}

void DAWModel::clearStacks() {
    undoStack_.clear();
    redoStack_.clear();
    emit changed();
}

// ---- Sessions ----

QFuture<void> DAWModel::loadSessions() {
    auto promise = startedPromise<void>();
    runInBackground(
        pool_, this, TaskPriority::utility,
        [library = library_, song = song_]() mutable {
            return DAWLibraryFiles::listSessions(library, song);
        },
        [this, promise](Outcome<std::vector<DAWSessionSummary>> outcome) {
            assign(sessions_, outcome.value.value_or(std::vector<DAWSessionSummary>{}));
            const auto done = [promise] { promise->finish(); };
            const auto has = [&](const std::string& folder) {
                return std::any_of(sessions_.begin(), sessions_.end(),
                                   [&](const auto& s) { return s.folder == folder; });
            };
            if (folder_ && has(*folder_)) {
                whenFinished(openSession(*folder_, true), this, done);
                return;
            }
            const auto readable = std::find_if(sessions_.begin(), sessions_.end(),
                                               [](const auto& s) { return s.readable; });
            if (readable != sessions_.end()) {
                whenFinished(openSession(readable->folder, false), this, done);
                return;
            }
            closeSession();
            readyFuture();
        });
    return promise->future();
}

QFuture<void> DAWModel::openSession(const std::string& folder, bool keepHistory) {
    auto promise = startedPromise<void>();
    const bool sameFolder = folder_ == folder;
    using Opened = std::pair<DAWSession, DAWPlan>;
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder]() mutable {
            const DAWLibraryFiles files(library, folder, song);
            DAWSession session = files.readSession();
            DAWPlan plan = buildPlan(library, song, folder, session);
            return Opened{std::move(session), std::move(plan)};
        },
        [this, promise, folder, sameFolder, keepHistory](Outcome<Opened> outcome) {
            if (outcome.failed()) {
                stop();
                assign(folder_, std::optional(folder));
                assign(session_, std::optional<DAWSession>());
                assign(plan_, std::optional<DAWPlan>());
                assign(loadError_,
                       std::optional(std::string(readFailurePrefix) + messageOf(outcome.error)));
                promise->finish();
                return;
            }
            auto& [session, plan] = *outcome.value;
            if (!sameFolder) {
                stop();
                clearStacks();
            } else if (!keepHistory || (session_ && session_->revision != session.revision)) {
                clearStacks();
            }
            assign(folder_, std::optional(folder));
            assign(session_, std::optional(std::move(session)));
            assign(plan_, std::optional(std::move(plan)));
            assign(loadError_, std::optional<std::string>());
            whenFinished(loadEngine(), this, [promise] { promise->finish(); });
        });
    return promise->future();
}

QFuture<void> DAWModel::loadEngine() {
    auto promise = startedPromise<void>();
    whenFinished(playback_->load(*session_, *plan_, song_, library_), this, [this, promise] {
        assign(soundError_, playback_->loadError());
        waves_ = playback_->waves();
        emit changed();
        promise->finish();
    });
    return promise->future();
}

void DAWModel::closeSession() {
    stop();
    assign(folder_, std::optional<std::string>());
    assign(session_, std::optional<DAWSession>());
    assign(plan_, std::optional<DAWPlan>());
    assign(loadError_, std::optional<std::string>());
    assign(editing_, std::optional<UUID>());
    clearStacks();
}

QFuture<void> DAWModel::createSession(std::optional<std::string> name) {
    auto promise = startedPromise<void>();
    using Created = std::pair<std::string, std::optional<std::vector<DAWSessionSummary>>>;
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, name]() mutable {
            auto created = DAWLibraryFiles::createSession(library, name, song);
            std::optional<std::vector<DAWSessionSummary>> listed;
            try {
                listed = DAWLibraryFiles::listSessions(library, song);
            } catch (const std::exception&) {
                // The old list stays.
            }
            return Created{created.folder, std::move(listed)};
        },
        [this, promise](Outcome<Created> outcome) {
            if (outcome.failed()) {
                setNotice(messageOf(outcome.error));
                promise->finish();
                return;
            }
            if (outcome.value->second) assign(sessions_, std::move(*outcome.value->second));
            whenFinished(openSession(outcome.value->first, false), this,
                         [promise] { promise->finish(); });
        });
    return promise->future();
}

QFuture<void> DAWModel::renameSession(const std::string& folder, const std::string& name) {
    auto promise = startedPromise<void>();
    using Renamed = std::pair<std::string, std::optional<std::vector<DAWSessionSummary>>>;
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder, name]() mutable {
            DAWLibraryFiles files(library, folder, song);
            auto renamed = files.renameSession(name);
            std::optional<std::vector<DAWSessionSummary>> listed;
            try {
                listed = DAWLibraryFiles::listSessions(library, song);
            } catch (const std::exception&) {
                // The old list stays.
            }
            return Renamed{renamed, std::move(listed)};
        },
        [this, promise, folder](Outcome<Renamed> outcome) {
            if (outcome.failed()) {
                setNotice(messageOf(outcome.error));
            } else {
                if (folder_ == folder) assign(folder_, std::optional(outcome.value->first));
                if (outcome.value->second) assign(sessions_, std::move(*outcome.value->second));
            }
            promise->finish();
        });
    return promise->future();
}

QFuture<void> DAWModel::deleteSession(const std::string& folder) {
    auto promise = startedPromise<void>();
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder]() mutable {
            DAWLibraryFiles(library, folder, song).deleteSession();
            return true;
        },
        [this, promise, folder](Outcome<bool> outcome) {
            if (outcome.failed()) {
                setNotice(messageOf(outcome.error));
                promise->finish();
                return;
            }
            if (folder_ == folder) closeSession();
            whenFinished(loadSessions(), this, [promise] { promise->finish(); });
        });
    return promise->future();
}

// ---- The edit path ----

QFuture<void> DAWModel::enqueue(Job job) {
    auto promise = startedPromise<void>();
    const QFuture<void> previous = queue_;
    queue_ = promise->future();
    auto run = [this, job = std::move(job), promise] {
        whenFinished(job(), this, [promise] { promise->finish(); });
    };
    if (!previous.isValid() || previous.isFinished())
        run();
    else
        whenFinished(previous, this, std::move(run));
    return promise->future();
}

QFuture<void> DAWModel::apply(std::vector<DAWEdit> edits, std::string name) {
    auto promise = startedPromise<void>();
    // A user's list writes no raw files; the undo steps that put clip files back do.
    whenFinished(commit(std::move(edits), false), this,
                 [this, promise, name = std::move(name)](const Inverse& inverse) {
                     if (inverse) {
                         undoStack_.push_back({name, *inverse});
                         redoStack_.clear();
                         emit changed();
                     }
                     promise->finish();
                 });
    return promise->future();
}

QFuture<void> DAWModel::undo() {
    return reverse(undoStack_, redoStack_);
}

QFuture<void> DAWModel::redo() {
    return reverse(redoStack_, undoStack_);
}

QFuture<void> DAWModel::reverse(std::vector<Step>& from, std::vector<Step>& to) {
    if (from.empty()) return readyFuture();
    Step step = std::move(from.back());
    from.pop_back();
    emit changed();
    auto promise = startedPromise<void>();
    // A step whose edits the store refuses is lost from both stacks.
    whenFinished(commit(std::move(step.edits), true), this,
                 [this, promise, &to, name = std::move(step.name)](const Inverse& inverse) {
                     if (inverse) {
                         to.push_back({name, *inverse});
                         emit changed();
                     }
                     promise->finish();
                 });
    return promise->future();
}

QFuture<Inverse> DAWModel::commit(std::vector<DAWEdit> edits, bool allowFileWrites) {
    auto promise = startedPromise<Inverse>();
    if (!folder_ || !session_ || loadError_) {
        finishWith(*promise, Inverse());
        return promise->future();
    }
    const std::string folder = *folder_;
    const std::int64_t revision = session_->revision;
    const bool mixOnly = isMixOnly(edits);
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder, edits = std::move(edits), revision,
         allowFileWrites]() mutable {
            DAWLibraryFiles files(library, folder, song);
            return files.applyEdits(edits, revision, !allowFileWrites);
        },
        [this, promise, folder, mixOnly](Outcome<DAWApplyResult> outcome) {
            if (!outcome.failed()) {
                adopt(folder, std::move(*outcome.value), mixOnly, promise);
                return;
            }
            try {
                std::rethrow_exception(outcome.error);
            } catch (const DAWError& error) {
                if (error.kind() == DAWError::Kind::refused &&
                    std::string_view(error.what()) == DAWError::revisionMovedMessage) {
                    setNotice(changedElsewhereNotice);
                    clearStacks();
                    whenFinished(openSession(folder, false), this,
                                 [promise] { finishWith(*promise, Inverse()); });
                    return;
                }
                setNotice(error.what());
            } catch (const std::exception& error) {
                setNotice(error.what());
            }
            finishWith(*promise, Inverse());
        });
    return promise->future();
}

void DAWModel::adopt(const std::string& folder, DAWApplyResult result, bool mixOnly,
                     const std::shared_ptr<QPromise<Inverse>>& promise) {
    // The stored files keep a change that arrives after another session was opened.
    if (folder_ != folder) {
        finishWith(*promise, Inverse());
        return;
    }
    assign(session_, std::optional(result.session));
    Inverse inverse = std::move(result.inverse);
    if (mixOnly && plan_) {
        playback_->applyMix(*session_);
        finishWith(*promise, std::move(inverse));
        return;
    }
    const std::int64_t revision = result.session.revision;
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder, session = std::move(result.session)] {
            return buildPlan(library, song, folder, session);
        },
        [this, promise, folder, revision, inverse = std::move(inverse)](Outcome<DAWPlan> plan) {
            if (plan.failed() || folder_ != folder || !session_ || session_->revision != revision) {
                finishWith(*promise, inverse);
                return;
            }
            assign(plan_, std::optional(std::move(*plan.value)));
            whenFinished(loadEngine(), this, [promise, inverse] { finishWith(*promise, inverse); });
        });
}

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
            finishWith(*promise, std::optional(outcome.value));
        });
    return promise->future();
}

QFuture<std::optional<DrummerSettings>> DAWModel::drummerSettings(const DAWClip& clip) {
    auto promise = startedPromise<std::optional<DrummerSettings>>();
    if (!folder_) {
        finishWith(*promise, std::optional<DrummerSettings>());
        return promise->future();
    }
    runInBackground(
        pool_, this, TaskPriority::userInitiated,
        [library = library_, song = song_, folder = *folder_, clip]() mutable {
            return DAWLibraryFiles(library, folder, song).drummerSettings(clip);
        },
        [promise](Outcome<DrummerSettings> outcome) {
            finishWith(*promise, std::optional(outcome.value));
        });
    return promise->future();
}

// ---- Transport and lane mix ----

bool DAWModel::play(std::optional<QuarterNotes> countInEnd, QuarterNotes from) {
    try {
        playback_->play(countInEnd, from);
    } catch (const std::exception& error) {
        setNotice(std::string(playFailurePrefix) + error.what());
        return false;
    }
    assign(isPlaying_, true);
    return true;
}

void DAWModel::stop() {
    if ((recordPhase_ == DAWRecordPhase::countingIn || recordPhase_ == DAWRecordPhase::recording) &&
        finishRecording)
        QMetaObject::invokeMethod(this, finishRecording, Qt::QueuedConnection);
    playback_->stop();
    assign(isPlaying_, false);
}

void DAWModel::previewLaneMix(const UUID& lane, const DAWLaneFields& fields) {
    if (!session_) return;
    DAWSession copy = *session_;
    const auto found = std::find_if(copy.lanes.begin(), copy.lanes.end(),
                                    [&](const DAWLane& l) { return l.id == lane; });
    if (found == copy.lanes.end()) return;
    if (fields.volumeDB) found->volumeDB = *fields.volumeDB;
    if (fields.muted) found->muted = *fields.muted;
    if (fields.solo) found->solo = *fields.solo;
    if (fields.pan) found->pan = *fields.pan;
    if (fields.eq) {
        const ChannelEQ& eq = *fields.eq;
        const bool flat = !eq.lowCut.on && !eq.highCut.on && eq.lowShelf.gainDB == 0 &&
                          eq.mid.gainDB == 0 && eq.highShelf.gainDB == 0;
        found->eq = flat ? std::nullopt : std::optional(eq);
    }
    playback_->applyMix(copy);
}

QFuture<void> DAWModel::setLane(const UUID& lane, DAWLaneFields fields, std::string name) {
    return enqueue([this, edits = std::vector{DAWEdit::setLane(lane, std::move(fields))},
                    name = std::move(name)] { return apply(edits, name); });
}

}  // namespace cadrillo
