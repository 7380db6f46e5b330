/*
 * Copies a library folder into the account library and tells the screens how far it has got.
 * start() belongs to the main thread, hands run() to a pool thread and takes progress and the end
 * back through posted answers. run() checks the folders, loads the checkpoint, plans the steps and
 * checks the space before it copies the first file. A single file that fails is noted and passed
 * over, while a MoveInError ends the run.
 */
#include "app/sync/MoveInRunner.h"

#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QPointer>

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "app/base/BackgroundTask.h"
#include "app/library/LibraryOpening.h"
#include "core/cloud/CloudLocations.h"
#include "core/library/OfflineCopies.h"
#include "core/library/PackageFolders.h"
#include "core/sync/MoveInCheckpoint.h"
#include "core/sync/MoveInPlanner.h"
#include "core/sync/MoveInSpace.h"
#include "core/sync/SyncHash.h"
#include "core/sync/SyncStore.h"
#include "platform/log/SyncLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

std::string MoveInRunner::roomMessage(std::int64_t needed, std::int64_t free) {
    return "There isn't enough room on this computer to bring your songs in. They need about " +
           MoveInSpace::describe(needed) + " and only " + MoveInSpace::describe(free) +
           " is free. Free up some space and try again from Settings. Nothing in your library "
           "folder "
           "was changed.";
}

MoveInRunner::MoveInRunner(LibraryOpening& opening, QThreadPool* pool, QObject* parent)
    : QObject(parent), opening_(&opening), pool_(pool ? pool : QThreadPool::globalInstance()) {}

MoveInRunner::~MoveInRunner() = default;

// An equal state gives no signal, so progress that repeats its numbers, as between the files of
// one song, stays quiet.
void MoveInRunner::setState(State state) {
    if (state_ == state) return;
    state_ = std::move(state);
    emit stateChanged();
}

void MoveInRunner::start(const fs::path& source, const std::string& accountID, EndAction end) {
    if (state_.kind == State::Kind::running || !opening_) return;
    const auto destination = opening_->applicationSupportFolder(accountID);
    if (!destination) return;
    // Set before the work is queued, so a second start() is refused while the first still waits
    // for a thread.
    setState(State::running({}));
    Library sourceLibrary(source, nullptr, readTimeout);

    // The copying never touches the runner: progress and the end come back to the main
    // thread, where the runner is looked for first.
    const MainThreadAnswer toRunner(this);
    // The end is told even once the runner has gone: what follows a move-in is the
    // application's.
    const MainThreadAnswer toApplication(QCoreApplication::instance());
    const QPointer<MoveInRunner> self(this);
    const Progress progress = [self, toRunner](const MoveInProgress& p) {
        toRunner.post([self, p] {
            // Progress and the end travel by different answers; a late progress must not turn a
            // finished state back to running.
            if (self->state_.kind == State::Kind::running) self->setState(State::running(p));
        });
    };
    pool_->start(
        [self, toApplication, sourceLibrary, destination = *destination, freeSpace = freeSpaceQuery,
         progress, end = std::move(end)] {
            std::optional<MoveInOutcome> outcome;
            std::string failure;
            std::optional<MoveInError> error;
            try {
                // Opened inside the try, so a destination that fails to open ends in the failed
                // state like an error in the copying.
                Library destinationLibrary(destination, nullptr, readTimeout);
                outcome = run(sourceLibrary, destinationLibrary, freeSpace, progress);
            } catch (const MoveInError& e) {
                error = e;
                failure = e.what();
            } catch (const std::exception& e) {
                failure = e.what();
            }
            toApplication.post([self, outcome, failure, error, end] {
                if (!outcome) {
                    syncLog("move-in stopped: %@", {failure});
                    if (!self) return;
                    if (error && error->kind() == MoveInError::Kind::notEnoughSpace)
                        self->setState(State::failed(roomMessage(error->needed(), error->free())));
                    else
                        self->setState(State::failed(std::string(failedMessage)));
                    return;
                }
                if (self) self->setState(State::finished(*outcome));
                // Runs after the finished state is set, and not after a failure or a stopped run.
                if (!outcome->stopped && end) end(*outcome);
            });
        },
        1);
}

void MoveInRunner::checkFolders(const fs::path& source, const fs::path& destination) {
    if (!CloudLocations::isAccountLibrary(destination)) throw MoveInError::notAccountLibrary();
    const auto standard = [](const fs::path& folder) {
        std::error_code error;
        fs::path resolved = fs::weakly_canonical(fs::absolute(folder), error);
        if (error) resolved = fs::absolute(folder).lexically_normal();
        std::string text = resolved.string();
        // The slash makes whole folder names count: /m/Songs/ is no prefix of /m/Songs2/, though
        // /m/Songs is one of /m/Songs2. Equal folders count as overlapping.
        if (!text.ends_with('/')) text += '/';
        return text;
    };
    const std::string a = standard(source);
    const std::string b = standard(destination);
    if (a.starts_with(b) || b.starts_with(a)) throw MoveInError::overlappingFolders();
}

void MoveInRunner::checkSpace(std::int64_t bytes, std::optional<std::int64_t> free) {
    // An unknown free space lets the move-in go on. The error carries the amount with the margin,
    // the number roomMessage() shows.
    if (free && !MoveInSpace::hasRoom(bytes, *free))
        throw MoveInError::notEnoughSpace(MoveInSpace::needed(bytes), *free);
}

std::optional<std::int64_t> MoveInRunner::freeSpace(const fs::path& destination) {
    struct statvfs volume {};
    // Asks about the parent, so the destination itself need not exist yet. f_bavail counts the
    // blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096 give 4,096,000
    // bytes. A failed query means unknown, not zero.
    if (::statvfs(destination.parent_path().c_str(), &volume) != 0) return std::nullopt;
    return static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize);
}

