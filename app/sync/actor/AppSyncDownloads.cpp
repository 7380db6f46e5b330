// The service's content brought to this computer: downloads, merges, local deletes and
// the recordings fetched after a pass.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/sync/actor/AppSync.h"
#include "app/sync/actor/AppSyncSteps.h"
#include "core/library/HistoryVersion.h"
#include "core/library/TextHistory.h"
#include "core/sync/BeneathRoot.h"
#include "core/sync/SyncHash.h"
#include "core/sync/SyncMergeStep.h"
#include "core/sync/SyncPath.h"
#include "platform/log/SyncLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

// The hash is checked on every fetch, after the lock is held again, so wrong or cut-off bytes
// throw here before a caller writes, merges or records anything. The caller's own view of files
// and notes may be out of date by the time this returns, because the lock was let go during the
// wait.
std::string AppSync::fetchBlob(const std::string& hash, std::stop_token stop) {
    std::string bytes = outside([&] { return client_.blob(hash, stop); });
    if (syncHash(bytes) != hash) throw SyncError::badDownload();
    return bytes;
}

// Compares the file's stamp now with what the scan saw, by size and modification time in
// milliseconds, without reading content. A path the scan did not have counts as unchanged only
// while there is still no file. An entry marked absent needs a file that is there and still empty;
// its time is not compared. Callers that get false return without writing or recording, which
// protects an edit made during a wait.
bool AppSync::localUnchanged(const std::string& path, const Context& context) const {
    const auto stamp = store_.syncStamp(path, *context.files);
    const auto entry = context.scan.entries.find(path);
    if (entry == context.scan.entries.end()) return !stamp;
    if (!stamp) return false;
    if (entry->second.absent) return stamp->size == 0;
    return stamp->size == entry->second.size &&
           stamp->modifiedMilliseconds() == entry->second.modifiedMs;
}

std::optional<Date> AppSync::remoteDate(const std::string& path, const Context& context) const {
    const auto it = context.updated.find(path);
    // Written as a negated comparison so that zero, negative and NaN times all give no date. A
    // value of 1500 becomes 1.5 seconds after the epoch.
    if (it == context.updated.end() || !(it->second > 0)) return std::nullopt;
    return Date(std::chrono::duration_cast<Date::duration>(
        std::chrono::duration<double, std::milli>(it->second)));
}

// Tries the text history of the item's folder first and falls back to a conflict copy beside the
// file. A failure in both is swallowed, so the merge that called this goes on either way.
void AppSync::keepLosingText(const std::string& path, const std::string& text, bool localLost) {
    const auto parts = SyncPath::components(path);
    // The history needs a folder and a plain file name, so a file at the top of the library or one
    // with a leading dot goes straight to the conflict copy.
    if (parts.size() >= 2 && !parts.back().starts_with('.')) {
        try {
            std::string folderPath;
            // Joins all parts but the last: "a/b/c.txt" gives "a/b", with no leading slash because
            // the first part gets none.
            for (std::size_t i = 0; i + 1 < parts.size(); ++i)
                folderPath += (i ? "/" : "") + std::string(parts[i]);
            // The folder as it is on disk, reached without following a link.
            const auto place = BeneathRoot::locate(library_.root(), folderPath, false);
            // The throw is caught below and leads to the conflict copy, as does any failure to
            // save the version.
            if (!place.isDirectory())
                throw fs::filesystem_error("not a folder", place.path(),
                                           std::make_error_code(std::errc::not_a_directory));
            const std::string fileName(parts.back());
            TextHistory history(library_);
            history.saveVersion(text, fileName, place.path(),
                                localLost ? deviceName_ : HistoryVersion::anotherDevice, true,
                                now());
            // Records have no editor that thins their versions; texts are thinned there.
            if (SyncPath::kind(path) == SyncPath::metaKind)
                history.pruneItemHistory(fileName, place.path(), now());
            return;
        } catch (const std::exception&) {
        }
    }
    try {
        const std::string copy = SyncMergeStep::conflictCopyPath(
            path, localLost ? SyncMergeStep::thisDeviceLabel : anotherDeviceLabel,
            [&](const std::string& candidate) { return store_.syncHasFile(candidate); });
        // The copy is a new library file, so its path goes on the changed list, unlike a version
        // saved in the history.
        store_.syncWrite(text, copy);
        changedPaths_.push_back(copy);
    } catch (const std::exception&) {
    }
}

