/*
 * Keeps an account's library in sync while the application runs, by a repeating loop of passes, by
 * extra passes on request or after a change, and by a downloader that fetches recordings one by
 * one between passes. The slow work runs on a thread pool, and its completions update the
 * controller's members without locks. A pass reaches the application through hooks that hop to the
 * main thread and wait. stop() raises the loop's generation, requests the stops and drops the
 * sync, by which late answers are told from current ones.
 */
#include "app/sync/AppSyncController.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/library/LibraryModels.h"
#include "app/sync/CloudModel.h"
#include "core/model/UserError.h"
#include "core/sync/RecordingStoragePolicy.h"
#include "platform/log/SyncLog.h"

namespace cadrillo {

namespace {

// A QPointer turns null when its object is destroyed, so current() gives null after the controller
// is gone and no dangling pointer.
QPointer<AppSyncController>& currentController() {
    static QPointer<AppSyncController> current;
    return current;
}

// Runs `work` on the main thread and waits until every copy of the ticket it is given
// is gone (a hook that waits on the application keeps one until the application is
// done), or the stop is requested. A call the main thread never makes (the application
// is going) drops its ticket too.
void onMainThreadAndWait(std::stop_token stop,
                         std::function<void(std::shared_ptr<void> ticket)> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || stop.stop_requested()) return;
    // On the main thread the work runs at once with an empty ticket. Waiting here would block the
    // very thread that has to run the queued call. Work that goes on after the call is therefore
    // not waited for in this case.
    if (QThread::currentThread() == application->thread()) {
        work(nullptr);
        return;
    }
    struct Waiting {
        std::mutex mutex;
        // The plain condition_variable has no wait that takes a stop token; this one has.
        std::condition_variable_any done;
        bool finished = false;
    };
    struct Ticket {
        explicit Ticket(std::shared_ptr<Waiting> w) : waiting(std::move(w)) {}
        ~Ticket() {
            {
                // The flag is set under the lock so that the waiter cannot check it, miss the
                // change and then sleep through the notification.
                std::lock_guard lock(waiting->mutex);
                waiting->finished = true;
            }
            waiting->done.notify_all();
        }
        // Shared with the waiter, because a stop may let the waiter leave before the last ticket
        // is gone.
        std::shared_ptr<Waiting> waiting;
    };
    auto waiting = std::make_shared<Waiting>();
    auto ticket = std::make_shared<Ticket>(waiting);
    // The ticket is moved into the call and on into the work, so this thread keeps no copy. One
    // left here would hold the flag at false, and the wait below would end by a stop alone.
    QMetaObject::invokeMethod(
        application,
        [work = std::move(work), ticket = std::move(ticket)]() mutable { work(std::move(ticket)); },
        Qt::QueuedConnection);
    std::unique_lock lock(waiting->mutex);
    // After a stop this returns although the work may still run later, so the work must not refer
    // to locals of the caller.
    waiting->done.wait(lock, stop, [&] { return waiting->finished; });
}

// Being cancelled, offline or signed out would stop the next path as well, so these end the run.
// Other failures are put down to the one path and the run goes on. The pointer must hold an
// exception, as rethrowing an empty one is undefined.
bool endsTheDownloader(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (const SyncError& e) {
        return e.kind() == SyncError::Kind::offline || e.kind() == SyncError::Kind::signedOut;
    } catch (...) {
        return false;
    }
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

// One run of the recordings downloader: its own stop, its generation, and the paths
// that failed in it with the time they failed.
struct AppSyncController::Downloader {
    std::shared_ptr<AppSync> sync;
    std::int64_t generation = 0;
    std::stop_source stop;
    // A new run starts with an empty map, so a path that failed in one run can be tried again in
    // the next.
    std::map<std::string, Date> failures;
};

// The pool pointer is taken from the own pool when none is passed in, so ownPool_ has to be
// declared before pool_ in the class.
AppSyncController::AppSyncController(std::shared_ptr<AppClock> clock, QThreadPool* pool,
                                     QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : std::make_shared<QtAppClock>()),
      ownPool_(pool ? nullptr : std::make_unique<QThreadPool>()),
      pool_(pool ? pool : ownPool_.get()) {}

AppSyncController::~AppSyncController() {
    stop();
    // Nothing running may call back into a controller that is going away; the stop
    // lets every pass that waits on the main thread go on.
    if (ownPool_) ownPool_->clear();
    // A pool that was passed in is waited for as a whole, including tasks of others, and its queue
    // is not cleared.
    pool_->waitForDone();
}

AppSyncController* AppSyncController::current() {
    return currentController().data();
}

Date AppSyncController::now() const {
    return Date(std::chrono::duration_cast<Date::duration>(clock_->now()));
}

void AppSyncController::setStatus(SyncStatusInfo status) {
    if (status_ == status) return;
    status_ = std::move(status);
    emit statusChanged();
}

// The hooks are called from a pass on the pool. The QPointers are tested inside the main-thread
// call and not before it, so that an object cannot go between the test and its use. The token lets
// stop() free a pass that is waiting in a hook.
SyncHooks AppSyncController::makeHooks(LibraryModels& models, CloudModel& cloud,
                                       std::stop_token stop) {
    const QPointer<LibraryTexts> texts(&models.texts);
    const QPointer<LibraryWatch> watch(&models.watch);
    const QPointer<LibraryCloudFiles> cloudFiles(&models.cloudFiles);
    const QPointer<CloudModel> account(&cloud);
    SyncHooks hooks;
    // The ticket is not kept, so the pass goes on as soon as the pending saves are flushed, and
    // its scan finds the texts on disk.
    hooks.beforeScan = [texts, stop] {
        onMainThreadAndWait(stop, [texts](std::shared_ptr<void>) {
            if (texts) texts->flushPendingSaves();
        });
    };
    hooks.changed = [watch, stop](const std::vector<std::string>&) {
        // The empty callback holds the ticket until the refresh has finished, so the pass waits
        // for the whole refresh and not just for its start. If the watch is gone, the ticket drops
        // at once.
        onMainThreadAndWait(stop, [watch](std::shared_ptr<void> ticket) {
            if (watch) whenFinished(watch->refresh(), watch.data(), [ticket] {});
        });
    };
    hooks.arriving = [cloudFiles, stop](const ArrivingFiles& files) {
        onMainThreadAndWait(stop, [cloudFiles, files](std::shared_ptr<void>) {
            if (cloudFiles) cloudFiles->setSyncArriving(files);
        });
    };
    hooks.planKey = [account, stop] {
        // Shared, because the main-thread call can come after a stop has let this hook return,
        // when a local would be gone. It starts as the key for no account, which stands if the
        // call is not made.
        auto key = std::make_shared<std::string>(SyncHooks::planKeyOf(std::nullopt));
        onMainThreadAndWait(stop, [account, key](std::shared_ptr<void>) {
            *key = SyncHooks::planKeyOf(account ? account->me() : std::nullopt);
        });
        return *key;
    };
    hooks.spaceRefused = [account, stop] {
        // The pass waits for the account's refresh to finish, so a plan key asked for afterwards
        // is made from the refreshed account.
        onMainThreadAndWait(stop, [account](std::shared_ptr<void> ticket) {
            if (account) whenFinished(account->refresh(), account.data(), [ticket] {});
        });
    };
    return hooks;
}

void AppSyncController::start(LibraryModels& models, CloudModel& cloud,
                              const std::string& accountID) {
    stop();
    if (!models.model.library()) return;
    // A stop source cannot be taken back once it has been requested, so each run gets a new one.
    // It must exist before the hooks take their token from it.
    stop_.emplace();
    std::shared_ptr<AppSync> sync;
    try {
        sync = std::make_shared<AppSync>(
            *models.model.library(), accountID, SyncClient(cloud.api(), singleMax, partSize),
            makeHooks(models, cloud, stop_->get_token()), models.model.currentDeviceName());
    } catch (const std::exception&) {
        // The other members are set further down, after the sync exists, so the stop source is all
        // there is to undo. No loop starts, and the refusal shows until the next start or stop.
        stop_.reset();
        SyncStatusInfo refused;
        refused.phase = SyncPhase::error;
        refused.stoppedBecause = std::string(SyncStopReason::notAccountLibrary);
        setStatus(std::move(refused));
        return;
    }
    sync_ = std::move(sync);
    cloudFiles_ = &models.cloudFiles;
    cloudUI_ = &models.opening.cloudUI();
    currentController() = this;
    const QPointer<AppSyncController> self(this);
    // The callback is kept outside the controller, so it holds a QPointer and does nothing once
    // the controller is gone.
    models.opening.cloudUI().libraryChanged = [self] {
        if (self) self->passAfterDebounce();
    };
    models.cloudFiles.setCloudFirstSyncRunning(true);
    loopStep(++loopGeneration_);
}

// Can be called when nothing runs, as start() and the destructor do: each step checks what it
// ends. Tasks under way keep their own reference to the sync, so dropping it here does not destroy
// it beneath them.
void AppSyncController::stop() {
    // A loop step or pass completion that still carries the old number returns without setting a
    // new timer.
    ++loopGeneration_;
    for (auto* timer : {&loopTimer_, &debounce_}) {
        if (*timer) (*timer)->cancel();
        timer->reset();
    }
    if (downloader_) downloader_->stop.request_stop();
    downloader_.reset();
    sync_.reset();
    if (stop_) stop_->request_stop();
    stop_.reset();
    if (cloudUI_) cloudUI_->libraryChanged = nullptr;
    if (cloudFiles_) {
        cloudFiles_->setCloudFirstSyncRunning(false);
        // Emptied here because a downloader that ends after this finds no sync and publishes
        // nothing itself.
        cloudFiles_->setSyncArriving(ArrivingFiles::empty());
        cloudFiles_->setRecordingsArriving(ArrivingFiles::empty());
    }
    cloudFiles_.clear();
    cloudUI_.clear();
    // Another controller may have been started since and taken the place; that one is left alone.
    if (currentController() == this) currentController().clear();
    setStatus(SyncStatusInfo{});
}

// The generation is checked before the pass and again after it, since a stop or a new start can
// come in between. The next step is timed from the end of a pass, so the loop's own passes do not
// overlap.
void AppSyncController::loopStep(std::uint64_t generation) {
    if (generation != loopGeneration_) return;
    runPassThen([this, generation] {
        if (generation != loopGeneration_) return;
        // The first pass to come back ends the first-sync state, whether it succeeded or not.
        if (cloudFiles_ && cloudFiles_->cloudFirstSyncRunning())
            cloudFiles_->setCloudFirstSyncRunning(false);
        loopTimer_ =
            clock_->singleShot(loopInterval, this, [this, generation] { loopStep(generation); });
    });
}

QFuture<void> AppSyncController::syncNow() {
    return runPass();
}

// The future finishes when the pass has ended, or at once if there is no sync. It carries no
// result; that is in the status.
QFuture<void> AppSyncController::runPass() {
    auto promise = startedPromise<void>();
    runPassThen([promise] { promise->finish(); });
    return promise->future();
}

void AppSyncController::runPassThen(std::function<void()> done) {
    if (!sync_) return done();
    // A running download is asked to give way to the pass. A new downloader starts after a pass
    // that did not end in error.
    if (downloader_) downloader_->stop.request_stop();
    // Starts from the current status, so what the last pass reported stays on show while the phase
    // changes.
    SyncStatusInfo syncing = status_;
    syncing.phase = SyncPhase::syncing;
    setStatus(std::move(syncing));
    // This copy keeps the sync alive during the pass and lets the completion see whether it is
    // still the current one.
    const std::shared_ptr<AppSync> sync = sync_;
    runInBackground(
        *pool_, this, TaskPriority::utility,
        [sync, stop = stop_->get_token()] { return sync->runPasses(stop); },
        [this, sync, done = std::move(done)](Outcome<SyncStatusInfo> result) {
            // A pass of a sync stopped meanwhile shows nothing.
            if (sync_ == sync && result.value) {
                setStatus(*result.value);
                if (result.value->phase != SyncPhase::error) startDownloader(sync);
            }
            // Called for failed and outdated passes too, or the future from runPass() would not
            // finish and the loop would not set its next timer.
            done();
        });
}

// A new call cancels the timer of the one before, so a burst of changes leads to one pass, a full
// delay after the last of them.
void AppSyncController::passAfterDebounce() {
    if (!sync_) return;
    if (debounce_) debounce_->cancel();
    const QPointer<AppSyncController> self(this);
    debounce_ = clock_->singleShot(debounceDelay, this, [self] {
        if (self) self->runPass();
    });
}

// The added slash turns "Band/Song" into "Band/Song/", which is not the beginning of a neighbour
// such as "Band/Song 2/take". A null sync fetches nothing. The future says that the attempt is
// over, and an error is not passed on.
QFuture<void> AppSyncController::fetchRecordings(std::shared_ptr<AppSync> sync,
                                                 std::string folder) {
    auto promise = startedPromise<void>();
    const std::stop_token stop = stop_ ? stop_->get_token() : std::stop_token();
    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [sync = std::move(sync), folder = std::move(folder) + "/", stop] {
            if (sync) sync->fetchRecordings(folder, stop);
            return true;
        },
        [promise](Outcome<bool>) { promise->finish(); });
    return promise->future();
}

QFuture<void> AppSyncController::fetchRecording(std::shared_ptr<AppSync> sync, std::string path) {
    auto promise = startedPromise<void>();
    // Without a running sync this is an empty token, on which a stop cannot be requested.
    const std::stop_token stop = stop_ ? stop_->get_token() : std::stop_token();
    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [sync = std::move(sync), path = std::move(path), stop] {
            return sync ? sync->fetchRecording(path, stop) : false;
        },
        [promise](Outcome<bool>) { promise->finish(); });
    return promise->future();
}

