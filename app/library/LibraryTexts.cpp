/*
 * Reads and saves the text files of a package, keeps their history and restores older versions.
 * Reads first deal with cloud conflict copies or hand that to SectionFileRead, and saves go
 * through TextHistory together with the base text they started from. Editors register callbacks
 * for unsaved edits, which must be flushed before a restore reads the file. Changes are announced
 * by counters that go up before their signal is emitted, so a slot reading the counter gets the
 * new value.
 */
#include "app/library/LibraryTexts.h"

#include <chrono>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryCloudFiles.h"
#include "app/library/SectionFileRead.h"
#include "core/library/TextHistory.h"

namespace cadrillo {

namespace fs = std::filesystem;

LibraryTexts::LibraryTexts(AppModel& model, LibraryCloudFiles& cloudFiles, QObject* parent)
    : QObject(parent), model_(model), cloudFiles_(cloudFiles) {}

std::set<std::string> LibraryTexts::knownTextFiles(const PackageRef& ref) const {
    return SectionFileRead::knownTextFiles(model_.snapshot(), ref);
}

void LibraryTexts::keepCloudConflicts(std::string_view fileName, const PackageRef& ref,
                                      const fs::path& folder) {
    const auto& library = model_.library();
    if (!library) return;
    Library handle = *library;
    bool kept = false;
    try {
        // Stays false when this throws, so the history is announced as changed only when a copy
        // was really kept.
        kept = TextHistory(handle).resolveCloudConflicts(fileName, folder, knownTextFiles(ref),
                                                         std::chrono::system_clock::now());
    } catch (const std::exception&) {
        // The text is read anyway; the copies stay for the next read to keep.
    }
    if (kept) bumpHistoryChanged();
}

std::optional<std::string> LibraryTexts::readText(std::string_view fileName, PackageRef ref) {
    const auto& library = model_.library();
    if (!library) return std::nullopt;
    const auto folder = model_.url(ref);
    if (!folder) return std::nullopt;
    // Comes before the read, so the text returned is the one in place after the conflicts were
    // handled.
    keepCloudConflicts(fileName, ref, *folder);
    try {
        // A file without text gives an empty string. None is left for a missing library or folder
        // and for a read that failed and was reported.
        return library->readText(fileName, *folder).value_or(std::string());
    } catch (const std::exception& error) {
        model_.reportError(error);
        return std::nullopt;
    }
}

SectionLoad LibraryTexts::loadSectionFile(std::string_view fileName, PackageRef ref) {
    const auto folder = model_.url(ref);
    const auto& library = model_.library();
    // A package that can't be found may just not be there yet: while the cloud files are still
    // loading it counts as arriving, and only afterwards as gone.
    if (!library || !folder)
        return cloudFiles_.isStillLoading() ? SectionLoad::arriving()
                                            : SectionLoad::failed(std::string(itemGoneMessage));
    // Done in two steps: the read gets the library, folder and known files as arguments and
    // returns a result, which adopt then applies to this object.
    const SectionFileRead::Read read =
        SectionFileRead::read(*library, *folder, std::string(fileName),
                              cloudFiles_.isArriving(fileName, ref), knownTextFiles(ref));
    SectionFileRead::adopt(read, fileName, *this);
    return read.load;
}

void LibraryTexts::readTextLater(std::string fileName, PackageRef ref, const QObject* context,
                                 std::function<void(std::optional<std::string>)> done) {
    SectionFileRead::later(model_, cloudFiles_, *this, std::move(fileName), ref, context,
                           [done = std::move(done)](SectionLoad load) {
                               // Any state but loaded becomes none, so the callback doesn't learn
                               // the reason.
                               done(load.isLoaded() ? std::optional(load.text()) : std::nullopt);
                           });
}

// The caller keeps the base between saves and passes it in again each time. It is the text the
// edit started from, which lets the history notice that the file was changed elsewhere meanwhile.
bool LibraryTexts::saveEditedText(const std::string& fileName, const PackageRef& ref,
                                  const std::string& text, std::optional<std::string>& base) {
    const auto folder = model_.url(ref);
    const auto& library = model_.library();
    if (library && folder) {
        Library handle = *library;
        try {
            const SaveOutcome outcome = TextHistory(handle).saveText(
                text, fileName, *folder, base, model_.currentDeviceName(),
                std::chrono::system_clock::now());
            if (outcome.kind == SaveOutcome::Kind::keptConcurrentEdit) noteConcurrentEditKept();
        } catch (const std::exception& error) {
            model_.reportError(error);
            return false;
        }
    }
    // A save that threw has returned above with the base untouched, so a second try is still
    // compared with the text the edit began with. After a good save, the saved text is the base of
    // the next one.
    base = text;
    return true;
}

void LibraryTexts::removeCustomSection(const UUID& songID, std::string_view sectionID) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) return;
    Library handle = *library;
    try {
        TextHistory(handle).removeCustomSection(sectionID, *folder);
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    // Runs after a reported failure as well, so the sections shown match the folder.
    model_.reloadThen({});
}