namespace {

// A name this computer's file system cannot hold: too long, or not in its encoding; or a
// path that passes through a symbolic link here, which sync never follows. No pass can
// change that, so the file is refused once rather than fetched again at every pass.
bool nameCannotExistHere(const std::system_error& error) {
    // Any other error, such as a full disk or missing permission, may pass with time. Callers
    // rethrow those, so the action fails and the remote change is not counted as consumed.
    return error.code() == std::errc::filename_too_long ||
           error.code() == std::errc::illegal_byte_sequence ||
           error.code() == std::errc::too_many_symbolic_link_levels;
}

}  // namespace

// Returns normally instead of throwing, so perform leaves remoteOk as it is and one unwritable
// name does not hold back the whole pass. The pending entry keeps the refused hash and size, and
// any cloud-only note goes because no placeholder stands for the file.
void AppSync::refuseLocally(const std::string& path, const RemoteFile& record) {
    syncLog("a file from the service can't be written here");
    cloudOnly_.erase(path);
    pending_[path] = SyncPending{std::string(cannotWriteHere),
                                 record.hash.value_or(""),
                                 record.size,
                                 std::string(SyncPath::kind(path)),
                                 std::nullopt,
                                 std::nullopt};
}

// Recordings and other files part ways here. A recording only gets an empty placeholder and a
// cloud-only note, while everything else is fetched and written whole. Both ways check
// localUnchanged under the update lock before they write, and record the path as synced only after
// the write.
void AppSync::download(const std::string& path, Context& context, std::stop_token stop) {
    const auto found = context.remote.find(path);
    if (found == context.remote.end() || found->second.deleted || !found->second.hash)
        throw SyncError::refused(0, "nothing to download");
    const RemoteFile record = found->second;
    // Held from the check to the write: a record change made here meanwhile is either
    // seen by the check or waits for the write and then reads it. None for a name this
    // file system cannot hold.
    const auto hold = [&]() -> std::optional<CoordinatedFile::UpdateLock> {
        try {
            return store_.syncLockForUpdate(path);
        } catch (const std::system_error& error) {
            // An empty result means the name can't exist here and leads to refuseLocally; every
            // other error leaves the download as a failure.
            if (!nameCannotExistHere(error)) throw;
            return std::nullopt;
        }
    };

    if (SyncPath::kind(path) == SyncPath::audioKind) {
        const auto held = hold();
        if (!held) return refuseLocally(path, record);
        if (!localUnchanged(path, context)) return;
        const auto entry = context.scan.entries.find(path);
        // The recording is already here with the service's content, so only the agreement is
        // recorded. Without this case a full local file would be replaced by an empty one.
        if (entry != context.scan.entries.end() && !entry->second.absent &&
            entry->second.hash == *record.hash) {
            recordSynced(path, record.version, *record.hash, std::nullopt, context);
            return;
        }
        // The note goes first: an empty file without one would read as a real recording.
        cloudOnly_[path] = SyncCloudOnly{*record.hash, record.size};
        saveCloudOnly();
        try {
            store_.syncWrite("", path, remoteDate(path, context));
        } catch (const std::system_error& error) {
            if (!nameCannotExistHere(error)) throw;
            return refuseLocally(path, record);
        }
        changedPaths_.push_back(path);
        recordSynced(path, record.version, *record.hash, std::nullopt, context);
        return;
    }

    // Fetched before the update lock is taken, so that a slow transfer never blocks someone
    // changing the file here. The check further down then catches any change made during the
    // transfer.
    const std::string content = fetchBlob(*record.hash, stop);
    const auto held = hold();
    if (!held) return refuseLocally(path, record);
    if (!localUnchanged(path, context)) return;
    try {
        // The file takes the service's update time where one is known, not the time of the
        // download.
        store_.syncWrite(content, path, remoteDate(path, context));
    } catch (const std::system_error& error) {
        if (!nameCannotExistHere(error)) throw;
        return refuseLocally(path, record);
    }
    cloudOnly_.erase(path);
    changedPaths_.push_back(path);
    recordSynced(path, record.version, *record.hash, content, context);
}

