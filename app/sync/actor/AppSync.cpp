/*
 * Brings an account's library folder and the cloud service into agreement, one pass at a time.
 * runPasses lets one caller run and repeats syncNow while again_ is set; syncNow loads the notes,
 * calls pass and turns its exceptions into the phase held in info_. pass fetches the changes since
 * lastSeq and hands them to applyPlan, which scans the folder, plans actions and performs them in
 * a fixed order: adopt and forget, download, merge, upload, delete. state_.files holds what both
 * sides last agreed on, and setSynced and dropSynced note the paths they alter so that saveState
 * can write just those in the middle of a pass.
 */
#include "app/sync/actor/AppSync.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "app/sync/actor/AppSyncSteps.h"
#include "core/cloud/CloudLocations.h"
#include "core/sync/ArrivingFiles.h"
#include "core/sync/SyncHash.h"
#include "core/sync/SyncPath.h"
#include "core/sync/SyncPlanner.h"
#include "platform/log/SyncLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

// The arrival notices that no step waits for: each runs on a thread of its own once
// the one before it has been delivered, so they reach the application in order.
class AppSync::Notices : public std::enable_shared_from_this<Notices> {
  public:
    // Chains the notices through futures: each one takes the future of its predecessor and leaves
    // its own in last_, both under the lock, so the order of the post calls fixes the order of
    // delivery. The caller returns without waiting.
    void post(std::function<void()> notice) {
        std::shared_future<void> before;
        std::promise<void> delivered;
        {
            std::lock_guard lock(mutex_);
            ++outstanding_;
            before = last_;
            last_ = delivered.get_future().share();
        }
        // The thread is detached, so it holds a shared pointer to this object; the mutex and the
        // counter stay alive even if the AppSync that posted the notice is destroyed first.
        std::thread([self = shared_from_this(), before, notice = std::move(notice),
                     delivered = std::move(delivered)]() mutable {
            // The first notice finds last_ without a shared state, and waiting on such a future is
            // not allowed.
            if (before.valid()) before.wait();
            // An exception leaving a thread's function would end the program, so it is dropped
            // here and the next notice still gets its turn.
            try {
                notice();
            } catch (...) {
            }
            delivered.set_value();
            std::lock_guard lock(self->mutex_);
            --self->outstanding_;
            self->idle_.notify_all();
        }).detach();
    }

    // Returns once the counter is back at zero. A notice is counted until after it has returned,
    // so calling this from inside a notice would wait for itself.
    void wait() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return outstanding_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int outstanding_ = 0;
    std::shared_future<void> last_;
};

// Writes an action as one line for the log. An upload of "a.txt" on base 3 reads upload(path:
// "a.txt", base: 3); without a base, for a file the service is not known to hold, it ends in base:
// nil.
std::string describeAction(const SyncAction& action) {
    struct Describe {
        std::string operator()(const SyncAction::Upload& a) const {
            return fmt::format("upload(path: \"{}\", base: {})", a.path,
                               a.base ? std::to_string(*a.base) : "nil");
        }
        std::string operator()(const SyncAction::Download& a) const {
            return fmt::format("download(path: \"{}\", version: {})", a.path, a.version);
        }
        std::string operator()(const SyncAction::DeleteLocal& a) const {
            return fmt::format("deleteLocal(path: \"{}\")", a.path);
        }
        std::string operator()(const SyncAction::DeleteRemote& a) const {
            return fmt::format("deleteRemote(path: \"{}\", base: {})", a.path, a.base);
        }
        std::string operator()(const SyncAction::Merge& a) const {
            return fmt::format("merge(path: \"{}\", remoteVersion: {})", a.path, a.remoteVersion);
        }
        std::string operator()(const SyncAction::Adopt& a) const {
            return fmt::format("adopt(path: \"{}\", record: SyncedFile(version: {}, hash: \"{}\"))",
                               a.path, a.record.version, a.record.hash);
        }
        std::string operator()(const SyncAction::Forget& a) const {
            return fmt::format("forget(path: \"{}\")", a.path);
        }
    };
    return std::visit(Describe{}, action.value);
}

