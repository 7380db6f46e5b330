#include "app/library/AppModel.h"

#include <QStandardPaths>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "app/base/BackgroundTask.h"
#include "app/library/FolderFingerprint.h"
#include "core/library/LibraryLoad.h"
#include "core/text/TextLines.h"
#include "platform/device/DeviceName.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t maxStillSyncingRetries = 5;

void collectNestedMessages(const std::exception& error, std::vector<std::string>& messages) {
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        messages.emplace_back(inner.what());
        collectNestedMessages(inner, messages);
    } catch (...) {
    }
}

// The cache lies in the user's home, where others can't make folders, and outlives the
// system's temporary folder, which a render that is filed later may need.
fs::path standardWorkFolder() {
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                        .toStdString()) /
           "Cadrillwork" / "Work";
}

}  // namespace

AppModel::Services AppModel::standardServices(UserDefaults& defaults) {
    Services services;
    services.defaults = &defaults;
    services.clock = std::make_shared<QtAppClock>();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) services.applicationData = fs::path(data.toStdString());
    services.workFolder = standardWorkFolder();
    services.environment = LibraryLocation::processEnvironment();
    return services;
}

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      defaults_(*services_.defaults),
      clock_(services_.clock ? services_.clock : std::make_shared<QtAppClock>()),
      ownPool_(services_.pool ? nullptr : std::make_unique<QThreadPool>()),
      pool_(services_.pool ? services_.pool : ownPool_.get()),
      snapshot_(std::make_shared<const LibrarySnapshot>(LibrarySnapshot::empty())) {
    if (services_.workFolder.empty()) services_.workFolder = standardWorkFolder();
}

AppModel::~AppModel() {
    finishBackgroundWork();
    // The library's lock goes only now, with the members: no other Cadrillo opens the
    // library while work of this one still runs.
}

void AppModel::finishBackgroundWork() {
    // No background work may call back into a model that is going away.
    if (ownPool_) ownPool_->clear();
    pool_->waitForDone();
    // Nor may a reload still queued call back into companions going away.
    ++callers_;
    waitingForReload_.clear();
}

// ---- The library and its snapshot ----

void AppModel::setLibrary(Library library, std::shared_ptr<const LibraryLock> lock) {
    // Assigned only by an open, and always announced.
    library_ = std::move(library);
    libraryLock_ = std::move(lock);
    emit libraryChanged();
}

std::int64_t AppModel::beginOpen() {
    ++loadGeneration_;
    // The outline of an overtaken open is not that of the library now being opened.
    setOutline(nullptr);
    return ++openGeneration_;
}

void AppModel::setOutline(std::shared_ptr<const LibrarySnapshot> outline) {
    if (outline_ == outline) return;
    outline_ = std::move(outline);
    emit outlineChanged();
}

void AppModel::setSnapshot(LibrarySnapshot snapshot) {
    // A snapshot set here is newer than any load under way.
    ++loadGeneration_;
    if (*snapshot_ == snapshot) return;
    snapshot_ = std::make_shared<const LibrarySnapshot>(std::move(snapshot));
    emit snapshotChanged();
}

std::shared_ptr<const SongNode> AppModel::heldSong(const UUID& songID) const {
    if (const SongNode* song = snapshot_->song(songID)) return {snapshot_, song};
    return nullptr;
}

void AppModel::applyLoad(Loaded loaded) {
    // Cleared before the snapshot is announced, so the rows rebuilt for it are its own;
    // announced on its own when the snapshot stays as it was.
    std::shared_ptr<const LibrarySnapshot> outline = std::move(outline_);
    const bool outlined = outline != nullptr;
    const auto shown = snapshot_;
    setSnapshot(std::move(loaded.snapshot));
    if (outlined && snapshot_ == shown) emit outlineChanged();
    knownFingerprint_ = loaded.fingerprint;
    emit this->loaded();
    letGoOn(*pool_, std::move(outline));
}

void AppModel::install(std::shared_ptr<const LibrarySnapshot> snapshot, std::int64_t fingerprint) {
    if (snapshot_ != snapshot) {
        std::shared_ptr<const LibrarySnapshot> old = std::exchange(snapshot_, std::move(snapshot));
        emit snapshotChanged();
        // Freeing a whole library's songs here would cost the main thread what loading in
        // the background saved it.
        letGoOn(*pool_, std::move(old));
    }
    knownFingerprint_ = fingerprint;
    emit loaded();
}

QFuture<void> AppModel::reload() {
    auto promise = startedPromise<void>();
    reloadThen([promise] { promise->finish(); });
    return promise->future();
}

void AppModel::reloadThen(std::function<void()> done) {
    if (!done) done = [] {};
    if (!library_) return done();
    const Library copy = *library_;
    const std::int64_t generation = ++loadGeneration_;
    ++reloadsRunning_;
    struct Reloaded {
        std::shared_ptr<const LibrarySnapshot> snapshot;
        std::int64_t fingerprint = 0;
    };
    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [copy, shown = snapshot_, gate = services_.reloadGate] {
            Reloaded reloaded;
            reloaded.fingerprint = libraryFingerprint(copy.root());
            LibrarySnapshot snapshot = LibraryLoad(copy).load();
            // Compared here rather than on the main thread: a library that did not change
            // keeps the snapshot shown, and nothing derived from it is redone.
            reloaded.snapshot = snapshot == *shown
                                    ? shown
                                    : std::make_shared<const LibrarySnapshot>(std::move(snapshot));
            if (gate) gate();
            return reloaded;
        },
        [this, copy, generation, callers = callers_,
         done = std::move(done)](Outcome<Reloaded> outcome) mutable {
            --reloadsRunning_;
            if (callers != callers_) done = [] {};
            const bool newest = generation == loadGeneration_;
            if (outcome.failed()) {
                reportError(outcome.error);
            } else if (newest && library_ && library_->root() == copy.root()) {
                install(std::move(outcome.value->snapshot), outcome.value->fingerprint);
                retryWhileStillSyncing();
            }
            // A superseded reload's caller waits for the newest one, whose snapshot is at
            // least as fresh as the one it asked for.
            waitingForReload_.push_back(std::move(done));
            if (!newest && reloadsRunning_ > 0) return;
            for (auto& waiting : std::exchange(waitingForReload_, {}))
                waiting();
        });
}

void AppModel::retryWhileStillSyncing() {
    if (!snapshot_->stillSyncing) {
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

std::int64_t AppModel::libraryFingerprint(const fs::path& folder) {
    return FolderFingerprint::walk(folder);
}

std::optional<fs::path> AppModel::url(const PackageRef& ref) const {
    switch (ref.kind) {
        case PackageRef::Kind::project:
            if (const ProjectNode* node = snapshot_->project(ref.id)) return node->url;
            break;
        case PackageRef::Kind::album:
            if (const AlbumNode* node = snapshot_->album(ref.id)) return node->url;
            break;
        case PackageRef::Kind::song:
            if (const SongNode* node = snapshot_->song(ref.id)) return node->url;
            break;
    }
    return std::nullopt;
}

std::string AppModel::currentDeviceName() const {
    return cadrillo::currentDeviceName(defaults_);
}

// ---- Errors ----

void AppModel::setErrorMessage(std::optional<QString> message) {
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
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

void AppModel::reportAndReload(const std::exception& error) {
    reportError(error);
    reloadThen({});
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

}  // namespace cadrillo
