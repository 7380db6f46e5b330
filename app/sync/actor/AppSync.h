#pragma once

// Keeps one account library folder in step with the cloud service, one pass at a time:
// change feed, packages moved elsewhere, scan, plan, then downloads, merges, uploads
// and deletes in that order, with the sync notes saved in the library's ".sync".
//
// One step at a time: every operation holds the sync's lock, and lets it go only while
// it waits on the service, on a hook or on the scan, so that a recording can be
// fetched meanwhile. Whatever a step decides about a local file or the notes after
// such a wait, it reads afresh. The application hears about a pass only through the
// hooks and the status the pass leaves behind; nothing here throws to the screens.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/cloud/SyncClient.h"
#include "core/cloud/SyncHooks.h"
#include "core/cloud/SyncStatusInfo.h"
#include "core/library/Library.h"
#include "core/model/Date.h"
#include "core/sync/RemoteFile.h"
#include "core/sync/SyncAction.h"
#include "core/sync/SyncBaseWriter.h"
#include "core/sync/SyncCloudOnly.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncHashStamp.h"
#include "core/sync/SyncPackage.h"
#include "core/sync/SyncPending.h"
#include "core/sync/SyncScan.h"
#include "core/sync/SyncStore.h"
#include "core/sync/SyncStoredState.h"

namespace cadrillo {

class AppSync {
  public:
    using Clock = std::function<Date()>;
    // The service's records of one pass and their update times, by NFC path.
    using RemoteChanges = std::map<std::string, RemoteFile>;
    using UpdateTimes = std::map<std::string, double>;

    // What one plan shares between its actions.
    struct Context {
        SyncScan scan;
        RemoteChanges remote;
        UpdateTimes updated;  // milliseconds since 1970
        // Every action that consumes a remote change has succeeded so far.
        bool remoteOk = true;
        int done = 0;
        std::set<std::string> missing;  // content hashes the service lacks
        // The folders of the last library file looked at, kept open for the next file in
        // them.
        std::unique_ptr<BeneathRoot::Walk> files;
        // Base copies are written beside the plan's actions; those that cannot be written
        // are logged when the pass next waits for them.
        std::unique_ptr<SyncBaseWriter> bases;
    };

    // An upload that failed: how often in a row, and when it may be tried again.
    struct UploadRetry {
        int failures = 0;
        Date after{};

        friend bool operator==(const UploadRetry&, const UploadRetry&) = default;
    };

    // The name a losing text of this computer is kept under when no other is given.
    static constexpr std::string_view thisDeviceName = "this device";
    // The keep-both label of a losing text that came from the service.
    static constexpr std::string_view anotherDeviceLabel = "from another device";
    // The refusal of a file from the service whose name this computer's file system
    // cannot hold; the feed moves on past it, and it stays refused until it changes there.
    static constexpr std::string_view cannotWriteHere = "cannot-write-here";
    // Files of this size or more never go up.
    static constexpr std::int64_t uploadLimit = 200'000'001;
    // Content below this size keeps a base copy (texts and package records only).
    static constexpr std::int64_t baseCopyLimit = 10'000'001;
    // The notes are written after this many finished actions of a plan.
    static constexpr int saveEvery = 50;
    // During downloads and merges the application hears of arrivals at most this often.
    static constexpr std::chrono::seconds noticeInterval{3};
    // A pass walks the whole library folder at least this often, whatever its change watch
    // says.
    static constexpr std::chrono::hours fullScanInterval{1};
    // Checkpoints in a pass reach the journal at once but wait for the disk at most this
    // often: a killed pass loses none of them, and a power cut at most this much, which the
    // next pass commits again as the same content.
    static constexpr std::chrono::seconds journalDiskInterval{1};

    // Throws SyncError notAccountLibrary unless the folder is the account's own library
    // (…/Cadrillo/Accounts/<account id>/Library) and the id is valid. Reads nothing.
    // `deviceName` labels this computer's losing texts in ".history".
    AppSync(Library library, std::string accountID, SyncClient client, SyncHooks hooks,
            std::string deviceName = std::string(thisDeviceName), Clock clock = {});
    ~AppSync();
    AppSync(const AppSync&) = delete;
    AppSync& operator=(const AppSync&) = delete;

    // Runs passes until none is owed and gives the status. A call while a pass runs
    // returns that pass's status at once (phase syncing) and owes one more pass. A stop
    // request ends the running pass at its next step.
    SyncStatusInfo runPasses(std::stop_token stop = {});

    // Reads the notes once; throws SyncError notAccountLibrary or otherAccount, or the
    // read's error, and then reads them again next time.
    void loadState();

    // Fetches a recording kept only on the service into its empty file. True when it is
    // here now or no longer kept only there; false when it was skipped (its file went,
    // or the service's content changed meanwhile). A file the user filled meanwhile is
    // kept as it is.
    bool fetchRecording(const std::string& path, std::stop_token stop = {});
    // Every such recording whose path begins with the prefix, in path order; failures
    // are logged and passed over.
    void fetchRecordings(const std::string& prefix, std::stop_token stop = {});

    SyncStatusInfo info() const;
    std::map<std::string, SyncCloudOnly> cloudOnly() const;
    std::optional<UploadRetry> uploadRetry(const std::string& path) const;
    std::int64_t lastSeq() const;
    const Library& library() const { return library_; }
    const std::string& accountID() const { return accountID_; }