// Joins the local and remote versions of one path. The result is one of three: the local file is
// moved aside and the remote one downloaded, the merged bytes are uploaded on top of the remote
// version, or the merge equals the remote content and is simply recorded.
void AppSync::merge(const std::string& path, Context& context, bool fromConflict,
                    const std::string& planKey, std::stop_token stop) {
    const auto found = context.remote.find(path);
    const auto scanned = context.scan.entries.find(path);
    if (found == context.remote.end() || found->second.deleted || !found->second.hash ||
        scanned == context.scan.entries.end())
        throw SyncError::refused(0, "nothing to merge");
    const RemoteFile record = found->second;
    const SyncLocalEntry entry = scanned->second;
    // An absent entry is an empty placeholder with no local content to join, so the service's
    // version is just downloaded.
    if (entry.absent) return download(path, context, stop);

    const std::string remote = fetchBlob(*record.hash, stop);
    // Read after the fetch, so it is the current text. The localUnchanged checks below then make
    // sure it is still the file the scan described.
    const auto local = store_.syncRead(path);
    if (!local) return;

    std::optional<std::string> base;
    // Base copies are written beside the plan's actions, so one for this path may still be on its
    // way; waiting first avoids reading an old one.
    context.bases->drain();
    try {
        base = folder_.readBase(path);
    } catch (const std::exception&) {
    }
    const auto synced = state_.files.find(path);
    // A base helps only if it is the content both sides last agreed on. One whose hash differs
    // from the agreed record would make old text look like a fresh edit, so the merge runs without
    // a base instead.
    if (base && (synced == state_.files.end() || synced->second.hash != syncHash(*base)))
        base.reset();

    const auto updated = context.updated.find(path);
    const double remoteTime = updated == context.updated.end() ? 0 : updated->second;
    // A missing update time counts as 0, which makes any local file dated after 1970 the newer
    // one. With equal times the remote side counts as newer: 5000 against 5000 gives false.
    const bool localNewer = remoteTime < static_cast<double>(entry.modifiedMs);
    const std::string_view kind = SyncPath::kind(path);
    const SyncMergeOutcome outcome = SyncMergeStep::merge(kind, base, *local, remote, localNewer);

    if (outcome.isKeepBoth()) {
        if (!localUnchanged(path, context)) return;
        const std::string copy = SyncMergeStep::conflictCopyPath(
            path, SyncMergeStep::thisDeviceLabel,
            [&](const std::string& candidate) { return store_.syncHasFile(candidate); });
        // The local file moves to a free name before the download, so its content is never
        // overwritten.
        store_.syncMove(path, copy);
        ++info_.keptBoth;
        changedPaths_.push_back(path);
        changedPaths_.push_back(copy);
        // With the entry gone, localUnchanged expects no file at this path. Left in, it would
        // report a change after the move and the download would stop without writing.
        context.scan.entries.erase(path);
        return download(path, context, stop);
    }

    const SyncMergeOutcome::Merged& merged = *outcome.asMerged();
    if (!localUnchanged(path, context)) return;
    if (merged.losing) {
        // The losing text is this computer's if it equals what was read from disk; otherwise it is
        // labelled as coming from another device.
        keepLosingText(path, *merged.losing, *merged.losing == *local);
        ++info_.keptBoth;
    }
    if (merged.bytes != *local) {
        store_.syncWrite(merged.bytes, path);
        changedPaths_.push_back(path);
    }
    if (merged.bytes != remote) {
        const auto stamp = store_.syncStamp(path);
        // The entry now describes the merged file, with its new stamp and hash. The old one would
        // make the file just written look like an edit by the user.
        context.scan.entries[path] = SyncLocalEntry{
            path, static_cast<std::int64_t>(merged.bytes.size()),
            stamp ? stamp->modifiedMilliseconds() : 0, syncHash(merged.bytes), false};
        const std::string hash = syncHash(merged.bytes);
        context.missing = outside([&] { return client_.missing({hash}, stop); });
        // The merge already contains record.version, so the upload names that version as its base.
        return upload(path, record.version, context, fromConflict, planKey, stop);
    }
    recordSynced(path, record.version, *record.hash, remote, context);
}

