#include "app/library/LibraryOpening.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/library/CloudUIState.h"
#include "app/library/LibraryCloudFiles.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudLocations.h"
#include "core/library/FileFacts.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LoadProgressThrottle.h"
#include "core/library/OfflineCopies.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/TextHistory.h"
#include "core/model/LibraryLayout.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// Calls `call` on the context's thread once the events already queued at low priority,
// the paints of the widgets that changed among them, have been handled; never once the
// context is gone.
class AfterQueuedPaints : public QObject {
  public:
    AfterQueuedPaints(QObject* context, std::function<void()> call)
        : QObject(context), call_(std::move(call)) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        deleteLater();
        if (auto call = std::exchange(call_, nullptr)) call();
        return true;
    }

  private:
    std::function<void()> call_;
};

void afterQueuedPaints(QObject* context, std::function<void()> call) {
    new AfterQueuedPaints(context, std::move(call));
}

// Two folders are the same library when they resolve to the same place.
std::string resolvedPathText(const fs::path& folder) {
    return Library(folder, nullptr, AppModel::readTimeout).root().string();
}

}  // namespace

LibraryOpening::LibraryOpening(AppModel& model, CloudUIState& cloudUI,
                               LibraryCloudFiles& cloudFiles, QObject* parent)
    : QObject(parent), model_(model), cloudUI_(cloudUI), cloudFiles_(cloudFiles) {
    if (auto start = chooseStartingFolder(cloudUI_.usingFolderLibrary())) {
        startingFolder_ = start->folder;
        startingRemember_ = start->remember;
        isStarting_ = true;
    }
    // The launch panel stays while the cloud screens decide, whether or not a folder
    // was found to start with.
    if (CloudAPI::isConfigured(model_.defaults()) && !cloudUI_.usingFolderLibrary())
        launchHold_ = true;
    if (isStarting_ || launchHold_) startLaunchCap();
}

void LibraryOpening::startLaunchCap() {
    launchCapTimer_ = model_.clock()->singleShot(launchCap, this, [this] {
        startupCapped_ = true;
        setLaunchHold(false);
        emit startupCappedChanged();
    });
}

void LibraryOpening::setStarting(bool starting) {
    if (isStarting_ == starting) return;
    isStarting_ = starting;
    emit isStartingChanged();
}

void LibraryOpening::setLaunchHold(bool hold) {
    if (launchHold_ == hold) return;
    launchHold_ = hold;
    emit launchHoldChanged();
}

void LibraryOpening::setLoadProgress(std::optional<LoadProgress> progress) {
    if (loadProgress_ == progress) return;
    loadProgress_ = std::move(progress);
    emit loadProgressChanged();
}

// ---- One window for a library ----

std::optional<LibraryLock::Attempt> LibraryOpening::holdStartingLibrary() {
    if (!startingFolder_) return std::nullopt;
    LibraryLock::Attempt attempt = LibraryLock::hold(*startingFolder_);
    startingLock_ = attempt.lock;
    return attempt;
}

void LibraryOpening::setGuardNotice(std::optional<QString> notice) {
    if (guardNotice_ == notice) return;
    guardNotice_ = std::move(notice);
    emit guardNoticeChanged();
}

QString LibraryOpening::guardNoticeText(const fs::path& folder, const std::string& lockProblem,
                                        const std::string& handOverProblem, bool handOver) {
    QString hearing;
    if (handOver)
        hearing = QStringLiteral(
            "A Cadrillo started from another session, or by another user, "
            "could still open it beside this window.");
    else if (handOverProblem.empty())
        hearing = QStringLiteral(
            "Nor can it hear a second start of Cadrillo, which could "
            "open the library again beside this window.");
    else
        hearing = QString::fromStdString(handOverProblem);
    return QStringLiteral(
               "Cadrillo can't make sure that \u201C%1\u201D is open in only one "
               "window. %2 %3")
        .arg(QString::fromStdString(folder.filename().string()),
             QString::fromStdString(lockProblem), hearing);
}

void LibraryOpening::setHeldByOtherUser(std::optional<HeldByOtherUser> held) {
    if (heldByOtherUser_ == held) return;
    heldByOtherUser_ = std::move(held);
    emit heldByOtherUserChanged();
}

