/*
 * Tracks which files are still arriving from the cloud and which songs have outdated offline
 * copies, and signals when either changes. Arriving files come from two sources, sync and
 * recordings, which are kept apart and joined for each question. The outdated songs are worked out
 * again after every load of the model and after every offline sync, which runs on the model's pool
 * one at a time.
 */
#include "app/library/LibraryCloudFiles.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/OfflineSync.h"
#include "core/library/OfflineCopies.h"

namespace cadrillo {

LibraryCloudFiles::LibraryCloudFiles(AppModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model_, &AppModel::loaded, this, &LibraryCloudFiles::updateOfflineSongIDs);
}

void LibraryCloudFiles::setSyncArriving(ArrivingFiles files) {
    if (syncArriving_ == files) return;
    syncArriving_ = std::move(files);
    emit syncArrivingChanged();
}

void LibraryCloudFiles::setRecordingsArriving(ArrivingFiles files) {
    if (recordingsArriving_ == files) return;
    recordingsArriving_ = std::move(files);
    emit recordingsArrivingChanged();
}

void LibraryCloudFiles::setCloudFirstSyncRunning(bool running) {
    if (cloudFirstSyncRunning_ == running) return;
    // Worked out before the member is overwritten. Going from false to true to false emits
    // firstSyncFinishedChanged once; a later round of the same emits only the running signal.
    const bool ended = cloudFirstSyncRunning_ && !running;
    cloudFirstSyncRunning_ = running;
    emit cloudFirstSyncRunningChanged();
    if (ended && !firstSyncFinished_) {
        firstSyncFinished_ = true;
        emit firstSyncFinishedChanged();
    }
}

ArrivingFiles LibraryCloudFiles::arrivingUnion() const {
    return recordingsArriving_.adding(syncArriving_);
}

bool LibraryCloudFiles::isArriving(const PackageRef& ref) const {
    const ArrivingFiles all = arrivingUnion();
    const auto& library = model_.library();
    // The arriving set is tested first, so with nothing on its way the package's folder is not
    // looked up.
    if (all.paths().empty() || !library) return false;
    const auto folder = model_.url(ref);
    return folder && all.hasAny(*folder, *library);
}

bool LibraryCloudFiles::isArriving(std::string_view file, const PackageRef& ref) const {
    const ArrivingFiles all = arrivingUnion();
    const auto& library = model_.library();
    if (all.paths().empty() || !library) return false;
    const auto folder = model_.url(ref);
    return folder && all.contains(file, *folder, *library);
}

bool LibraryCloudFiles::isStillLoading() const {
    if (!arrivingUnion().paths().empty()) return true;
    return cloudFirstSyncRunning_;
}

QString LibraryCloudFiles::stillLoadingText() const {
    const std::size_t count = arrivingUnion().count("");
    // Reached with no files known, for instance while the first sync runs and has not reported
    // any, so no number is shown.
    if (count == 0) return QStringLiteral("Still loading\u2026");
    return QStringLiteral("%1 %2 still loading\u2026")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

void LibraryCloudFiles::setOfflineSongIDs(std::unordered_set<UUID> ids) {
    if (offlineSongIDs_ == ids) return;
    offlineSongIDs_ = std::move(ids);
    emit offlineSongIDsChanged();
}

void LibraryCloudFiles::updateOfflineSongIDs() {
    const auto& library = model_.library();
    // Without a library or offline copies the earlier set is left as it stands and no signal goes
    // out.
    if (!library || !library->offline()) return;
    const std::set<std::string> stale = library->offline()->stalePaths();
    if (stale.empty()) {
        if (!offlineSongIDs_.empty()) setOfflineSongIDs({});
        return;
    }
    std::unordered_set<UUID> ids;
    for (const SongNode* song : model_.snapshot().allSongs()) {
        const auto relative = library->relativePath(song->url);
        if (!relative) continue;
        // The slash keeps songs with similar names apart: "Songs/Tide/" matches "Songs/Tide/a.wav"
        // but not "Songs/Tide 2/a.wav".
        const std::string prefix = *relative + "/";
        if (std::any_of(stale.begin(), stale.end(),
                        [&](const std::string& path) { return path.starts_with(prefix); }))
            ids.insert(song->id());
    }
    setOfflineSongIDs(std::move(ids));
}

void LibraryCloudFiles::startOfflineSync() {
    const auto& library = model_.library();
    // A request made while a sync runs is dropped, not queued.
    if (!library || !library->offline() || offlineSyncRunning_) return;
    offlineSyncRunning_ = true;
    // The work gets its own copy of the Library object, so it does not depend on the model keeping
    // the same one open meanwhile.
    runInBackground(
        model_.pool(), this, TaskPriority::utility,
        [copy = *library] { return refreshOfflineCopies(copy); },
        [this](Outcome<std::int64_t>) {
            // Cleared whether the sync succeeded or failed, since a flag left set would block
            // every later sync. The songs are worked out again in both cases, as a failed run may
            // have refreshed some copies.
            offlineSyncRunning_ = false;
            updateOfflineSongIDs();
        });
}

std::int64_t LibraryCloudFiles::refreshOfflineCopies(const Library& library) {
    return OfflineSync::perform(library);
}

}  // namespace cadrillo