void logActionFailure(const SyncAction& action, const std::exception& error) {
    syncLog("%@ failed: %@", {describeAction(action), error.what()});
}

AppSync::AppSync(Library library, std::string accountID, SyncClient client, SyncHooks hooks,
                 std::string deviceName, Clock clock)
    : library_(std::move(library)),
      store_(library_),
      accountID_(std::move(accountID)),
      client_(std::move(client)),
      hooks_(std::move(hooks)),
      folder_(library_.root()),
      deviceName_(std::move(deviceName)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      notices_(std::make_shared<Notices>()) {
    // The account's ID must be the name of the folder just above the root: for /data/u1/Songs the
    // parts are data, u1 and Songs, and the last but one has to equal accountID_. The root slash
    // and the empty part that a trailing slash yields are skipped so that they don't shift the
    // count.
    const fs::path& root = library_.root();
    std::vector<std::string> components;
    for (const auto& component : root)
        if (!component.empty() && component != "/") components.push_back(component.string());
    if (!CloudLocations::isAccountLibrary(root) || !CloudLocations::isValidAccountID(accountID_) ||
        components.size() < 2 || components[components.size() - 2] != accountID_)
        throw SyncError::notAccountLibrary();
    state_.account = accountID_;
}

AppSync::~AppSync() = default;

Date AppSync::now() const {
    return clock_();
}

std::chrono::seconds AppSync::uploadWait(int failures) {
    // 30 · 2^(n−1), held at 1800 from the seventh failure on (and before any overflow).
    if (failures < 1) failures = 1;
    // Decided before the shift, so a large count can't overflow it. The sixth failure gives 30 <<
    // 5 = 960 seconds; the seventh gives 1920, which the minimum below cuts to 1800.
    if (failures > 7) return std::chrono::seconds(1800);
    return std::chrono::seconds(std::min<std::int64_t>(30LL << (failures - 1), 1800));
}

SyncStatusInfo AppSync::info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

std::map<std::string, SyncCloudOnly> AppSync::cloudOnly() const {
    std::lock_guard lock(mutex_);
    return cloudOnly_;
}

// Hands out a copy made under the lock, so the caller's value stays valid when the entry is later
// erased.
std::optional<AppSync::UploadRetry> AppSync::uploadRetry(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = uploadRetry_.find(path);
    if (it == uploadRetry_.end()) return std::nullopt;
    return it->second;
}

std::int64_t AppSync::lastSeq() const {
    std::lock_guard lock(mutex_);
    return state_.lastSeq;
}

// Doesn't take mutex_, so a notice that asks this object for its info can still finish while the
// caller waits.
void AppSync::waitForNotices() const {
    notices_->wait();
}

// ---- Notes

void AppSync::loadState() {
    AppSyncStep step(mutex_, held_);
    loadStateLocked();
}

// Reads the notes once. loaded_ is set as the very last step, so a throw on the way leaves it
// false: the next call starts over, and syncNow saves nothing in between.
void AppSync::loadStateLocked() {
    if (loaded_) return;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(library_.root(), error)))
        throw SyncError::notAccountLibrary();
    const auto stored = folder_.loadState(&journal_);
    // A stored state that names no account is accepted and taken over for accountID_; one that
    // names a different account is refused before any of its files are used.
    if (stored && stored->account && *stored->account != accountID_)
        throw SyncError::otherAccount();
    // Read into locals first, so a failure in either note leaves state_, pending_ and cloudOnly_
    // as they were.
    auto pending = folder_.loadPending();
    auto cloudOnly = folder_.loadCloudOnly();
    state_ = stored ? SyncStoredState{accountID_, stored->lastSeq, stored->files}
                    : SyncStoredState{accountID_, 0, {}};
    pending_ = std::move(pending);
    cloudOnly_ = std::move(cloudOnly);
    hashes_ = folder_.loadHashes();
    scanner_.forget();
    agreedReplaced();
    // A journal that cannot take another line is ended by writing the state whole.
    stateChanges_.clear();
    stateSaved_ = stored && journal_.appendable;
    // Keeps what the disk holds rather than accountID_. For a state stored without an account the
    // two differ, which makes the next saveState write it.
    savedAccount_ = stored ? stored->account : std::nullopt;
    savedSeq_ = state_.lastSeq;
    // A missing note is written at the first checkpoint, as it always was.
    const auto ifThere = [&](std::string_view name, const auto& value) {
        // An empty optional is unequal to any map, even an empty one, so saveState sees a missing
        // note as changed.
        return folder_.hasNote(name) ? std::optional(value) : std::nullopt;
    };
    savedPending_ = ifThere(SyncFolder::pendingFileName, pending_);
    savedCloudOnly_ = ifThere(SyncFolder::cloudOnlyFileName, cloudOnly_);
    hashesChanged_ = !folder_.hasNote(SyncFolder::hashesFileName);
    loaded_ = true;
}