QFuture<void> LibraryOpening::openHeldAnyway() {
    if (heldByOtherUser_) openAnyway(heldByOtherUser_->folder);
    return openHeld(heldByOtherUser_);
}

void LibraryOpening::leaveHeld() {
    setHeldByOtherUser(std::nullopt);
}

QFuture<void> LibraryOpening::tryHeldAgain() {
    return openHeld(heldByOtherUser_);
}

QFuture<void> LibraryOpening::openHeld(std::optional<HeldByOtherUser> held) {
    if (held) return open(held->folder, held->remember);
    auto promise = startedPromise<void>();
    promise->finish();
    return promise->future();
}

std::string LibraryOpening::heldElsewhereMessage(const fs::path& folder) {
    return "Another Cadrillo has \u201C" + folder.filename().string() +
           "\u201D open. Use that window, or close it and open the library here again.";
}

std::string LibraryOpening::heldByOtherUserMessage(const fs::path& folder,
                                                   const std::string& user) {
    return "Another user, " + user + ", has \u201C" + folder.filename().string() +
           "\u201D open in Cadrillo.";
}

// ---- Start-up and opening ----

void LibraryOpening::readOutline(const Library& library, OutlineDone done) {
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [library] {
            return std::make_shared<const LibrarySnapshot>(LibraryLoad(library).outline());
        },
        std::move(done));
}

void LibraryOpening::readStartingOutline() {
    if (!startingFolder_ || readAhead_ || model_.library()) return;
    auto ahead = std::make_shared<ReadAhead>();
    ahead->folder = *startingFolder_;
    readAhead_ = ahead;
    readOutline(Library(ahead->folder, nullptr, AppModel::readTimeout),
                [ahead](OutlineOutcome outline) {
                    if (auto then = std::exchange(ahead->then, nullptr))
                        then(std::move(outline));
                    else
                        ahead->outline = std::move(outline);
                });
}

