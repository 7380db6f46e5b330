/*
 * Runs the library's refresh and the watches that look for changes made outside the application. A
 * refresh starts any downloads on the pool, reloads the model, then tells the editors to read
 * again and starts the offline sync. A watch alternates between watchWait, which arms a timer or
 * ends it, and watchTick, which compares fingerprints on the pool and goes through refreshThen
 * when they differ. Both share isRefreshing_, which keeps refreshes from overlapping and makes a
 * tick skip its comparison.
 */
#include "app/library/LibraryWatch.h"

#include <QPromise>

#include <optional>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/CloudUIState.h"
#include "app/library/FolderFingerprint.h"
#include "app/library/LibraryCloudFiles.h"
#include "app/library/LibraryTexts.h"

namespace cadrillo {

// `waiting` is true only while the timer is pending. The timer and a stop request both clear it
// before running a tick, so whichever comes second finds it false and does nothing.
struct LibraryWatch::Watch {
    std::stop_token stop;
    std::shared_ptr<QPromise<void>> promise;
    std::shared_ptr<AppClock::Timer> timer;
    bool waiting = false;
    // Optional because the callback needs a weak pointer to the Watch, which must therefore exist
    // first.
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

LibraryWatch::LibraryWatch(AppModel& model, CloudUIState& cloudUI, LibraryCloudFiles& cloudFiles,
                           LibraryTexts& texts, QObject* parent)
    : QObject(parent), model_(model), cloudUI_(cloudUI), cloudFiles_(cloudFiles), texts_(texts) {}

LibraryWatch::~LibraryWatch() {
    for (const auto& watch : watches_) {
        // The stop callback goes first, so no later stop request can reach this object. Finishing
        // the promise then releases whoever waits on the future.
        watch->onStop.reset();
        if (watch->timer) watch->timer->cancel();
        watch->promise->finish();
    }
}

void LibraryWatch::setRefreshing(bool refreshing) {
    if (isRefreshing_ == refreshing) return;
    isRefreshing_ = refreshing;
    emit isRefreshingChanged();
}

std::int64_t LibraryWatch::startDownloadingCloudItems(const std::filesystem::path&) {
    // The file systems of this computer keep no cloud items (see CloudItem.h): there is
    // nothing whose download could be started.
    return 0;
}

QFuture<void> LibraryWatch::refresh() {
    auto promise = startedPromise<void>();
    // The future also finishes when no library is open or a refresh is already running, so a
    // finished future is no proof of a reload.
    refreshThen([promise] { promise->finish(); });
    return promise->future();
}

void LibraryWatch::refreshThen(std::function<void()> done) {
    const auto& library = model_.library();
    if (!library) return done();
    // Refreshes never overlap; one asked for meanwhile does not wait for this one.
    if (isRefreshing_) return done();
    // Stays set through the download pause and the reload, until `finish` clears it.
    setRefreshing(true);
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [root = library->root()] { return startDownloadingCloudItems(root); },
        [this, done](Outcome<std::int64_t> started) {
            // `done` comes after the flag is cleared, so a refresh it asks for is not turned away
            // as overlapping.
            std::function<void()> finish = [this, done] {
                texts_.bumpRefreshToken();
                cloudFiles_.startOfflineSync();
                setRefreshing(false);
                done();
            };
            std::function<void()> reloadAndFinish = [this, finish] { model_.reloadThen(finish); };
            // Downloads that were started get a moment to land.
            if (!started.failed() && *started.value >= 1)
                model_.clock()->singleShot(downloadPause, this, reloadAndFinish);
            else
                reloadAndFinish();
        });
}

QFuture<void> LibraryWatch::watchForOutsideChanges(std::stop_token stop) {
    auto watch = std::make_shared<Watch>();
    watch->stop = stop;
    watch->promise = startedPromise<void>();
    // A stop during the wait cuts it short: the tick runs at once, then the loop ends.
    std::weak_ptr<Watch> weak = watch;
    // A stop may be requested on any thread, so the callback only posts; the watch itself is
    // touched in the posted part.
    watch->onStop.emplace(std::move(stop),
                          std::function<void()>([this, weak, answer = MainThreadAnswer(this)] {
                              answer.post([this, weak] {
                                  auto cut = weak.lock();
                                  if (!cut || !cut->waiting) return;
                                  cut->waiting = false;
                                  if (cut->timer) cut->timer->cancel();
                                  cut->timer.reset();
                                  watchTick(cut);
                              });
                          }));
    auto future = watch->promise->future();
    // Stored before the first wait, because timers hold the watch only weakly and watchWait
    // removes it from this list when it ends.
    watches_.push_back(watch);
    watchWait(watch);
    return future;
}

void LibraryWatch::watchWait(const std::shared_ptr<Watch>& watch) {
    // The stop is checked only here, so one arriving during a tick's background work takes effect
    // when that tick comes back to wait.
    if (watch->stop.stop_requested()) {
        watch->onStop.reset();
        watch->promise->finish();
        std::erase(watches_, watch);
        return;
    }
    watch->waiting = true;
    watch->timer =
        model_.clock()->singleShot(watchInterval, this, [this, weak = std::weak_ptr(watch)] {
            const auto watch = weak.lock();
            if (!watch) return;
            watch->timer.reset();
            if (!watch->waiting) return;
            watch->waiting = false;
            watchTick(watch);
        });
}

void LibraryWatch::watchTick(const std::shared_ptr<Watch>& watch) {
    const auto& library = model_.library();
    if (!library || isRefreshing_) return watchWait(watch);
    // Kept from tick to tick and replaced only when the library's root differs or setWatchLimit
    // dropped it. The background task shares ownership, so a replacement can't destroy the one in
    // use.
    if (!fingerprint_ || fingerprint_->root() != library->root())
        fingerprint_ = std::make_shared<FolderFingerprint>(library->root(), watchLimit_);
    runInBackground(
        model_.pool(), this, TaskPriority::utility,
        [fingerprint = fingerprint_] { return fingerprint->take(); },
        [this, weak = std::weak_ptr(watch)](Outcome<std::int64_t> fingerprint) {
            const auto watch = weak.lock();
            if (!watch) return;
            if (fingerprint.failed()) return watchWait(watch);
            const std::int64_t value = *fingerprint.value;
            // The first value is only recorded.
            const auto& known = model_.knownFingerprint();
            if (!known) {
                model_.setKnownFingerprint(value);
                return watchWait(watch);
            }
            // With 7 known, a tick that takes 7 just waits again, while one that takes 9 goes on
            // to the checks below.
            if (value == *known) return watchWait(watch);
            // A reload under way follows a change made here and records the fingerprint;
            // a change made elsewhere meanwhile is seen at the next tick.
            if (model_.reloadsRunning() > 0) return watchWait(watch);
            // Changed elsewhere. The reload inside the refresh records the new fingerprint.
            if (cloudUI_.libraryChanged) cloudUI_.libraryChanged();
            // The next wait begins only once the refresh is over, or at once if it was turned
            // away.
            refreshThen([this, weak] {
                if (const auto watch = weak.lock()) watchWait(watch);
            });
        });
}

}  // namespace cadrillo
