#include "app/library/AppModel.h"

#include <QDir>
#include <QMetaObject>
#include <QStandardPaths>

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/library/OfflineSync.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudLocations.h"
#include "core/library/CloudItem.h"
#include "core/library/FileFacts.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LoadProgressThrottle.h"
#include "core/library/OfflineCopies.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/TextHistory.h"
#include "core/model/UserDefaults.h"
#include "core/text/TextLines.h"
#include "core/text/Unicode.h"
#include "platform/device/DeviceName.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

// What a background load brings back: the snapshot, and the folder's fingerprint taken
// just before the load began, so a change made while it ran still counts as new.
struct AppModel::Loaded {
    LibrarySnapshot snapshot;
    std::int64_t fingerprint = 0;
};

namespace {

// Two folders are the same library when they resolve to the same place.
std::string resolvedPathText(const fs::path& folder) {
    return Library(folder, nullptr, AppModel::readTimeout).root().string();
}

void collectNestedMessages(const std::exception& error, std::vector<std::string>& messages) {
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        messages.emplace_back(inner.what());
        collectNestedMessages(inner, messages);
    } catch (...) {
    }
}

std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

// ---- Creation ----

AppModel::Services AppModel::standardServices(UserDefaults& defaults) {
    Services services;
    services.defaults = &defaults;
    services.clock = std::make_shared<QtAppClock>();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) services.applicationData = fs::path(data.toStdString());
    services.temporaryFolder = fs::path(QDir::tempPath().toStdString());
    services.environment = LibraryLocation::processEnvironment();
    return services;
}

AppModel::ImportFailure::ImportFailure(std::string name, std::string detail)
    : UserError("\u201C" + name + "\u201D couldn't be opened as a Cadrillo file. " + detail),
      name_(std::move(name)),
      detail_(std::move(detail)) {}

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      defaults_(*services_.defaults),
      clock_(services_.clock ? services_.clock : std::make_shared<QtAppClock>()),
      ownPool_(services_.pool ? nullptr : std::make_unique<QThreadPool>()),
      pool_(services_.pool ? services_.pool : ownPool_.get()),
      cloudUI_(std::make_unique<CloudUIState>(defaults_)),
      snapshot_(LibrarySnapshot::empty()) {
    if (services_.temporaryFolder.empty()) services_.temporaryFolder = fs::temp_directory_path();

    if (auto start = chooseStartingFolder(cloudUI_->usingFolderLibrary())) {
        startingFolder_ = start->folder;
        startingRemember_ = start->remember;
        isStarting_ = true;
    }
    // The launch panel stays while the cloud screens decide, whether or not a folder
    // was found to start with.
    if (CloudAPI::isConfigured(defaults_) && !cloudUI_->usingFolderLibrary()) launchHold_ = true;
    if (isStarting_ || launchHold_) startLaunchCap();
}

AppModel::~AppModel() {
    // No background work may call back into a model that is going away.
    if (ownPool_) ownPool_->clear();
    pool_->waitForDone();
}

void AppModel::startLaunchCap() {
    launchCapTimer_ = clock_->singleShot(launchCap, this, [this] {
        startupCapped_ = true;
        setLaunchHold(false);
        emit startupCappedChanged();
    });
}

// ---- Observed properties ----

void AppModel::setLibrary(Library library) {
    // Assigned only by an open, and always announced.
    library_ = std::move(library);
    emit libraryChanged();
}

void AppModel::setStarting(bool starting) {
    if (isStarting_ == starting) return;
    isStarting_ = starting;
    emit isStartingChanged();
}

void AppModel::setLaunchHold(bool hold) {
    if (launchHold_ == hold) return;
    launchHold_ = hold;
    emit launchHoldChanged();
}

void AppModel::setLoadProgress(std::optional<LoadProgress> progress) {
    if (loadProgress_ == progress) return;
    loadProgress_ = std::move(progress);
    emit loadProgressChanged();
}

void AppModel::setSnapshot(LibrarySnapshot snapshot) {
    if (snapshot_ == snapshot) return;
    snapshot_ = std::move(snapshot);
    emit snapshotChanged();
}

void AppModel::setSelection(std::optional<SidebarItem> selection) {
    if (selection_ == selection) return;
    selection_ = std::move(selection);
    emit selectionChanged();
}