// The saved copy is dropped before the write and set again after it. If the write throws, the two
// stay unequal and the next saveState tries again.
void AppSync::saveCloudOnly() {
    savedCloudOnly_.reset();
    folder_.saveCloudOnly(cloudOnly_);
    savedCloudOnly_ = cloudOnly_;
}

// Writes the notes that differ from their last saved form: cloud-only files, state, pending files,
// then hashes. A failure in one of the first three throws and leaves the later ones unwritten,
// while a failure to write the hashes is swallowed.
void AppSync::saveState(bool midPass) {
    // Same order as ever: a crash between two writes leaves what it always left.
    if (cloudOnly_ != savedCloudOnly_) saveCloudOnly();
    // Mid-pass the state's changes go to its journal, which is folded into a whole write
    // once it has grown to the size of the state, so that a pass costs what it changes. Every
    // other save leaves the state whole, as a reader of "state.json" alone expects it.
    const bool stateChanged = !stateSaved_ || !stateChanges_.empty() ||
                              savedAccount_ != state_.account || savedSeq_ != state_.lastSeq;
    // The second condition folds a journal left by mid-pass saves into the whole state at the end
    // of the pass, even if nothing has changed since the last line was added.
    if (stateChanged || (!midPass && journal_.bytes > 0)) {
        // The journal takes lines while it is smaller than the state it extends plus journalSlack.
        // With a base of 50000 bytes, the first mid-pass save that finds 50000 plus the slack or
        // more writes the state whole instead.
        const bool append = midPass && stateSaved_ && journal_.appendable &&
                            journal_.bytes < journal_.baseBytes + journalSlack;
        if (append) {
            // Asks to wait for the disk at most once per journalDiskInterval, since doing so for
            // each line would slow a pass of many small files. The time moves on only after the
            // write succeeded.
            const bool waitForDisk = now() - journalOnDisk_ >= journalDiskInterval;
            folder_.saveStateChanges(journal_, state_, stateChanges_, waitForDisk);
            if (waitForDisk) journalOnDisk_ = now();
        } else {
            // Cleared before the whole write, so that if it throws, the next save writes whole
            // again instead of adding to a journal whose base is uncertain.
            stateSaved_ = false;
            journal_ = folder_.saveState(state_);
        }
        stateSaved_ = true;
        // The changed paths are let go only after a successful write; after a failed one they are
        // still there for the next save.
        stateChanges_.clear();
        savedAccount_ = state_.account;
        savedSeq_ = state_.lastSeq;
    }
    if (pending_ != savedPending_) {
        savedPending_.reset();
        folder_.savePending(pending_);
        savedPending_ = pending_;
    }
    if (!hashesChanged_) return;
    try {
        folder_.saveHashes(hashes_);
        hashesChanged_ = false;
    } catch (const std::exception&) {
        // Only a cache: the next scan hashes again.
    }
}

// ---- Hooks

