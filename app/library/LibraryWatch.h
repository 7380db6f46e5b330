#pragma once

// Bringing changes made elsewhere into the snapshot: the refresh, and the watch that
// compares the folder's fingerprint with that of the application's own last load.

#include <QFuture>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stop_token>
#include <vector>

namespace cadrillo {

class AppModel;
class CloudUIState;
class FolderFingerprint;
class LibraryCloudFiles;
class LibraryTexts;

class LibraryWatch : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::seconds watchInterval{4};
    static constexpr std::chrono::milliseconds downloadPause{1500};

    LibraryWatch(AppModel& model, CloudUIState& cloudUI, LibraryCloudFiles& cloudFiles,
                 LibraryTexts& texts, QObject* parent = nullptr);
    ~LibraryWatch() override;

    // Brings down files not yet local, then loads again. A refresh asked for while one
    // runs returns at once.
    QFuture<void> refresh();
    void refreshThen(std::function<void()> done);
    bool isRefreshing() const { return isRefreshing_; }
    // Every 4 s compares the folder's fingerprint with that of the last load and, when
    // it differs, tells the sync driver and refreshes. Ends after the tick that sees
    // the stop requested.
    QFuture<void> watchForOutsideChanges(std::stop_token stop);
    // The fingerprint the watch takes, which learns from the system which folders
    // changed; none before the first tick.
    const FolderFingerprint* fingerprint() const { return fingerprint_.get(); }
    // Folders the watch may watch at most; beyond, every tick walks the whole library.
    void setWatchLimit(std::size_t limit) {
        watchLimit_ = limit;
        fingerprint_.reset();
    }
    // Asks the cloud drive to bring down the folder's files that are not local yet;
    // how many downloads were started.
    static std::int64_t startDownloadingCloudItems(const std::filesystem::path& folder);

  signals:
    void isRefreshingChanged();

  private:
    struct Watch;

    void setRefreshing(bool refreshing);
    void watchWait(const std::shared_ptr<Watch>& watch);
    void watchTick(const std::shared_ptr<Watch>& watch);

    AppModel& model_;
    CloudUIState& cloudUI_;
    LibraryCloudFiles& cloudFiles_;
    LibraryTexts& texts_;
    bool isRefreshing_ = false;
    std::shared_ptr<FolderFingerprint> fingerprint_;
    std::size_t watchLimit_ = std::numeric_limits<std::size_t>::max();
    // The running watches; their timers and callbacks hold them only weakly, so a watch
    // never outlives this object.
    std::vector<std::shared_ptr<Watch>> watches_;
};

}  // namespace cadrillo
