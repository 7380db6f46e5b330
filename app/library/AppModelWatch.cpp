// Bringing changes made elsewhere into the snapshot: the refresh, and the watch that
// compares the folder's fingerprint with that of the application's own last load.

#include <QMetaObject>

#include <optional>
#include <stop_token>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"

namespace cadrillo {

struct AppModel::Watch {
    std::stop_token stop;
    std::shared_ptr<QPromise<void>> promise;
    std::shared_ptr<AppClock::Timer> timer;
    bool waiting = false;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

QFuture<void> AppModel::refresh() {
    auto promise = startedPromise<void>();
    refreshThen([promise] { promise->finish(); });
    return promise->future();
}

void AppModel::refreshThen(Done done) {
    if (!library_) return done();
    // Refreshes never overlap; one asked for meanwhile does not wait for this one.
    if (isRefreshing_) return done();
    setRefreshing(true);
    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [root = library_->root()] { return startDownloadingCloudItems(root); },
        [this, done](Outcome<std::int64_t> started) {
            Done finish = [this, done] {
                bumpRefreshToken();
                startOfflineSync();
                setRefreshing(false);
                done();
            };
            Done reloadAndFinish = [this, finish] { reloadThen(finish); };
            // Downloads that were started get a moment to land.
            if (!started.failed() && *started.value >= 1)
                clock_->singleShot(downloadPause, this, reloadAndFinish);
            else
                reloadAndFinish();
        });
}

QFuture<void> AppModel::watchForOutsideChanges(std::stop_token stop) {
    auto watch = std::make_shared<Watch>();
    watch->stop = stop;
    watch->promise = startedPromise<void>();
    // A stop during the wait cuts it short: the tick runs at once, then the loop ends.
    std::weak_ptr<Watch> weak = watch;
    watch->onStop.emplace(std::move(stop), std::function<void()>([this, weak] {
                              QMetaObject::invokeMethod(
                                  this,
                                  [this, weak] {
                                      auto cut = weak.lock();
                                      if (!cut || !cut->waiting) return;
                                      cut->waiting = false;
                                      if (cut->timer) cut->timer->cancel();
                                      cut->timer.reset();
                                      watchTick(cut);
                                  },
                                  Qt::QueuedConnection);
                          }));
    auto future = watch->promise->future();
    watchWait(watch);
    return future;
}

void AppModel::watchWait(const std::shared_ptr<Watch>& watch) {
    if (watch->stop.stop_requested()) {
        watch->onStop.reset();
        watch->promise->finish();
        return;
    }
    watch->waiting = true;
    watch->timer = clock_->singleShot(watchInterval, this, [this, watch] {
        // The timer holds the watch; letting go of it here ends that cycle.
        watch->timer.reset();
        if (!watch->waiting) return;
        watch->waiting = false;
        watchTick(watch);
    });
}

void AppModel::watchTick(const std::shared_ptr<Watch>& watch) {
    if (!library_ || isRefreshing_) return watchWait(watch);
    runInBackground(
        *pool_, this, TaskPriority::utility,
        [root = library_->root()] { return libraryFingerprint(root); },
        [this, watch](Outcome<std::int64_t> fingerprint) {
            if (fingerprint.failed()) return watchWait(watch);
            const std::int64_t value = *fingerprint.value;
            // The first value is only recorded.
            if (!knownFingerprint_) {
                knownFingerprint_ = value;
                return watchWait(watch);
            }
            if (value == *knownFingerprint_) return watchWait(watch);
            // Changed elsewhere. The reload inside the refresh records the new fingerprint.
            if (cloudUI_->libraryChanged) cloudUI_->libraryChanged();
            refreshThen([this, watch] { watchWait(watch); });
        });
}

}  // namespace cadrillo