void AppSync::callChanged(const std::vector<std::string>& paths) {
    if (!hooks_.changed) return;
    outside([&] { hooks_.changed(paths); });
}

void AppSync::callArriving(const ArrivingFiles& files) {
    if (!hooks_.arriving) return;
    outside([&] { hooks_.arriving(files); });
}

// ---- Passes

SyncStatusInfo AppSync::runPasses(std::stop_token stop) {
    AppSyncStep step(mutex_, held_);
    if (running_) {
        again_ = true;
        return info_;
    }
    running_ = true;
    again_ = false;
    syncNow(stop);
    while (again_ && !stop.stop_requested()) {
        // Cleared before the pass starts, so a request made during it counts towards yet another
        // one.
        again_ = false;
        syncNow(stop);
    }
    // After a stop request a pending wish for another pass is dropped, not carried over to the
    // next call.
    again_ = false;
    running_ = false;
    return info_;
}

// Runs one pass and reports its end through info_ and the hooks. Whatever the outcome, the notes
// are saved if they were loaded, and the hooks are called after that.
SyncStatusInfo AppSync::syncNow(std::stop_token stop) {
    info_.phase = SyncPhase::syncing;
    changedPaths_.clear();
    sawSpaceRefusal_ = false;
    const auto stopped = [&](std::string_view description) {
        info_.phase = SyncPhase::error;
        // Only notes that failed to load count as unreadable; an error later in the pass gives the
        // error phase without a stated reason.
        if (loaded_)
            info_.stoppedBecause.reset();
        else
            info_.stoppedBecause = std::string(SyncStopReason::unreadableNotes);
        syncLog("sync stopped: %@", {description});
    };
    try {
        loadStateLocked();
        pass(stop);
        info_.phase = SyncPhase::idle;
        info_.stoppedBecause.reset();
        info_.lastSyncedAt = now();
    } catch (const SyncError& error) {
        switch (error.kind()) {
            case SyncError::Kind::offline:
                info_.phase = SyncPhase::offline;
                break;
            case SyncError::Kind::signedOut:
                info_.phase = SyncPhase::signedOut;
                break;
            case SyncError::Kind::otherAccount:
                info_.phase = SyncPhase::error;
                info_.stoppedBecause = std::string(SyncStopReason::otherAccount);
                break;
            default:
                stopped(error.what());
        }
    } catch (const Cancelled&) {
        // A cancelled pass is no error, but lastSyncedAt stays as it was because the pass did not
        // finish.
        info_.phase = SyncPhase::idle;
    } catch (const std::exception& error) {
        stopped(error.what());
    }
    // Keeps what a failed or cancelled pass had already done. Without the check, notes that could
    // not be read would be overwritten by the empty ones in memory.
    if (loaded_) {
        try {
            saveState();
        } catch (const std::exception&) {
        }
    }
    if (!changedPaths_.empty()) callChanged(std::vector<std::string>(changedPaths_));
    // Sent after a failed pass too, so files that never came are not left announced as arriving.
    callArriving(ArrivingFiles::empty());
    if (sawSpaceRefusal_ && hooks_.spaceRefused) outside([&] { hooks_.spaceRefused(); });
    return info_;
}

