#pragma once

// The library controller's handle: the open library, the snapshot last loaded from it
// (with the folder's fingerprint taken just before that load), the counter of opens, the
// clock every wait goes by, the pool for background work and the error shown. The
// operations the views ask for live in its companions (LibraryItems, LibraryTexts, …),
// each taking this handle; LibraryModels makes them. Main thread only: loads run on the
// pool on copies of the Library value and come back by queued calls; an overtaken load is
// dropped; the snapshot is shared with work off the main thread, never copied. Observed
// properties signal only when their value changes.

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/AppClock.h"
#include "app/library/AppServices.h"
#include "app/library/PackageRef.h"
#include "core/library/Library.h"
#include "core/library/LibrarySnapshot.h"
#include "platform/device/DeviceName.h"

namespace cadrillo {

class LibraryLock;

class AppModel : public QObject {
    Q_OBJECT

  public:
    using Services = AppServices;
    static Services standardServices(UserDefaults& defaults);

    // A snapshot loaded, and the folder's fingerprint taken just before the load began,
    // so a change made while it ran still counts as new.
    struct Loaded {
        LibrarySnapshot snapshot;
        std::int64_t fingerprint = 0;
    };

    static constexpr std::string_view deviceNameKey = DeviceName::nameKey;
    static constexpr std::chrono::seconds readTimeout{2};
    static constexpr std::chrono::seconds stillSyncingDelay{3};

    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;

    const Services& services() const { return services_; }
    // The settings the model was made with; views keep their own settings there too.
    UserDefaults& defaults() const { return defaults_; }
    // The clock every wait of the model goes by; views of the model wait on it too.
    const std::shared_ptr<AppClock>& clock() const { return clock_; }
    QThreadPool& pool() const { return *pool_; }
    // Waits for the background work of the model and its companions; called before any
    // of them goes away, so no outcome (nor a queued reload's `done`) reaches one gone.
    void finishBackgroundWork();

    const std::optional<Library>& library() const { return library_; }
    // Makes the library the open one; an open of another library counts as a new one.
    // Its lock, when it has one, is held until another library is set or the model goes,
    // after its background work: no other Cadrillo opens the library while any runs.
    void setLibrary(Library library, std::shared_ptr<const LibraryLock> lock = nullptr);
    bool holdsLibraryLock() const { return libraryLock_ != nullptr; }
    std::int64_t openGeneration() const { return openGeneration_; }
    // Counts a new open, which overtakes every load under way; the opening calls it.
    std::int64_t beginOpen();
    const LibrarySnapshot& snapshot() const { return *snapshot_; }
    // The shown snapshot, for work that reads it off the main thread without a copy.
    const std::shared_ptr<const LibrarySnapshot>& sharedSnapshot() const { return snapshot_; }
    // The song as the shown snapshot has it, kept alive with that snapshot: a load that
    // replaces the snapshot meanwhile leaves the holder's song whole, neither copied nor
    // changed under it. None when the snapshot has no such song.
    std::shared_ptr<const SongNode> heldSong(const UUID& songID) const;
    void setSnapshot(LibrarySnapshot snapshot);
    // The tree of a library being opened while no library is open, from the open's quick
    // first pass (titles, ids, orders and parts), until its whole load lands. Only the
    // sidebar draws it: the snapshot, the library and everything that reads or writes
    // them stay as they are, so nothing acts on a tree that is not the whole library.
    // None when no such open is under way.
    const std::shared_ptr<const LibrarySnapshot>& outline() const { return outline_; }
    void setOutline(std::shared_ptr<const LibrarySnapshot> outline);
    // Shows the load and announces it (`loaded`), also when the snapshot did not
    // change: the texts behind it may have. The outline gives way to it.
    void applyLoad(Loaded loaded);
    // Loads the open library again in the background. A newer reload or open drops it
    // unseen; its `done` (which may be empty) then runs once the newest reload ended.
    QFuture<void> reload();
    void reloadThen(std::function<void()> done);
    // Background reloads begun and not yet ended.
    int reloadsRunning() const { return reloadsRunning_; }
    // While files are still arriving, loads again 3 s later, at most five times in a row.
    void retryWhileStillSyncing();
    std::int64_t stillSyncingRetries() const { return stillSyncingRetries_; }
    // The fingerprint of the folder when the snapshot was last loaded.
    const std::optional<std::int64_t>& knownFingerprint() const { return knownFingerprint_; }
    void rememberFingerprint();
    // What the library watch saw of the folder, without a load.
    void setKnownFingerprint(std::int64_t fingerprint) { knownFingerprint_ = fingerprint; }
    // Changes whenever a file of the tree is added, removed, renamed, resized or
    // modified; hidden files and folders are left out.
    static std::int64_t libraryFingerprint(const std::filesystem::path& folder);
    // The package's folder in the current snapshot.
    std::optional<std::filesystem::path> url(const PackageRef& ref) const;
    // This computer's name for saved versions.
    std::string currentDeviceName() const;

    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    // Shows the error's message (with its detail) and writes it to the system log.
    void reportError(const std::exception& error);
    void reportError(const std::exception_ptr& error);
    // The library operations' ending on failure: report it, then load again.
    void reportAndReload(const std::exception& error);
    // Two line feeds and "(code N: nested messages)" for a system error, else empty.
    static std::string errorDetail(const std::exception& error);

  signals:
    void libraryChanged();
    void snapshotChanged();
    void outlineChanged();
    // A load was applied; the companions drop what they derived from the last one.
    void loaded();
    void errorMessageChanged();

  private:
    // Installs a snapshot the loading thread already compared with the one shown.
    void install(std::shared_ptr<const LibrarySnapshot> snapshot, std::int64_t fingerprint);

    Services services_;
    UserDefaults& defaults_;
    std::shared_ptr<AppClock> clock_;
    std::unique_ptr<QThreadPool> ownPool_;
    QThreadPool* pool_;

    std::optional<Library> library_;
    std::shared_ptr<const LibraryLock> libraryLock_;
    std::int64_t openGeneration_ = 0;
    // Counts opens and reloads: a load installs only while it is the newest.
    std::int64_t loadGeneration_ = 0;
    int reloadsRunning_ = 0;
    // Changes when the companions waiting for reloads may be going away.
    std::int64_t callers_ = 0;
    std::vector<std::function<void()>> waitingForReload_;
    std::shared_ptr<const LibrarySnapshot> snapshot_;
    std::shared_ptr<const LibrarySnapshot> outline_;
    std::optional<std::int64_t> knownFingerprint_;
    std::int64_t stillSyncingRetries_ = 0;
    std::optional<QString> errorMessage_;
};

}  // namespace cadrillo
