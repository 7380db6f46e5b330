#pragma once

// The library's files that are not all here: those on their way from sync or from a
// recording's cloud copy, the first sync of an account library, and the offline copies
// kept of an account library's files.

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "app/library/PackageRef.h"
#include "core/library/Library.h"
#include "core/model/UUID.h"
#include "core/sync/ArrivingFiles.h"

namespace cadrillo {

class AppModel;

class LibraryCloudFiles : public QObject {
    Q_OBJECT

  public:
    explicit LibraryCloudFiles(AppModel& model, QObject* parent = nullptr);

    const ArrivingFiles& syncArriving() const { return syncArriving_; }
    void setSyncArriving(ArrivingFiles files);
    const ArrivingFiles& recordingsArriving() const { return recordingsArriving_; }
    void setRecordingsArriving(ArrivingFiles files);
    bool cloudFirstSyncRunning() const { return cloudFirstSyncRunning_; }
    void setCloudFirstSyncRunning(bool running);
    bool firstSyncFinished() const { return firstSyncFinished_; }

    // Files on their way from sync, inside the package, or this very file of it.
    bool isArriving(const PackageRef& ref) const;
    bool isArriving(std::string_view file, const PackageRef& ref) const;
    bool isStillLoading() const;
    QString stillLoadingText() const;

    // The songs with files whose offline copies are out of date.
    const std::unordered_set<UUID>& offlineSongIDs() const { return offlineSongIDs_; }
    void updateOfflineSongIDs();
    // Refreshes the offline copies in the background, unless a refresh is running.
    void startOfflineSync();
    // One pass over the library's offline copies: the copies made plus those removed.
    static std::int64_t refreshOfflineCopies(const Library& library);

  signals:
    void syncArrivingChanged();
    void recordingsArrivingChanged();
    void cloudFirstSyncRunningChanged();
    void firstSyncFinishedChanged();
    void offlineSongIDsChanged();

  private:
    ArrivingFiles arrivingUnion() const;
    void setOfflineSongIDs(std::unordered_set<UUID> ids);

    AppModel& model_;
    ArrivingFiles syncArriving_;
    ArrivingFiles recordingsArriving_;
    bool cloudFirstSyncRunning_ = false;
    bool firstSyncFinished_ = false;
    std::unordered_set<UUID> offlineSongIDs_;
    bool offlineSyncRunning_ = false;
};

}  // namespace cadrillo