// Reduces the service's feed to one change per path, then has it applied. Packages moved by
// relocatePackages are put back on both ways out, by success or by exception.
void AppSync::pass(std::stop_token stop) {
    if (hooks_.beforeScan) outside([&] { hooks_.beforeScan(); });
    const std::int64_t since = state_.lastSeq;
    const SyncClient::Feed feed = outside([&] { return client_.changes(since, stop); });

    RemoteChanges remote;
    UpdateTimes updated;
    for (const auto& change : feed.changes) {
        // The same name can be spelt with a composed é or with e and a combining accent. Both
        // become one key here, so they can't count as two files.
        std::string path = SyncPath::nfc(change.file.path);
        if (!SyncPath::isSafe(path)) {
            syncLog("ignored an unsafe path from the server");
            continue;
        }
        const auto known = remote.find(path);
        // Of several changes to one path the highest seq wins, whatever their order: after seq 9,
        // a change with seq 7 is skipped, and so is a second one with seq 9.
        if (known != remote.end() && known->second.seq >= change.file.seq) continue;
        RemoteFile file = change.file;
        file.path = path;
        // Gone from the service: nothing is left to refuse.
        if (const auto refused = pending_.find(path);
            file.deleted && refused != pending_.end() && refused->second.reason == cannotWriteHere)
            pending_.erase(refused);
        // The time must belong to the change that is kept, so a newer change without a time also
        // removes the older one's.
        if (change.updatedAt)
            updated[path] = *change.updatedAt;
        else
            updated.erase(path);
        remote[path] = std::move(file);
    }

    const std::vector<PackageMove> putBack = relocatePackages(remote, stop);
    try {
        applyPlan(feed.seq, remote, updated, stop);
    } catch (...) {
        putBackMoves(putBack);
        throw;
    }
    putBackMoves(putBack);
    // The scan was made while these packages stood elsewhere, so it can't be reused, and runPasses
    // is asked for another pass to look at them where they are now.
    if (!putBack.empty()) {
        scanner_.forget();
        again_ = true;
    }
}