QFuture<void> LibraryOpening::beginStartup() {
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

void LibraryOpening::endStartup() {
    startingFolder_.reset();
    // The start-up's open holds the lock itself, if it got as far.
    startingLock_.reset();
    setStarting(false);
}

QFuture<void> LibraryOpening::open(const fs::path& folder, bool remember) {
    auto promise = startedPromise<void>();
    openThen(folder, remember, [promise] { promise->finish(); });
    return promise->future();
}

void LibraryOpening::openThen(const fs::path& folder, bool remember, Done done) {
    LibraryLocation::startAccessing(folder);
    // Two Cadrillos never write one library: one that another holds is not opened, and the
    // open under way goes on.
    LibraryLock::Attempt guard = LibraryLock::hold(folder);
    if (guard.outcome == LibraryLock::Attempt::Outcome::heldElsewhere) {
        setHeldByOtherUser(std::nullopt);
        model_.reportError(std::runtime_error(heldElsewhereMessage(folder)));
        return done();
    }
    if (guard.outcome == LibraryLock::Attempt::Outcome::heldByOtherUser) {
        // Only where the user chose to open it beside theirs; else the window asks.
        if (openAnyway_ != folder) {
            setHeldByOtherUser(HeldByOtherUser{folder, remember, guard.holder});
            return done();
        }
        guard.problem = heldByOtherUserMessage(folder, guard.holder.user);
    }
    setHeldByOtherUser(std::nullopt);
    Opening opening{Library(folder, nullptr, AppModel::readTimeout),
                    model_.beginOpen(),
                    folder,
                    remember,
                    std::move(done),
                    std::move(guard.lock),
                    std::move(guard.problem)};
    // A library already open stays shown until the whole load replaces it.
    if (model_.library()) return loadWhole(std::move(opening));
    // Else the quick first pass draws the sidebar first, once the outline gate lets it.
    // What the sidebar does not show (the folders' fingerprint, the whole load) waits until
    // it has been painted: its paint is queued at low priority by the outline's drawing,
    // and the whole load after it.
    // Copied before the open moves into what follows the outline.
    const Library library = opening.library;
    OutlineDone shown = [this, opening = std::move(opening)](OutlineOutcome outline) mutable {
        auto draw = [this, opening = std::move(opening), outline = std::move(outline)]() mutable {
            // A failed pass is met again by the whole load, which reports it.
            if (!outline.failed() && opening.generation == model_.openGeneration() &&
                !model_.library())
                model_.setOutline(std::move(*outline.value));
            afterQueuedPaints(this, [this, opening = std::move(opening)]() mutable {
                loadWhole(std::move(opening));
            });
        };
        if (!outlineGate_) return draw();
        outlineGate_([self = QPointer<LibraryOpening>(this), draw = std::move(draw)]() mutable {
            if (self) draw();
        });
    };
    // The start-up's outline may have been read ahead: it is taken once, by the open of
    // its folder.
    if (auto ahead = std::exchange(readAhead_, nullptr); ahead && ahead->folder == folder) {
        // Arrived already, it is shown from the event loop as a fresh read would be: never
        // from inside the call that opens.
        if (ahead->outline)
            QMetaObject::invokeMethod(
                this, [shown, ahead] { shown(std::move(*ahead->outline)); }, Qt::QueuedConnection);
        else
            ahead->then = std::move(shown);
        return;
    }
    readOutline(library, std::move(shown));
}

void LibraryOpening::loadWhole(Opening opening) {
    // Reports arrive on the loading thread; each one passed on is applied by a call of
    // its own on the main thread, so a late one may land after the open has finished.
    auto throttle = std::make_shared<LoadProgressThrottle>(
        LoadProgressThrottle::Seconds(progressInterval),
        [] {
            return std::chrono::duration_cast<LoadProgressThrottle::Seconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        },
        [this, answer = MainThreadAnswer(this)](const LoadProgress& progress) {
            answer.post([this, progress] { setLoadProgress(progress); });
        });
    // Copied before the open moves into the ending, whose capture may be made first.
    const Library read = opening.library;
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [library = read, throttle, gate = model_.services().openGate]() mutable {
            if (gate) gate();
            PackageFolders(library).createStandardFolders();
            try {
                RecentlyDeleted(library).purgeRecentlyDeleted(recentlyDeletedDays,
                                                              std::chrono::system_clock::now());
            } catch (const std::exception&) {
                // What stays in Recently Deleted a while longer does no harm.
            }
            AppModel::Loaded loaded;
            loaded.fingerprint = AppModel::libraryFingerprint(library.root());
            loaded.snapshot = LibraryLoad(library).load(
                [throttle](const LoadProgress& p) { throttle->report(p); });
            return loaded;
        },
        [this, opening = std::move(opening)](Outcome<AppModel::Loaded> outcome) {
            applyWhole(opening, std::move(outcome));
        });
}

void LibraryOpening::applyWhole(const Opening& opening, Outcome<AppModel::Loaded> outcome) {
    // Every open shows its failure, also one that a newer open overtook.
    if (opening.generation != model_.openGeneration()) {
        if (outcome.failed()) model_.reportError(outcome.error);
        return opening.done();
    }
    if (outcome.failed()) {
        model_.setOutline(nullptr);
        model_.reportError(outcome.error);
        return opening.done();
    }
    if (opening.remember) {
        try {
            LibraryLocation::saveBookmark(opening.folder, model_.defaults());
        } catch (const std::exception& error) {
            model_.setOutline(nullptr);
            model_.reportError(error);
            return opening.done();
        }
    }
    model_.setLibrary(opening.library, opening.lock);
    // Said in the window, where a start from a menu shows it.
    if (opening.lock)
        setGuardNotice(std::nullopt);
    else
        setGuardNotice(guardNoticeText(opening.folder, opening.lockProblem, handOverProblem_,
                                       LibraryLock::handOver().has_value()));
    model_.applyLoad(std::move(*outcome.value));
    setLoadProgress(std::nullopt);
    pruneAllHistory();
    cloudFiles_.startOfflineSync();
    model_.retryWhileStillSyncing();
    opening.done();
}