void AppModel::setErrorMessage(std::optional<QString> message) {
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void AppModel::setExporting(std::optional<PackageExportRequest> request) {
    if (exporting_ == request) return;
    exporting_ = std::move(request);
    emit exportingChanged();
}

void AppModel::setShowingImportPicker(bool showing) {
    if (showingImportPicker_ == showing) return;
    showingImportPicker_ = showing;
    emit showingImportPickerChanged();
}

void AppModel::setSearchText(const QString& text) {
    if (searchText_ == text) return;
    searchText_ = text;
    emit searchTextChanged();
}

void AppModel::requestSearchFocus() {
    ++searchFocusRequest_;
    emit searchFocusRequestChanged();
}

void AppModel::setJustCreatedID(std::optional<UUID> id) {
    if (justCreatedID_ == id) return;
    justCreatedID_ = id;
    emit justCreatedIDChanged();
}

void AppModel::chordShapesChanged() {
    ++chordShapesRevision_;
    emit chordShapesRevisionChanged();
}

void AppModel::setTuningRequest(std::optional<UUID> songID) {
    if (tuningRequest_ == songID) return;
    tuningRequest_ = songID;
    emit tuningRequestChanged();
}

void AppModel::setRefreshing(bool refreshing) {
    if (isRefreshing_ == refreshing) return;
    isRefreshing_ = refreshing;
    emit isRefreshingChanged();
}

void AppModel::setCachedSearchIndex(std::shared_ptr<const SearchIndex> index) {
    cachedSearchIndex_ = std::move(index);
}

void AppModel::setSyncArriving(ArrivingFiles files) {
    if (syncArriving_ == files) return;
    syncArriving_ = std::move(files);
    emit syncArrivingChanged();
}

void AppModel::setRecordingsArriving(ArrivingFiles files) {
    if (recordingsArriving_ == files) return;
    recordingsArriving_ = std::move(files);
    emit recordingsArrivingChanged();
}

void AppModel::setCloudFirstSyncRunning(bool running) {
    if (cloudFirstSyncRunning_ == running) return;
    const bool ended = cloudFirstSyncRunning_ && !running;
    cloudFirstSyncRunning_ = running;
    emit cloudFirstSyncRunningChanged();
    if (ended && !firstSyncFinished_) {
        firstSyncFinished_ = true;
        emit firstSyncFinishedChanged();
    }
}

void AppModel::setOfflineSongIDs(std::unordered_set<UUID> ids) {
    if (offlineSongIDs_ == ids) return;
    offlineSongIDs_ = std::move(ids);
    emit offlineSongIDsChanged();
}

void AppModel::bumpRefreshToken() {
    ++refreshToken_;
    emit refreshTokenChanged();
}

void AppModel::bumpHistoryChanged() {
    ++historyChanged_;
    emit historyChangedChanged();
}

void AppModel::registerPendingSave(const UUID& id, std::function<void()> save) {
    pendingSaves_[id] = std::move(save);
}

void AppModel::removePendingSave(const UUID& id) {
    pendingSaves_.erase(id);
}

// ---- Start-up and opening ----

QFuture<void> AppModel::beginStartup() {
    auto promise = startedPromise<void>();
    if (!isStarting_) {
        promise->finish();
        return promise->future();
    }
    Done finish = [this, promise] {
        endStartup();
        promise->finish();
    };
    if (startingFolder_)
        openThen(*startingFolder_, startingRemember_, finish);
    else
        finish();
    return promise->future();
}

void AppModel::endStartup() {
    startingFolder_.reset();
    setStarting(false);
}

QFuture<void> AppModel::open(const fs::path& folder, bool remember) {
    auto promise = startedPromise<void>();
    openThen(folder, remember, [promise] { promise->finish(); });
    return promise->future();
}

void AppModel::openThen(const fs::path& folder, bool remember, Done done) {
    LibraryLocation::startAccessing(folder);
    const Library opened(folder, nullptr, readTimeout);
    const std::int64_t generation = ++openGeneration_;

    // Reports arrive on the loading thread; each one passed on is applied by a call of
    // its own on the main thread, so a late one may land after the open has finished.
    auto throttle = std::make_shared<LoadProgressThrottle>(
        LoadProgressThrottle::Seconds(progressInterval),
        [] {
            return std::chrono::duration_cast<LoadProgressThrottle::Seconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        },
        [this](const LoadProgress& progress) {
            QMetaObject::invokeMethod(
                this, [this, progress] { setLoadProgress(progress); }, Qt::QueuedConnection);
        });

    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [opened, throttle] {
            Library library = opened;
            PackageFolders(library).createStandardFolders();
            try {
                RecentlyDeleted(library).purgeRecentlyDeleted(recentlyDeletedDays,
                                                              std::chrono::system_clock::now());
            } catch (const std::exception&) {
                // What stays in Recently Deleted a while longer does no harm.
            }
            Loaded loaded;
            loaded.fingerprint = libraryFingerprint(library.root());
            loaded.snapshot = LibraryLoad(library).load(
                [throttle](const LoadProgress& p) { throttle->report(p); });
            return loaded;
        },
        [this, opened, generation, folder, remember, done](Outcome<Loaded> outcome) {
            // Every open shows its failure, also one that a newer open overtook.
            if (outcome.failed()) {
                reportError(outcome.error);
                return done();
            }
            if (generation != openGeneration_) return done();
            if (remember) {
                try {
                    LibraryLocation::saveBookmark(folder, defaults_);
                } catch (const std::exception& error) {
                    reportError(error);
                    return done();
                }
            }
            setLibrary(opened);
            setSnapshot(std::move(outcome.value->snapshot));
            setLoadProgress(std::nullopt);
            cachedSearchIndex_.reset();
            knownFingerprint_ = outcome.value->fingerprint;
            updateOfflineSongIDs();
            pruneAllHistory();
            startOfflineSync();
            retryWhileStillSyncing();
            done();
        });
}