void AppSync::applyPlan(std::int64_t seq, const RemoteChanges& remote, const UpdateTimes& updated,
                        std::stop_token stop) {
    // While the scan runs only a fetched recording may change the notes, and of them
    // only the cloud-only files: the scan reads those from a copy, the rest in place.
    const auto cloudOnly = cloudOnly_;
    // What the change watch cannot hear (a file changed through a hard link from outside,
    // say) is found by a full walk now and then.
    if (now() - lastFullScan_ >= fullScanInterval) scanner_.forget();
    // Only the pass touches the hash cache, so the scan brings it up to date in place.
    SyncScan scan =
        outside([&] { return scanner_.scan(library_, hashes_, state_.files, cloudOnly); });
    // The interval starts again only when the scanner really walked everything.
    if (scanner_.walkedAll()) lastFullScan_ = now();
    if (scan.hashesChanged) hashesChanged_ = true;

    // A cloud-only file stays listed while its placeholder is there. In a folder that could not be
    // read, its absence proves nothing, so it stays as well.
    std::erase_if(cloudOnly_, [&](const auto& entry) {
        const std::string& path = entry.first;
        const bool kept = (scan.entries.contains(path) && !scan.notPlaceholders.contains(path)) ||
                          scan.isInUnreadableFolder(path);
        return !kept;
    });
    for (const auto& [path, record] : scan.restoredPlaceholders) {
        if (cloudOnly_.contains(path)) continue;
        const auto change = remote.find(path);
        // The size is known only if this feed has a change for the path; otherwise it is noted as
        // 0.
        cloudOnly_[path] =
            SyncCloudOnly{record.hash, change == remote.end() ? 0 : change->second.size};
    }
    // A file refused because it cannot be written here has no local entry to keep it.
    std::erase_if(pending_, [&](const auto& entry) {
        return !scan.entries.contains(entry.first) && !scan.isInUnreadableFolder(entry.first) &&
               entry.second.reason != cannotWriteHere;
    });

    std::vector<RemoteFile> changes;
    changes.reserve(remote.size());
    for (const auto& [path, file] : remote)
        changes.push_back(file);
    info_.unreadable = {scan.unreadable.begin(), scan.unreadable.end()};
    info_.caseClashes = SyncPlanner::caseClashes(changes);

    // A pass where nothing changed on the service and no file went here looks again only
    // at what the last plan left to do, at what it did, and at the files the scan found
    // changed. (A file gone could let another path that differs from it only in case be
    // deleted on the service: that takes a look at every path.)
    const bool settled = planned_ && remote.empty() && agreedInNFC_ && !scanner_.walkedAll() &&
                         !scanner_.lostFiles();
    if (settled) {
        // Widens the last plan's paths by those agreed on since and those the scan found changed;
        // a path outside this set is not looked at in a settled pass.
        planned_->insert(agreedSincePlan_.begin(), agreedSincePlan_.end());
        planned_->insert(scanner_.changedPaths().begin(), scanner_.changedPaths().end());
    }
    std::vector<SyncAction> plan = settled
                                       ? SyncPlanner::planFromScan(scan, state_.files, *planned_)
                                       : SyncPlanner::planFromScan(scan, state_.files, changes);
    agreedSincePlan_.clear();
    // Filled from the plan before any action is taken out below, so the held-back ones are looked
    // at again in the next pass.
    planned_.emplace();
    for (const auto& action : plan)
        planned_->insert(action.path());
    const std::size_t planned = plan.size();
    std::erase_if(plan, [&](const SyncAction& action) { return scan.isUnreadable(action.path()); });
    // An action on an unreadable file is not carried out, and the context is told so, which keeps
    // lastSeq from moving past a change that was not applied.
    const bool heldBack = plan.size() != planned;
    // A scan that finds nothing while files are agreed on may mean a folder that is missing or
    // emptied by accident. With 200 agreed files, none of them is deleted on the service because
    // of it.
    if (scan.entries.empty() && !state_.files.empty())
        std::erase_if(plan, [](const SyncAction& a) { return a.is<SyncAction::DeleteRemote>(); });

    // The scan is moved into the context, so from here on it must be read through context.scan.
    Context context{
        std::move(scan),
        remote,
        updated,
        !heldBack,
        0,
        {},
        std::make_unique<BeneathRoot::Walk>(store_.library().root()),
        std::make_unique<SyncBaseWriter>(folder_, [](const auto& failure) {
            syncLog("writing the base copy of %@ failed: %@", {failure.path, failure.error});
        })};
    const std::string planKey = hooks_.planKey ? outside([&] { return hooks_.planKey(); }) : "";

    // These only bring the notes up to date and transfer nothing, so they go ahead of the slow
    // steps.
    for (const auto& action : plan)
        if (action.is<SyncAction::Adopt>() || action.is<SyncAction::Forget>())
            perform(context, action, stop, [&] { recordResult(action, context); });

    ArrivingFiles arriving(plan);
    callArriving(arriving);
    Date noticeTime = now();
    // Sends word of arrivals at most once per noticeInterval, and only when files have changed.
    // The list of paths grows through the pass, so a later notice repeats the earlier paths.
    const auto afterArrival = [&](const std::string& path) {
        arriving.remove(path);
        if (now() - noticeTime < noticeInterval || changedPaths_.empty()) return;
        noticeTime = now();
        callArriving(arriving);
        // Hook and paths are copied into the notice, which may run after the pass has gone on
        // adding to changedPaths_.
        if (hooks_.changed)
            notices_->post([changed = hooks_.changed, paths = changedPaths_] { changed(paths); });
    };
    for (const auto& action : plan) {
        if (!action.is<SyncAction::Download>()) continue;
        perform(context, action, stop, [&] { download(action.path(), context, stop); });
        afterArrival(action.path());
    }
    for (const auto& action : plan) {
        if (!action.is<SyncAction::Merge>()) continue;
        perform(context, action, stop,
                [&] { merge(action.path(), context, false, planKey, stop); });
        afterArrival(action.path());
    }
    // Sent without regard to the interval, so that arrivals since the last notice are reported
    // too.
    callArriving(arriving);

    uploadAll(plan, context, planKey, stop);

    // Deletes come last: a pass cut short by an exception in an earlier step has carried out none
    // of them.
    for (const auto& action : plan)
        if (action.is<SyncAction::DeleteLocal>() || action.is<SyncAction::DeleteRemote>())
            perform(context, action, stop, [&] { deleteFile(action, context, stop); });

    context.bases->drain();
    // The pass changed the scan, and the files, only where it wrote here; the next scan
    // looks there again.
    std::vector<std::string> touched;
    for (const auto& action : plan)
        if (action.is<SyncAction::Download>() || action.is<SyncAction::Merge>() ||
            action.is<SyncAction::DeleteLocal>())
            touched.push_back(action.path());
    scanner_.keep(std::move(context.scan), touched);
    // Must come before saveState to be stored with it. If a step left remote changes unapplied,
    // the old value stays: with lastSeq 40 and a feed up to 52, the next pass asks from 40 again.
    if (context.remoteOk) state_.lastSeq = seq;
    saveState();
    info_.refused.clear();
    for (const auto& [path, refusal] : pending_)
        info_.refused[path] = refusal.reason;
}

