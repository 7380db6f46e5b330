#pragma once

// The texts of the library's packages outside the editors' own work: reading them
// (after keeping what other devices wrote at the same time as saved versions), the
// editors' saves, a section's file as a card loads it, saved versions and restoring one,
// and the registry through which open editors save before anything reads their files.

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/PackageRef.h"
#include "core/library/HistoryVersion.h"
#include "core/model/SectionLoad.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class LibraryCloudFiles;

class LibraryTexts : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view itemGoneMessage = "This item isn't in the library any more.";

    LibraryTexts(AppModel& model, LibraryCloudFiles& cloudFiles, QObject* parent = nullptr);

    std::optional<std::string> readText(std::string_view fileName, PackageRef ref);
    SectionLoad loadSectionFile(std::string_view fileName, PackageRef ref);
    // The text read on the model's pool as readText reads it: `done` gets it on the main
    // thread unless `context` is gone by then; none when it can't be read.
    void readTextLater(std::string fileName, PackageRef ref, const QObject* context,
                       std::function<void(std::optional<std::string>)> done);
    // An editor's save of a text it read as `base`: another device's edit made meanwhile is
    // kept as a version. On success `base` becomes `text`; a failure is reported, `base`
    // stays what the stored file holds, and false is returned so the save is tried again.
    // With no library or item open there is nothing to write, and that is no failure.
    bool saveEditedText(const std::string& fileName, const PackageRef& ref, const std::string& text,
                        std::optional<std::string>& base);
    void keepCloudConflicts(std::string_view fileName, const PackageRef& ref,
                            const std::filesystem::path& folder);
    // Removes a custom section of the song for good and reads the library again.
    void removeCustomSection(const UUID& songID, std::string_view sectionID);

    std::vector<HistoryVersion> historyVersions(std::string_view fileName, PackageRef ref);
    // The same listing on the model's pool: `done` gets it on the main thread unless
    // `context` is gone by then; none when it can't be read.
    void historyVersionsLater(std::string fileName, PackageRef ref, QObject* context,
                              std::function<void(std::vector<HistoryVersion>)> done);
    std::optional<std::string> readVersion(HistoryVersion version);
    void restoreVersion(HistoryVersion version, std::string fileName, PackageRef ref);
    // Grows whenever versions were added behind an editor's back.
    std::int64_t historyChanged() const { return historyChanged_; }
    // Raised by an editor whose save kept a concurrent edit as a saved version.
    void noteConcurrentEditKept() { bumpHistoryChanged(); }

    // The save closures of the open text editors, each under an id of its own.
    const std::map<UUID, std::function<void()>>& pendingSaves() const { return pendingSaves_; }
    void registerPendingSave(const UUID& id, std::function<void()> save);
    void removePendingSave(const UUID& id);
    void flushPendingSaves();
    std::int64_t flushRequest() const { return flushRequest_; }

    // Grows when the open editors should read their files again.
    std::int64_t refreshToken() const { return refreshToken_; }
    void bumpRefreshToken();
    std::int64_t chordShapesRevision() const { return chordShapesRevision_; }
    void chordShapesChanged();

  signals:
    void historyChangedChanged();
    void flushRequestChanged();
    void refreshTokenChanged();
    void chordShapesRevisionChanged();

  private:
    void bumpHistoryChanged();
    std::set<std::string> knownTextFiles(const PackageRef& ref) const;

    AppModel& model_;
    LibraryCloudFiles& cloudFiles_;
    std::int64_t historyChanged_ = 0;
    std::map<UUID, std::function<void()>> pendingSaves_;
    std::int64_t flushRequest_ = 0;
    std::int64_t refreshToken_ = 0;
    std::int64_t chordShapesRevision_ = 0;
};

}  // namespace cadrillo