    // Returns once every arrival notice sent so far without waiting has been delivered.
    void waitForNotices() const;

    // The wait after the n-th failed upload in a row: 30 s doubling, at most 1800 s.
    static std::chrono::seconds uploadWait(int failures);
    // The path after the folder moves: the first move whose folder is the path or
    // holds it decides.
    static std::string movedPath(std::string_view path, const std::vector<PackageMove>& moves);

  private:
    class Notices;
    using Lock = std::unique_lock<std::mutex>;

    // Pass.
    SyncStatusInfo syncNow(std::stop_token stop);
    void pass(std::stop_token stop);
    void applyPlan(std::int64_t seq, const RemoteChanges& remote, const UpdateTimes& updated,
                   std::stop_token stop);
    void loadStateLocked();
    void saveState(bool midPass = false);
    void saveCloudOnly();

    // Actions.
    template <class Body>
    void perform(Context& context, const SyncAction& action, std::stop_token stop, Body&& body);
    void recordResult(const SyncAction& action, Context& context);
    // The agreed records were replaced whole.
    void agreedReplaced();
    void setSynced(const std::string& path, SyncedFile file);
    void dropSynced(const std::string& path);
    void recordSynced(const std::string& path, std::int64_t version, const std::string& hash,
                      const std::optional<std::string>& content, Context& context);
    void forget(const std::string& path, Context& context);
    void forgetBase(const std::string& path, Context& context);
    bool localUnchanged(const std::string& path, const Context& context) const;
    std::optional<Date> remoteDate(const std::string& path, const Context& context) const;
    void keepLosingText(const std::string& path, const std::string& text, bool localLost);

    void download(const std::string& path, Context& context, std::stop_token stop);
    void merge(const std::string& path, Context& context, bool fromConflict,
               const std::string& planKey, std::stop_token stop);
    void deleteFile(const SyncAction& action, Context& context, std::stop_token stop);
    void uploadAll(const std::vector<SyncAction>& actions, Context& context,
                   const std::string& planKey, std::stop_token stop);
    void upload(const std::string& path, std::optional<std::int64_t> base, Context& context,
                bool isRetry, const std::string& planKey, std::stop_token stop);
    void refuse(const std::string& path, const std::string& code,
                const std::optional<std::string>& clash, const std::string& hash, std::int64_t size,
                const std::string& planKey);
    bool fetchRecordingLocked(const std::string& path, std::stop_token stop);
    void refuseLocally(const std::string& path, const RemoteFile& record);

    // Package moves.
    std::vector<PackageMove> relocatePackages(const RemoteChanges& remote, std::stop_token stop);
    bool followMoves(const std::vector<PackageMove>& moves);
    void rekeyNotes(const std::vector<PackageMove>& moves);
    void putBackMoves(const std::vector<PackageMove>& moves);

    // Waits on the service, a hook or the scan with the lock let go.
    template <class Work>
    decltype(auto) outside(Work&& work);
    // Content from the service, checked against its hash.
    std::string fetchBlob(const std::string& hash, std::stop_token stop);
    void callChanged(const std::vector<std::string>& paths);
    void callArriving(const ArrivingFiles& files);
    Date now() const;

    Library library_;
    SyncStore store_;
    std::string accountID_;
    SyncClient client_;
    SyncHooks hooks_;
    SyncFolder folder_;
    std::string deviceName_;
    Clock clock_;

    SyncStoredState state_;
    std::map<std::string, SyncPending> pending_;
    std::map<std::string, SyncCloudOnly> cloudOnly_;
    SyncHashes hashes_;
    // The scan of the last pass, kept for the next, and when it last walked everything.
    SyncScanner scanner_;
    Date lastFullScan_{};
    // The paths the last plan had an action for, while every other path stays settled:
    // unknown after a change on either side. The agreed records changed since that plan,
    // and whether every record is keyed in NFC.
    std::optional<std::set<std::string>> planned_;
    std::set<std::string> agreedSincePlan_;
    bool agreedInNFC_ = false;
    // What the state's notes lack, so that a checkpoint writes only what changed and a
    // pass that changed nothing writes nothing: the paths whose records changed, and
    // whether the notes hold the state at all (else it is written whole).
    std::set<std::string> stateChanges_;
    bool stateSaved_ = false;
    std::optional<std::string> savedAccount_;
    std::int64_t savedSeq_ = 0;
    SyncFolder::StateJournal journal_;
    // The journal may grow by this much beyond the state's size before it is folded in.
    static constexpr std::size_t journalSlack = 64 * 1024;
    // When a checkpoint last waited for the disk.
    Date journalOnDisk_{};
    std::optional<std::map<std::string, SyncPending>> savedPending_;
    std::optional<std::map<std::string, SyncCloudOnly>> savedCloudOnly_;
    // The hash cache changes only with a scan or a package move.
    bool hashesChanged_ = false;
    bool loaded_ = false;
    bool running_ = false;
    bool again_ = false;
    SyncStatusInfo info_;
    std::vector<std::string> changedPaths_;
    std::map<std::string, UploadRetry> uploadRetry_;
    bool sawSpaceRefusal_ = false;

    mutable std::mutex mutex_;
    // The lock of the step that holds the sync now; only that step touches it.
    Lock* held_ = nullptr;
    std::shared_ptr<Notices> notices_;
};

}  // namespace cadrillo