MoveInOutcome MoveInRunner::run(const Library& source, Library& destination,
                                const FreeSpace& freeSpace, const Progress& progress,
                                std::stop_token stop) {
    checkFolders(source.root(), destination.root());
    PackageFolders(destination).createStandardFolders();
    MoveInCheckpoint checkpoint;
    try {
        checkpoint = MoveInCheckpoint::load(destination.root());
    } catch (const std::exception&) {
        // Going on with an empty checkpoint would let the next save replace the record of what
        // earlier runs copied.
        throw MoveInError::checkpointUnreadable();
    }

    // The walk looks at links without following them: nothing outside the folder comes.
    const std::vector<OfflineFileState> files = OfflineCopies::fileStates(source.root());
    // The pointers lead into `files`, which has to stay unchanged for the rest of the run.
    std::unordered_map<std::string, const OfflineFileState*> byPath;
    for (const auto& file : files)
        byPath[file.path] = &file;
    const SyncStore from(source);
    SyncStore to(destination);
    const auto sourcePackages = from.syncPackages();
    const auto destinationPackages = to.syncPackages();
    std::unordered_set<std::string> destinationFiles;
    for (const auto& file : OfflineCopies::fileStates(destination.root()))
        destinationFiles.insert(file.path);
    const MoveInPlan plan = MoveInPlanner::plan(files, sourcePackages, destinationPackages,
                                                destinationFiles, checkpoint);

    // A step whose file is not in the walk adds nothing, and a negative size counts as 0: sizes
    // 300, -1 and 200 give 500.
    std::int64_t bytes = 0;
    for (const auto& step : plan.steps)
        if (const auto it = byPath.find(step.source); it != byPath.end())
            bytes += std::max<std::int64_t>(it->second->size, 0);
    checkSpace(bytes, freeSpace ? freeSpace(destination.root()) : std::nullopt);

    const int songs = plan.songCount();
    std::map<std::string, std::string> skipped;
    for (const auto& path : plan.notDownloaded)
        skipped[path] = std::string(notDownloadedReason);
    std::map<std::string, int> songFilesLeft;
    for (const auto& step : plan.nonRecordingSteps())
        if (step.song) ++songFilesLeft[*step.song];
    const int recordings = static_cast<int>(plan.recordingSteps().size());
    if (progress) progress({false, 0, songs});

    // Asked again before each write and each checkpoint, so a destination that stops being an
    // account library during the copying gets nothing more.
    const auto ensureAccountLibrary = [&] {
        if (!CloudLocations::isAccountLibrary(destination.root()))
            throw MoveInError::notAccountLibrary();
    };
    const auto saveCheckpoint = [&] {
        ensureAccountLibrary();
        MoveInCheckpoint::save(destination.root(),
                               {checkpoint.version, checkpoint.copied, skipped});
    };

    MoveInOutcome outcome;
    outcome.songs = songs;
    outcome.alreadyThere = plan.alreadyThere;
    int songsDone = 0;
    int recordingsDone = 0;
    std::size_t taken = 0;
    for (const MoveInStep& step : plan.steps) {
        if (stop.stop_requested()) break;
        ++taken;
        try {
            const auto content = from.syncRead(step.source);
            if (!content) {
                skipped[step.source] = std::string(goneReason);
            } else {
                // Something at the destination already: the same content counts as
                // there, other content comes in beside it.
                std::optional<std::string> target = step.destination;
                // Looks again because a file may have come there since the plan was made, from an
                // earlier step for instance; the step's copy is then marked so that
                // copyDestination() is told the place is taken.
                if (step.destinationExists || to.syncHasFile(step.destination)) {
                    const auto existing = to.syncRead(step.destination);
                    MoveInStep marked = step;
                    marked.destinationExists = true;
                    target = MoveInPlanner::copyDestination(
                        marked, syncHash(*content), existing ? syncHash(*existing) : "",
                        [&](const std::string& path) { return to.syncHasFile(path); });
                }
                if (!target) {
                    ++outcome.alreadyThere;
                } else {
                    std::optional<Date> modified;
                    if (const auto it = byPath.find(step.source); it != byPath.end())
                        modified = it->second->modified;
                    ensureAccountLibrary();
                    to.syncWrite(*content, *target, modified);
                    ++outcome.copied;
                }
            }
        } catch (const MoveInError&) {
            // Has to be caught ahead of the general handler: MoveInError is a std::exception too
            // and would otherwise be noted as one skipped file while the copying went on.
            throw;
        } catch (const std::exception& error) {
            skipped[step.source] = error.what();
        }
        // Files found already there are listed as copied too; a skipped one stays out of the list.
        if (!skipped.contains(step.source)) checkpoint.copied.push_back(step.source);

        if (step.isRecording) {
            if (progress) progress({true, ++recordingsDone, recordings});
        } else {
            // A song is done when its last file that is no recording has been handled, even if
            // skipped: with three files the count goes 3, 2, 1, 0 and songsDone rises at the
            // third.
            if (step.song && --songFilesLeft[*step.song] == 0) ++songsDone;
            if (progress) progress({false, songsDone, songs});
        }
        if (taken % checkpointEvery == 0) saveCheckpoint();
    }
    // Also reached after a stop, so the files since the last periodic save are kept on record.
    saveCheckpoint();
    outcome.skipped = static_cast<int>(skipped.size());
    // Stopped before the fifth of ten steps, `taken` is 4 and the run counts as stopped; a stop
    // asked for during the last file leaves 10 of 10 and counts as complete.
    outcome.stopped = taken < plan.steps.size();
    return outcome;
}

}  // namespace cadrillo