// ---- Agreed states

void AppSync::agreedReplaced() {
    planned_.reset();
    agreedInNFC_ = std::all_of(state_.files.begin(), state_.files.end(),
                               [](const auto& entry) { return SyncPath::isNFC(entry.first); });
}

void AppSync::setSynced(const std::string& path, SyncedFile file) {
    // Can only turn the flag off; after one path that is not in NFC, only agreedReplaced can turn
    // it on again.
    agreedInNFC_ = agreedInNFC_ && SyncPath::isNFC(path);
    agreedSincePlan_.insert(path);
    state_.files.insert_or_assign(path, std::move(file));
    stateChanges_.insert(path);
}

void AppSync::dropSynced(const std::string& path) {
    // A path that was not agreed on leaves no mark, so it causes no write.
    if (state_.files.erase(path) == 0) return;
    stateChanges_.insert(path);
    agreedSincePlan_.insert(path);
}

// Records that both sides hold this version, which also ends any refusal and any wait for a new
// upload try. Missing content, or content of baseCopyLimit bytes or more, removes the old base
// copy, which would belong to an earlier version.
void AppSync::recordSynced(const std::string& path, std::int64_t version, const std::string& hash,
                           const std::optional<std::string>& content, Context& context) {
    setSynced(path, SyncedFile{version, hash});
    pending_.erase(path);
    uploadRetry_.erase(path);
    const std::string_view kind = SyncPath::kind(path);
    // Only texts and package records ever have a base copy: for the rest (most of a
    // first sync) there is none to look for.
    if (kind != SyncPath::textKind && kind != SyncPath::metaKind) return;
    if (content && static_cast<std::int64_t>(content->size()) < baseCopyLimit)
        context.bases->write(path, *content);
    else
        forgetBase(path, context);
}

void AppSync::forget(const std::string& path, Context& context) {
    dropSynced(path);
    pending_.erase(path);
    cloudOnly_.erase(path);
    forgetBase(path, context);
}

void AppSync::forgetBase(const std::string& path, Context& context) {
    // Writes already handed over must finish first, or one of them could bring the copy back after
    // its removal.
    context.bases->drain();
    folder_.removeBase(path);
}

// Handles the two actions that change only the notes; any other kind is ignored.
void AppSync::recordResult(const SyncAction& action, Context& context) {
    if (const auto* forgotten = std::get_if<SyncAction::Forget>(&action.value)) {
        forget(forgotten->path, context);
        return;
    }
    const auto* adopted = std::get_if<SyncAction::Adopt>(&action.value);
    if (!adopted) return;
    // Stays empty for recordings and for files absent from the scan, so recordSynced stores no
    // base copy for them.
    std::optional<std::string> bytes;
    const auto entry = context.scan.entries.find(adopted->path);
    if (entry != context.scan.entries.end() && !entry->second.absent &&
        SyncPath::kind(adopted->path) != SyncPath::audioKind)
        bytes = store_.syncRead(adopted->path, *context.files);
    // A file changed since the scan is no base for later merges: its content is not
    // what both sides agreed on.
    if (bytes && syncHash(*bytes) != adopted->record.hash) bytes.reset();
    // The agreement is recorded even if the content was dropped above; the changed file then
    // differs from the recorded hash and can be seen as a local change.
    recordSynced(adopted->path, adopted->record.version, adopted->record.hash, bytes, context);
}

}  // namespace cadrillo
