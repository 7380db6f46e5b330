/*
 * Changes takes and Inbox items on disk, then has the model read the library again so that its
 * snapshot shows the result. Methods that need a song first turn its ID into a folder and give up
 * when that or the library is missing. Deleting a take also records a step per song, in memory
 * only, which undo and redo pass back and forth between two stacks. Undo finds the file by the
 * name of its wrapper folder in Recently Deleted.
 */
#include "app/library/LibraryTakes.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "app/library/AppModel.h"
#include "core/library/Inbox.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongTakes.h"
#include "core/text/TextLines.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

Date now() {
    return std::chrono::system_clock::now();
}

}  // namespace

LibraryTakes::LibraryTakes(AppModel& model) : model_(model) {}

void LibraryTakes::updateTake(UUID takeID, UUID songID, const std::function<void(Take&)>& change,
                              std::function<void()> done) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) {
        // Run here because no reload follows that would run it. The check matters: calling an
        // empty std::function throws.
        if (done) done();
        return;
    }
    try {
        Library handle = *library;
        SongTakes(handle).updateTake(takeID, *folder, change);
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    // Reached after a reported failure too, so the caller hears back either way.
    model_.reloadThen(std::move(done));
}

std::vector<Take> LibraryTakes::importTakes(const std::vector<fs::path>& files, UUID songID) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) return {};
    Library handle = *library;
    std::vector<Take> takes;
    std::vector<std::string> failures;
    for (const fs::path& file : files) {
        LibraryLocation::startAccessing(file);
        // Each file has its own try, so one bad file doesn't stop the rest: of three files with
        // the second failing, two takes are returned and one failure is noted.
        try {
            takes.push_back(SongTakes(handle).importAudio(file, *folder, now()));
        } catch (const std::exception& error) {
            failures.emplace_back(error.what());
        }
    }
    // One reload for the whole batch, not one per file.
    model_.reloadThen({});
    // The failures are shown together in one message.
    if (!failures.empty())
        model_.setErrorMessage(QString::fromStdString(TextLines::join(failures, false)));
    return takes;
}

std::vector<Take> LibraryTakes::saveStems(Take source, UUID songID,
                                          const std::vector<SongStems::StemFile>& stems,
                                          std::function<void()> done) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) {
        if (done) done();
        return {};
    }
    // Declared outside the try, so it is still empty when saving throws and the caller gets no
    // takes.
    std::vector<Take> takes;
    try {
        Library handle = *library;
        takes = SongStems(handle).saveStems(source, *folder, stems, now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen(std::move(done));
    return takes;
}

std::optional<std::string> LibraryTakes::moveToRecentlyDeleted(const Take& take, UUID songID) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    // None here means the same to the callers as a failed move: they record no step.
    if (!folder || !library) return std::nullopt;
    std::optional<std::string> wrapper;
    try {
        Library handle = *library;
        // The returned path lies inside the wrapper, so its parent's name is the wrapper's: for a
        // path ending in W/file this is W. Undo later looks for that name among the deleted items.
        wrapper = SongTakes(handle).deleteTake(take, *folder, now()).parent_path().filename();
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    // The reload is done here, on success and failure alike, so deleteTake and redoDelete don't
    // start one themselves.
    model_.reloadThen({});
    return wrapper;
}

void LibraryTakes::deleteTake(Take take, UUID songID) {
    const auto wrapper = moveToRecentlyDeleted(take, songID);
    if (!wrapper) return;
    Steps& steps = steps_[songID];
    steps.undo.push_back({std::move(take), *wrapper});
    // A new deletion ends the chain of redo steps. That is why redoDelete pushes its undo step
    // itself instead of calling deleteTake, which would throw away the redo steps still left.
    steps.redo.clear();
}

std::optional<std::string> LibraryTakes::undoName(UUID songID) const {
    const auto steps = steps_.find(songID);
    if (steps == steps_.end() || steps->second.undo.empty()) return std::nullopt;
    return deleteStepName;
}

std::optional<std::string> LibraryTakes::redoName(UUID songID) const {
    // Asks takeToDeleteAgain, so the name is offered exactly when there is a take to redo.
    return takeToDeleteAgain(songID) ? std::optional<std::string>(deleteStepName) : std::nullopt;
}

std::optional<Take> LibraryTakes::takeToDeleteAgain(UUID songID) const {
    const auto steps = steps_.find(songID);
    if (steps == steps_.end() || steps->second.redo.empty()) return std::nullopt;
    return steps->second.redo.back();
}

std::optional<Take> LibraryTakes::listed(UUID takeID, UUID songID) const {
    const SongNode* song = model_.snapshot().song(songID);
    if (!song) return std::nullopt;
    // The take is returned as a copy, so it doesn't depend on the snapshot, which a reload
    // replaces.
    for (const Take& take : song->takes())
        if (take.id == takeID) return take;
    return std::nullopt;
}

void LibraryTakes::undoDelete(UUID songID) {
    const auto steps = steps_.find(songID);
    const auto& library = model_.library();
    if (steps == steps_.end() || steps->second.undo.empty() || !library) return;
    const Deleted deleted = steps->second.undo.back();
    // The step leaves the stack before anything is tried, which is why it was copied above. It
    // goes on to redo once the take is back.
    steps->second.undo.pop_back();
    try {
        Library handle = *library;
        RecentlyDeleted bin(handle);
        const auto items = bin.recentlyDeleted();
        // Matched by wrapper and not by take, because the same take can be deleted, restored and
        // deleted again, each time with the wrapper name noted for that step.
        const auto item = std::ranges::find(items, deleted.wrapper, &DeletedItem::id);
        if (item == items.end()) {
            // Restored by hand meanwhile: it is back already.
            if (listed(deleted.take.id, songID)) {
                // Redo stays possible as if the take had been restored here. No file was changed,
                // so there is no reload.
                steps->second.redo.push_back(deleted.take);
                return;
            }
            model_.setErrorMessage(
                QStringLiteral("\u201C%1\u201D can't come back: it's no longer in Recently "
                               "Deleted.")
                    .arg(QString::fromStdString(deleted.take.title)));
            return;
        }
        bin.restore(*item);
        // Pushed after the restore, so a restore that throws adds no redo step.
        steps->second.redo.push_back(deleted.take);
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen({});
}

// Takes the newest undone step first. After deleting A, then B, and undoing both, redo holds B, A:
// the next call deletes A again and B remains for the one after.
void LibraryTakes::redoDelete(UUID songID) {
    const auto steps = steps_.find(songID);
    if (steps == steps_.end() || steps->second.redo.empty()) return;
    Take take = steps->second.redo.back();
    steps->second.redo.pop_back();
    // The record as it stands now: it names the file as it came back.
    if (auto now = listed(take.id, songID)) take = std::move(*now);
    // The iterator is still good after the move: nothing in this class erases from the map, and a
    // std::map keeps its iterators when entries are added.
    if (const auto wrapper = moveToRecentlyDeleted(take, songID))
        steps->second.undo.push_back({std::move(take), *wrapper});
}

void LibraryTakes::fileInboxItem(InboxItem item, UUID songID) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) return;
    try {
        Library handle = *library;
        Inbox(handle).fileInboxItem(item, *folder, now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    // Filing can change both the Inbox and the song, so the library is read again, also after a
    // reported failure.
    model_.reloadThen({});
}

void LibraryTakes::deleteInboxItem(InboxItem item) {
    const auto& library = model_.library();
    // No song is involved, so the library alone is enough.
    if (!library) return;
    try {
        Library handle = *library;
        Inbox(handle).deleteInboxItem(item, now());
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen({});
}

}  // namespace cadrillo