QFuture<void> AppModel::reload() {
    auto promise = startedPromise<void>();
    reloadThen([promise] { promise->finish(); });
    return promise->future();
}

void AppModel::reloadThen(Done done) {
    if (!library_) return done();
    const Library copy = *library_;
    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [copy] {
            Loaded loaded;
            loaded.fingerprint = libraryFingerprint(copy.root());
            loaded.snapshot = LibraryLoad(copy).load();
            return loaded;
        },
        [this, copy, done](Outcome<Loaded> outcome) {
            if (outcome.failed()) {
                reportError(outcome.error);
            } else if (library_ && library_->root() == copy.root()) {
                applyLoad(std::move(*outcome.value));
                retryWhileStillSyncing();
            }
            done();
        });
}

void AppModel::applyLoad(Loaded loaded) {
    setSnapshot(std::move(loaded.snapshot));
    cachedSearchIndex_.reset();
    knownFingerprint_ = loaded.fingerprint;
    updateOfflineSongIDs();
}

void AppModel::reloadNow() {
    if (!library_) return;
    try {
        Loaded loaded;
        loaded.fingerprint = libraryFingerprint(library_->root());
        loaded.snapshot = LibraryLoad(*library_).load();
        applyLoad(std::move(loaded));
    } catch (const std::exception& error) {
        reportError(error);
    }
}

void AppModel::retryWhileStillSyncing() {
    if (!snapshot_.stillSyncing) {
        stillSyncingRetries_ = 0;
        return;
    }
    if (stillSyncingRetries_ >= maxStillSyncingRetries) return;
    ++stillSyncingRetries_;
    clock_->singleShot(stillSyncingDelay, this, [this] { reloadThen([] {}); });
}

void AppModel::rememberFingerprint() {
    if (library_) knownFingerprint_ = libraryFingerprint(library_->root());
}

void AppModel::updateOfflineSongIDs() {
    if (!library_ || !library_->offline()) return;
    const std::set<std::string> stale = library_->offline()->stalePaths();
    if (stale.empty()) {
        if (!offlineSongIDs_.empty()) setOfflineSongIDs({});
        return;
    }
    std::unordered_set<UUID> ids;
    for (const SongNode* song : snapshot_.allSongs()) {
        const auto relative = library_->relativePath(song->url);
        if (!relative) continue;
        const std::string prefix = *relative + "/";
        if (std::any_of(stale.begin(), stale.end(),
                        [&](const std::string& path) { return path.starts_with(prefix); }))
            ids.insert(song->id());
    }
    setOfflineSongIDs(std::move(ids));
}

void AppModel::startOfflineSync() {
    if (!library_ || !library_->offline() || offlineSyncRunning_) return;
    offlineSyncRunning_ = true;
    runInBackground(
        *pool_, this, TaskPriority::utility,
        [copy = *library_] { return refreshOfflineCopies(copy); },
        [this](Outcome<std::int64_t>) {
            offlineSyncRunning_ = false;
            updateOfflineSongIDs();
        });
}

std::int64_t AppModel::refreshOfflineCopies(const Library& library) {
    return OfflineSync::perform(library);
}