// A remote delete commits a deletion on top of the base version, and a local one removes the file
// here. Either way the notes are forgotten only once both sides are known to be without the file.
void AppSync::deleteFile(const SyncAction& action, Context& context, std::stop_token stop) {
    const std::string& path = action.path();
    if (const auto* remoteDelete = std::get_if<SyncAction::DeleteRemote>(&action.value)) {
        const SyncCommit result = outside([&] {
            return client_.commit(path, remoteDelete->base, std::nullopt, 0,
                                  std::string(SyncPath::kind(path)), true, stop);
        });
        if (std::holds_alternative<SyncCommit::Ok>(result.outcome)) {
            forget(path, context);
        } else if (const auto* conflict = std::get_if<SyncCommit::Conflict>(&result.outcome)) {
            // If the service's current record is itself deleted, the goal is already reached.
            // Otherwise the file changed there, and the notes stay so that it isn't taken for
            // gone.
            if (conflict->current && conflict->current->deleted) forget(path, context);
        }
        return;
    }
    if (context.scan.entries.contains(path)) {
        if (!localUnchanged(path, context)) return;
        store_.syncRemove(path);
        changedPaths_.push_back(path);
    }
    forget(path, context);
}

bool AppSync::fetchRecording(const std::string& path, std::stop_token stop) {
    AppSyncStep step(mutex_, held_);
    return fetchRecordingLocked(path, stop);
}

bool AppSync::fetchRecordingLocked(const std::string& path, std::stop_token stop) {
    loadStateLocked();
    const auto known = cloudOnly_.find(path);
    if (known == cloudOnly_.end()) return true;
    // Copied because the fetch lets the lock go, and another step may then erase the entry the
    // iterator points to.
    const SyncCloudOnly wanted = known->second;
    const std::string content = fetchBlob(wanted.hash, stop);

    // Whatever happened while the content came decides now.
    const auto still = cloudOnly_.find(path);
    if (still == cloudOnly_.end() || still->second.hash != wanted.hash) return false;
    if (!store_.syncStamp(path)) return false;
    // Only the empty file is filled: one the user wrote meanwhile stays as it is.
    if (!store_.syncFillPlaceholder(content, path) && !store_.syncStamp(path)) return false;
    // Dropped only after the content is in place. In the other order, a stop in between would
    // leave an empty file that reads as a real recording.
    cloudOnly_.erase(path);
    saveCloudOnly();
    callChanged({path});
    return true;
}

void AppSync::fetchRecordings(const std::string& prefix, std::stop_token stop) {
    AppSyncStep step(mutex_, held_);
    try {
        loadStateLocked();
    } catch (const std::exception&) {
        return;
    }
    // The paths are collected first because each fetch erases from cloudOnly_ and lets the lock
    // go, which would break a loop over the map itself.
    std::vector<std::string> paths;
    for (const auto& [path, entry] : cloudOnly_)
        if (path.starts_with(prefix)) paths.push_back(path);
    for (const auto& path : paths) {
        try {
            fetchRecordingLocked(path, stop);
        } catch (const Cancelled&) {
            return;
        } catch (const std::exception& error) {
            syncLog("fetching a recording failed: %@", {error.what()});
        }
    }
}

}  // namespace cadrillo