// ---- The recordings downloader

void AppSyncController::startDownloader(const std::shared_ptr<AppSync>& sync) {
    if (downloader_) downloader_->stop.request_stop();
    downloader_ = std::make_shared<Downloader>();
    downloader_->sync = sync;
    // From here on an older run carries an outdated number, so its late end cannot wipe the list
    // this run publishes.
    downloader_->generation = ++downloaderGeneration_;
    downloadStep(downloader_);
}

// Does one round: lists the candidates afresh, fetches the first that is due and calls itself
// again from the completion. The stop is checked after each wait, and every way out goes through
// downloadEnd().
void AppSyncController::downloadStep(const std::shared_ptr<Downloader>& downloader) {
    if (downloader->stop.stop_requested()) return downloadEnd(downloader);
    runInBackground(
        *pool_, this, TaskPriority::utility,
        [sync = downloader->sync] {
            // A state that cannot be loaded does not end the run; the sync is asked for its list
            // all the same.
            try {
                sync->loadState();
            } catch (const std::exception&) {
            }
            std::vector<std::string> paths;
            for (const auto& [path, entry] : sync->cloudOnly())
                paths.push_back(path);
            return RecordingStoragePolicy::recordings(paths);
        },
        [this, downloader](Outcome<std::vector<std::string>> candidates) {
            if (downloader->stop.stop_requested() || !candidates.value)
                return downloadEnd(downloader);
            // A path that has just failed is still among the candidates, so the failure times go
            // in to keep it from being taken again at once, round after round.
            const auto due =
                RecordingStoragePolicy::due(*candidates.value, downloader->failures, now());
            if (due.empty()) return downloadEnd(downloader);
            // Publishes all candidates and not only those due, so a recording waiting for another
            // try still shows as arriving.
            publishRecordingsArriving(*candidates.value, downloader->generation);
            const std::string path = due.front();
            runInBackground(
                *pool_, this, TaskPriority::utility,
                [sync = downloader->sync, path, stop = downloader->stop.get_token()] {
                    return sync->fetchRecording(path, stop);
                },
                [this, downloader, path](Outcome<bool> fetched) {
                    if (fetched.failed()) {
                        syncLog("downloading a recording failed: %@", {describe(fetched.error)});
                        if (endsTheDownloader(fetched.error)) return downloadEnd(downloader);
                        // If the first of two recordings fails, the map now holds its path and
                        // time, and the next round puts both to due() again.
                        downloader->failures[path] = now();
                    }
                    if (downloader->stop.stop_requested()) return downloadEnd(downloader);
                    downloadStep(downloader);
                });
        });
}

void AppSyncController::downloadEnd(const std::shared_ptr<Downloader>& downloader) {
    publishRecordingsArriving({}, downloader->generation);
}

void AppSyncController::publishRecordingsArriving(const std::vector<std::string>& paths,
                                                  std::int64_t generation) {
    // A run that has been replaced, or one whose sync was stopped, must not touch what is shown
    // now.
    if (generation != downloaderGeneration_ || !sync_ || !cloudFiles_) return;
    cloudFiles_->setRecordingsArriving(ArrivingFiles::fromPaths(paths));
}

}  // namespace cadrillo