fs::path AppModel::playableURL(const fs::path& url, const std::optional<Library>& library) {
    return OfflineSync::playableURL(url, library);
}

void AppModel::pruneAllHistory() {
    if (!library_) return;
    std::vector<fs::path> folders;
    for (const ProjectNode& project : snapshot_.projects) {
        folders.push_back(project.url);
        for (const AlbumNode& album : project.albums) {
            folders.push_back(album.url);
            for (const SongNode& song : album.songs)
                folders.push_back(song.url);
        }
        for (const SongNode& song : project.unsorted)
            folders.push_back(song.url);
    }
    pool_->start(
        [library = *library_, folders = std::move(folders)]() mutable {
            const Date now = std::chrono::system_clock::now();
            for (const fs::path& folder : folders) {
                try {
                    TextHistory(library).pruneHistory(folder, now);
                } catch (const std::exception&) {
                    // Versions not thinned now are thinned after the next open.
                }
            }
        },
        static_cast<int>(TaskPriority::background));
}

void AppModel::reportError(const std::exception& error) {
    const std::string message = error.what() + errorDetail(error);
    setErrorMessage(QString::fromStdString(message));
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    SystemLog::write(
        SystemLog::Level::error,
        SystemLog::format("Cadrillo error: %@", {SystemLog::Argument::publicValue(line)}));
}

void AppModel::reportError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reportError(e);
    } catch (...) {
        reportError(std::runtime_error("An unknown error occurred."));
    }
}

std::string AppModel::errorDetail(const std::exception& error) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (!system) return {};
    std::string detail = "\n\n(code " + std::to_string(system->code().value());
    std::vector<std::string> nested;
    collectNestedMessages(error, nested);
    if (!nested.empty()) detail += ": " + TextLines::join(nested, false, "; ");
    return detail + ")";
}

void AppModel::replaceSetList(const SetListNode& node) {
    auto found = std::find_if(snapshot_.setLists.begin(), snapshot_.setLists.end(),
                              [&](const SetListNode& n) { return n.name == node.name; });
    if (found == snapshot_.setLists.end()) return;
    LibrarySnapshot changed = snapshot_;
    changed.setLists[static_cast<std::size_t>(found - snapshot_.setLists.begin())] = node;
    setSnapshot(std::move(changed));
}

std::optional<fs::path> AppModel::url(const PackageRef& ref) const {
    switch (ref.kind) {
        case PackageRef::Kind::project:
            if (const ProjectNode* node = snapshot_.project(ref.id)) return node->url;
            break;
        case PackageRef::Kind::album:
            if (const AlbumNode* node = snapshot_.album(ref.id)) return node->url;
            break;
        case PackageRef::Kind::song:
            if (const SongNode* node = snapshot_.song(ref.id)) return node->url;
            break;
    }
    return std::nullopt;
}

std::int64_t AppModel::libraryFingerprint(const fs::path& folder) {
    // Each entry's path, size and time hashed on its own and summed, so the order in
    // which the folder lists does not matter. Hidden entries (sync notes, saved
    // versions, placeholders) are left out: the sync driver writes its notes after
    // every pass, which must not look like a change made elsewhere.
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    const fs::recursive_directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.starts_with('.')) {
            if (it->is_directory(error)) it.disable_recursion_pending();
            error.clear();
            continue;
        }
        struct stat facts {};
        if (::lstat(path.c_str(), &facts) != 0) continue;
        const std::string relative = path.lexically_relative(folder).string();
        std::uint64_t hash = fnv1a(14695981039346656037ull, relative.data(), relative.size());
        if (S_ISREG(facts.st_mode)) {
            const std::int64_t size = facts.st_size;
            const std::int64_t seconds = facts.st_mtim.tv_sec;
            const std::int64_t nanoseconds = facts.st_mtim.tv_nsec;
            hash = fnv1a(hash, &size, sizeof size);
            hash = fnv1a(hash, &seconds, sizeof seconds);
            hash = fnv1a(hash, &nanoseconds, sizeof nanoseconds);
        }
        sum += hash;
        ++count;
    }
    return static_cast<std::int64_t>(fnv1a(sum, &count, sizeof count));
}

std::optional<std::string> AppModel::artKey(const fs::path& file) {
    struct stat facts {};
    if (::stat(file.c_str(), &facts) != 0) return std::nullopt;
    const double seconds = static_cast<double>(facts.st_mtim.tv_sec) +
                           static_cast<double>(facts.st_mtim.tv_nsec) / 1e9;
    return file.string() + "|" + fmt::format("{}", seconds);
}