void LibraryOpening::pruneAllHistory() {
    const auto& library = model_.library();
    if (!library) return;
    // The folders are gathered on the pool too: a whole library's take the main thread
    // long enough to be felt.
    model_.pool().start(
        [library = *library, snapshot = model_.sharedSnapshot()]() mutable {
            const Date now = std::chrono::system_clock::now();
            auto prune = [&](const fs::path& folder) {
                try {
                    TextHistory(library).pruneHistory(folder, now);
                } catch (const std::exception&) {
                    // Versions not thinned now are thinned after the next open.
                }
            };
            for (const ProjectNode& project : snapshot->projects) {
                prune(project.url);
                for (const AlbumNode& album : project.albums) {
                    prune(album.url);
                    for (const SongNode& song : album.songs)
                        prune(song.url);
                }
                for (const SongNode& song : project.unsorted)
                    prune(song.url);
            }
        },
        static_cast<int>(TaskPriority::background));
}

// ---- Account libraries ----

std::optional<fs::path> LibraryOpening::applicationSupportFolder(std::string_view accountID) const {
    const auto& data = model_.services().applicationData;
    if (!data) return std::nullopt;
    return CloudLocations::accountLibrary(*data, accountID);
}

std::optional<fs::path> LibraryOpening::accountLibraryURL() const {
    if (!CloudAPI::isConfigured(model_.defaults())) return std::nullopt;
    const auto id = model_.defaults().data(lastAccountIDKey);
    if (!id) return std::nullopt;
    auto folder = applicationSupportFolder(*id);
    if (!folder || !itemExists(*folder)) return std::nullopt;
    return folder;
}

std::optional<LibraryOpening::StartingFolder> LibraryOpening::chooseStartingFolder(
    bool usingFolderLibrary) const {
    if (auto account = accountLibraryURL(); account && !usingFolderLibrary)
        return StartingFolder{*account, false};
    if (auto folder =
            LibraryLocation::bookmarkedFolder(model_.defaults(), model_.services().environment))
        return StartingFolder{*folder, true};
    return std::nullopt;
}

bool LibraryOpening::showingAccountSettings() const {
    return cloudUI_.showingAccountSettings();
}

void LibraryOpening::setShowingAccountSettings(bool showing) {
    cloudUI_.setShowingAccountSettings(showing);
}

QFuture<void> LibraryOpening::openAccountLibrary(const std::string& accountID) {
    auto promise = startedPromise<void>();
    const auto folder = applicationSupportFolder(accountID);
    if (!folder) {
        promise->finish();
        return promise->future();
    }
    model_.defaults().setData(lastAccountIDKey, accountID);

    const std::string target = resolvedPathText(*folder);
    auto isOpen = [this, target] {
        const auto& library = model_.library();
        return library && library->root().string() == target;
    };
    Done proceed = [this, folder = *folder, isOpen, promise] {
        Done mark = [this, isOpen, promise] {
            if (isOpen()) cloudUI_.setAccountLibraryReady(true);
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

void LibraryOpening::waitForStartupThen(Done done) {
    if (!isStarting_) return done();
    model_.clock()->singleShot(startupWaitStep, this, [this, done] { waitForStartupThen(done); });
}

QFuture<void> LibraryOpening::useFolderLibrary() {
    auto promise = startedPromise<void>();
    cloudUI_.setUsingFolderLibrary(true);
    cloudUI_.setAccountLibraryReady(false);
    const auto folder =
        LibraryLocation::bookmarkedFolder(model_.defaults(), model_.services().environment);
    if (!folder) {
        promise->finish();
        return promise->future();
    }
    openThen(*folder, false, [promise] { promise->finish(); });
    return promise->future();
}

void LibraryOpening::leaveAccountLibrary() {
    cloudUI_.setAccountLibraryReady(false);
    cloudUI_.setShowingAccountSettings(false);
}

bool LibraryOpening::holdsSongs(const fs::path& folder) {
    for (const auto& file : OfflineCopies::fileStates(folder))
        if (file.path.find("." + std::string(LibraryLayout::songExtension) + "/") !=
            std::string::npos)
            return true;
    return false;
}

}  // namespace cadrillo
