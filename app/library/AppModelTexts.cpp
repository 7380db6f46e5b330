// Texts outside the editors: reading them (after keeping what other devices wrote at
// the same time as saved versions), the saved versions of a text and restoring one, and
// the registry through which open editors save before anything reads their files.

#include <chrono>

#include "app/library/AppModel.h"
#include "core/library/TextHistory.h"
#include "core/model/BuiltInSection.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

namespace fs = std::filesystem;

std::set<std::string> AppModel::knownTextFiles(const PackageRef& ref) const {
    std::set<std::string> known;
    for (const auto& [section, name] : EnumNames<BuiltInSection>::cases)
        if (const auto file = builtInFileName(section)) known.insert(std::string(*file));
    known.insert(std::string(LibraryLayout::songChecklistTemplateFileName));
    if (ref.kind == PackageRef::Kind::song)
        if (const SongNode* song = snapshot_.song(ref.id))
            for (const CustomSection& section : song->meta.customSections)
                known.insert(section.file);
    return known;
}

void AppModel::keepCloudConflicts(std::string_view fileName, const PackageRef& ref,
                                  const fs::path& folder) {
    if (!library_) return;
    bool kept = false;
    try {
        kept = TextHistory(*library_).resolveCloudConflicts(fileName, folder, knownTextFiles(ref),
                                                            std::chrono::system_clock::now());
    } catch (const std::exception&) {
        // The text is read anyway; the copies stay for the next read to keep.
    }
    if (kept) bumpHistoryChanged();
}

std::optional<std::string> AppModel::readText(std::string_view fileName, PackageRef ref) {
    if (!library_) return std::nullopt;
    const auto folder = url(ref);
    if (!folder) return std::nullopt;
    keepCloudConflicts(fileName, ref, *folder);
    try {
        return library_->readText(fileName, *folder).value_or(std::string());
    } catch (const std::exception& error) {
        reportError(error);
        return std::nullopt;
    }
}

bool AppModel::saveEditedText(const std::string& fileName, const PackageRef& ref,
                              const std::string& text, std::optional<std::string>& base) {
    const auto folder = url(ref);
    if (library_ && folder) {
        try {
            const SaveOutcome outcome =
                TextHistory(*library_).saveText(text, fileName, *folder, base, currentDeviceName(),
                                                std::chrono::system_clock::now());
            if (outcome.kind == SaveOutcome::Kind::keptConcurrentEdit) noteConcurrentEditKept();
        } catch (const std::exception& error) {
            reportError(error);
            return false;
        }
    }
    base = text;
    return true;
}

std::vector<HistoryVersion> AppModel::historyVersions(std::string_view fileName, PackageRef ref) {
    const auto folder = url(ref);
    if (!library_ || !folder) return {};
    return TextHistory(*library_).versions(fileName, *folder);
}

std::optional<std::string> AppModel::readVersion(HistoryVersion version) {
    if (!library_) return std::nullopt;
    try {
        return TextHistory(*library_).readVersion(version.url);
    } catch (const std::exception& error) {
        reportError(error);
        return std::nullopt;
    }
}

void AppModel::restoreVersion(HistoryVersion version, std::string fileName, PackageRef ref) {
    // An open editor of the file writes its edits first, so they become a version too.
    flushPendingSaves();
    const auto folder = url(ref);
    if (!library_ || !folder) return;
    const auto old = readVersion(version);
    if (!old) return;
    std::optional<std::string> current;
    try {
        current = library_->readText(fileName, *folder);
    } catch (const std::exception& error) {
        return reportError(error);
    }
    try {
        // The text on disk is the base, so this is no concurrent edit.
        TextHistory(*library_).saveText(*old, fileName, *folder, current, currentDeviceName(),
                                        std::chrono::system_clock::now());
    } catch (const std::exception& error) {
        return reportError(error);
    }
    cachedSearchIndex_.reset();
    reloadNow();
    bumpRefreshToken();
}

void AppModel::flushPendingSaves() {
    // Entries that a save adds or removes do not change this run.
    const auto saves = pendingSaves_;
    for (const auto& [id, save] : saves)
        if (save) save();
    ++flushRequest_;
    emit flushRequestChanged();
}

}  // namespace cadrillo
