#pragma once

// Drives the sync of the open account library from the main thread: a pass at start
// and every 30 s, one 3 s after the last outside change, one when a screen asks; the
// status of the last pass for the screens; the recordings kept only in the cloud
// fetched one by one between passes; and the signal that the first pass has finished.
//
// Passes and fetches run on a thread pool. The hooks a pass calls run here, on the
// main thread, while the pass waits for them; a stop lets a waiting pass go on at once.
// Every wait is on the application's clock.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/base/AppClock.h"
#include "app/sync/actor/AppSync.h"
#include "core/cloud/SyncStatusInfo.h"
#include "core/model/Date.h"

namespace cadrillo {

class CloudUIState;
class LibraryCloudFiles;
struct LibraryModels;
class CloudModel;

class AppSyncController : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::seconds loopInterval{30};
    static constexpr std::chrono::seconds debounceDelay{3};
    static constexpr std::int64_t singleMax = 90'000'000;
    static constexpr std::int64_t partSize = 50'000'000;

    // Without a clock the controller waits on QTimers; without a pool it has its own.
    explicit AppSyncController(std::shared_ptr<AppClock> clock = {}, QThreadPool* pool = nullptr,
                               QObject* parent = nullptr);
    ~AppSyncController() override;
    AppSyncController(const AppSyncController&) = delete;
    AppSyncController& operator=(const AppSyncController&) = delete;

    // The started controller, for the parts of the application that fetch a recording.
    static AppSyncController* current();

    const SyncStatusInfo& status() const { return status_; }
    // The sync while started.
    const std::shared_ptr<AppSync>& sync() const { return sync_; }

    // Starts syncing the model's open library for the account: nothing without an open
    // library; phase error when it is not the account's own library.
    void start(LibraryModels& models, CloudModel& cloud, const std::string& accountID);
    // Stops syncing and resets what the controller published. A pass still running
    // finishes on its own; its result is not shown.
    void stop();

    // A pass now; the future ends once its status is shown.
    QFuture<void> syncNow();
    // A pass 3 s from now, the wait starting again with every call.
    void passAfterDebounce();
    // The recordings kept in the cloud below the folder, fetched now.
    QFuture<void> fetchRecordings(std::shared_ptr<AppSync> sync, std::string folder);
    // One recording fetched now; a failure is dropped.
    QFuture<void> fetchRecording(std::shared_ptr<AppSync> sync, std::string path);

  signals:
    void statusChanged();

  private:
    struct Downloader;

    void setStatus(SyncStatusInfo status);
    QFuture<void> runPass();
    // The pass, then `done` here once its status is shown; never when the controller
    // is gone by then.
    void runPassThen(std::function<void()> done);
    void loopStep(std::uint64_t generation);
    SyncHooks makeHooks(LibraryModels& models, CloudModel& cloud, std::stop_token stop);

    void startDownloader(const std::shared_ptr<AppSync>& sync);
    void downloadStep(const std::shared_ptr<Downloader>& downloader);
    void downloadEnd(const std::shared_ptr<Downloader>& downloader);
    void publishRecordingsArriving(const std::vector<std::string>& paths, std::int64_t generation);
    Date now() const;

    std::shared_ptr<AppClock> clock_;
    std::unique_ptr<QThreadPool> ownPool_;
    QThreadPool* pool_;

    SyncStatusInfo status_;
    std::shared_ptr<AppSync> sync_;
    std::optional<std::stop_source> stop_;
    std::uint64_t loopGeneration_ = 0;
    std::shared_ptr<AppClock::Timer> loopTimer_;
    std::shared_ptr<AppClock::Timer> debounce_;
    std::shared_ptr<Downloader> downloader_;
    QPointer<LibraryCloudFiles> cloudFiles_;
    QPointer<CloudUIState> cloudUI_;
    std::int64_t downloaderGeneration_ = 0;
};

}  // namespace cadrillo