std::int64_t AppModel::startDownloadingCloudItems(const fs::path&) {
    // The file systems of this computer keep no cloud items (see CloudItem.h): there is
    // nothing whose download could be started.
    return 0;
}

std::string AppModel::currentDeviceName() const {
    return cadrillo::currentDeviceName(defaults_);
}

// ---- Starting folder and account libraries ----

std::optional<fs::path> AppModel::applicationSupportFolder(std::string_view accountID) const {
    if (!services_.applicationData) return std::nullopt;
    return CloudLocations::accountLibrary(*services_.applicationData, accountID);
}

std::optional<fs::path> AppModel::accountLibraryURL() const {
    if (!CloudAPI::isConfigured(defaults_)) return std::nullopt;
    const auto id = defaults_.data(lastAccountIDKey);
    if (!id) return std::nullopt;
    auto folder = applicationSupportFolder(*id);
    if (!folder || !itemExists(*folder)) return std::nullopt;
    return folder;
}

std::optional<AppModel::StartingFolder> AppModel::chooseStartingFolder(
    bool usingFolderLibrary) const {
    if (auto account = accountLibraryURL(); account && !usingFolderLibrary)
        return StartingFolder{*account, false};
    if (auto folder = LibraryLocation::bookmarkedFolder(defaults_, services_.environment))
        return StartingFolder{*folder, true};
    return std::nullopt;
}

QFuture<void> AppModel::openAccountLibrary(const std::string& accountID) {
    auto promise = startedPromise<void>();
    const auto folder = applicationSupportFolder(accountID);
    if (!folder) {
        promise->finish();
        return promise->future();
    }
    defaults_.setData(lastAccountIDKey, accountID);

    const std::string target = resolvedPathText(*folder);
    auto isOpen = [this, target] { return library_ && library_->root().string() == target; };
    Done proceed = [this, folder = *folder, isOpen, promise] {
        Done mark = [this, isOpen, promise] {
            if (isOpen()) cloudUI_->setAccountLibraryReady(true);
            promise->finish();
        };
        if (isOpen())
            mark();
        else
            openThen(folder, false, mark);
    };
    if (isStarting_ && startingFolder_ && resolvedPathText(*startingFolder_) == target) {
        waitForStartupThen(proceed);
    } else {
        // A start-up open of another folder is abandoned; the open counter drops it.
        endStartup();
        proceed();
    }
    return promise->future();
}

void AppModel::waitForStartupThen(Done done) {
    if (!isStarting_) return done();
    clock_->singleShot(startupWaitStep, this, [this, done] { waitForStartupThen(done); });
}

QFuture<void> AppModel::useFolderLibrary() {
    auto promise = startedPromise<void>();
    cloudUI_->setUsingFolderLibrary(true);
    cloudUI_->setAccountLibraryReady(false);
    const auto folder = LibraryLocation::bookmarkedFolder(defaults_, services_.environment);
    if (!folder) {
        promise->finish();
        return promise->future();
    }
    openThen(*folder, false, [promise] { promise->finish(); });
    return promise->future();
}

void AppModel::leaveAccountLibrary() {
    cloudUI_->setAccountLibraryReady(false);
    cloudUI_->setShowingAccountSettings(false);
}

ArrivingFiles AppModel::arrivingUnion() const {
    return recordingsArriving_.adding(syncArriving_);
}

bool AppModel::isArriving(const PackageRef& ref) const {
    const ArrivingFiles all = arrivingUnion();
    if (all.paths().empty() || !library_) return false;
    const auto folder = url(ref);
    return folder && all.hasAny(*folder, *library_);
}

bool AppModel::isArriving(std::string_view file, const PackageRef& ref) const {
    const ArrivingFiles all = arrivingUnion();
    if (all.paths().empty() || !library_) return false;
    const auto folder = url(ref);
    return folder && all.contains(file, *folder, *library_);
}

bool AppModel::isStillLoading() const {
    if (!arrivingUnion().paths().empty()) return true;
    return cloudFirstSyncRunning_;
}

QString AppModel::stillLoadingText() const {
    const std::size_t count = arrivingUnion().count("");
    if (count == 0) return QStringLiteral("Still loading\u2026");
    return QStringLiteral("%1 %2 still loading\u2026")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

}  // namespace cadrillo