std::vector<HistoryVersion> LibraryTexts::historyVersions(std::string_view fileName,
                                                          PackageRef ref) {
    const auto folder = model_.url(ref);
    const auto& library = model_.library();
    if (!library || !folder) return {};
    Library handle = *library;
    return TextHistory(handle).versions(fileName, *folder);
}

void LibraryTexts::historyVersionsLater(std::string fileName, PackageRef ref, QObject* context,
                                        std::function<void(std::vector<HistoryVersion>)> done) {
    const auto folder = model_.url(ref);
    const auto& library = model_.library();
    // The callback runs inside this call here, so a caller must be ready for it before calling.
    if (!library || !folder) return done({});
    // The task owns copies of the handle, folder and file name and uses neither the model nor this
    // object while it runs. It is mutable because captured copies are otherwise const, and
    // TextHistory is given a changeable handle throughout this class.
    runInBackground(
        model_.pool(), context, TaskPriority::userInitiated,
        [handle = *library, folder = *folder, fileName = std::move(fileName)]() mutable {
            return TextHistory(handle).versions(fileName, folder);
        },
        [done = std::move(done)](Outcome<std::vector<HistoryVersion>> listed) {
            // A listing that failed ends as an empty list, without a report.
            done(listed.value ? std::move(*listed.value) : std::vector<HistoryVersion>());
        });
}

std::optional<std::string> LibraryTexts::readVersion(HistoryVersion version) {
    const auto& library = model_.library();
    if (!library) return std::nullopt;
    Library handle = *library;
    try {
        // The version carries its own location, so no package has to be looked up.
        return TextHistory(handle).readVersion(version.url);
    } catch (const std::exception& error) {
        model_.reportError(error);
        return std::nullopt;
    }
}

void LibraryTexts::restoreVersion(HistoryVersion version, std::string fileName, PackageRef ref) {
    // An open editor of the file writes its edits first, so they become a version too.
    flushPendingSaves();
    const auto folder = model_.url(ref);
    const auto& library = model_.library();
    if (!library || !folder) return;
    Library handle = *library;
    const auto old = readVersion(version);
    // Nothing has been written yet, and readVersion has already reported a failed read.
    if (!old) return;
    std::optional<std::string> current;
    try {
        // Read after the flush, so it includes what open editors just wrote.
        current = library->readText(fileName, *folder);
    } catch (const std::exception& error) {
        return model_.reportError(error);
    }
    try {
        // The text on disk is the base, so this is no concurrent edit. The restored text
        // gets a version of its own: written into this device's recent version, it would
        // take the place of the text it replaces.
        TextHistory(handle).saveText(*old, fileName, *folder, current, model_.currentDeviceName(),
                                     std::chrono::system_clock::now(),
                                     TextHistory::Versioning::ownVersion);
    } catch (const std::exception& error) {
        return model_.reportError(error);
    }
    // The reload marks the search index, which holds the old text, out of date.
    model_.reloadThen({});
    // Each failure returns earlier, so the token moves only for a restore that was written.
    bumpRefreshToken();
}

void LibraryTexts::bumpHistoryChanged() {
    ++historyChanged_;
    emit historyChangedChanged();
}

void LibraryTexts::registerPendingSave(const UUID& id, std::function<void()> save) {
    // One save per ID: registering again replaces the earlier one. It stays registered after a
    // flush and runs again at the next, until it is removed.
    pendingSaves_[id] = std::move(save);
}

void LibraryTexts::removePendingSave(const UUID& id) {
    pendingSaves_.erase(id);
}

void LibraryTexts::flushPendingSaves() {
    // Entries that a save adds or removes do not change this run.
    const auto saves = pendingSaves_;
    // A save removed by another during this run is still called, because the copy holds it. What
    // it captures must therefore last until the run ends.
    for (const auto& [id, save] : saves)
        if (save) save();
    // Raised after the saves, so a slot that answers the signal finds the registered ones already
    // run.
    ++flushRequest_;
    emit flushRequestChanged();
}

void LibraryTexts::bumpRefreshToken() {
    // The number only grows here, so a kept value shows whether anything happened since: 3 kept
    // and 5 read means two bumps.
    ++refreshToken_;
    emit refreshTokenChanged();
}

void LibraryTexts::chordShapesChanged() {
    ++chordShapesRevision_;
    emit chordShapesRevisionChanged();
}

}  // namespace cadrillo
