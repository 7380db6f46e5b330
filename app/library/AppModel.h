#pragma once

// The library controller: the one model through which the application opens its
// library folder, holds the library as last loaded, watches the folder for changes
// made elsewhere and runs every library operation the views ask for.
//
// It lives on the main thread. Loads and other long work run on a thread pool, on
// copies of the Library value, and come back by queued calls; a load whose open was
// overtaken by a newer one, or whose library was replaced meanwhile, is dropped. Every
// wait (the launch cap, the retries while files arrive, the watch) goes through the
// AppClock, so tests run them on fake time. Observed properties signal only when their
// value changes; the counters only grow.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/base/AppClock.h"
#include "app/base/ArtImage.h"
#include "app/base/OpenPanel.h"
#include "app/library/CloudUIState.h"
#include "app/library/LyricSheetRendering.h"
#include "app/library/PackageExportRequest.h"
#include "app/library/PackageRef.h"
#include "app/library/SidebarItem.h"
#include "core/library/DeletedItem.h"
#include "core/library/HistoryVersion.h"
#include "core/library/InboxItem.h"
#include "core/library/Library.h"
#include "core/library/LibraryImport.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/LoadProgress.h"
#include "core/library/SearchIndex.h"
#include "core/library/SongStems.h"
#include "core/model/CorkboardLayout.h"
#include "core/model/SectionLoad.h"
#include "core/model/SetList.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"
#include "core/model/UserError.h"
#include "core/sync/ArrivingFiles.h"
#include "core/theory/RGBColor.h"
#include "platform/device/DeviceName.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo {

class UserDefaults;

class AppModel : public QObject {
    Q_OBJECT

  public:
    // What the model works with. The application fills in the image loader, the lyric
    // sheet renderer and the open panel; standardServices gives the rest.
    struct Services {
        UserDefaults* defaults = nullptr;  // required
        std::shared_ptr<AppClock> clock;   // a QtAppClock when none
        std::shared_ptr<const ArtImageLoader> images;
        std::shared_ptr<const LyricSheetRendering> lyricSheets;
        std::shared_ptr<OpenPanel> openPanel;
        // The folder that holds the application's data ($XDG_DATA_HOME); account
        // libraries live below it. None: there are no account libraries.
        std::optional<std::filesystem::path> applicationData;
        // Where lyric sheets are written.
        std::filesystem::path temporaryFolder;
        // The environment the remembered library folder is resolved in.
        LibraryLocation::Environment environment;
        // Runs the model's background work; a pool of the model's own when none.
        QThreadPool* pool = nullptr;
    };
    static Services standardServices(UserDefaults& defaults);

    // A package import that did not bring in everything.
    class ImportFailure : public UserError {
      public:
        ImportFailure(std::string name, std::string detail);
        // The item's last path component.
        const std::string& name() const { return name_; }
        const std::string& detail() const { return detail_; }

      private:
        std::string name_;
        std::string detail_;
    };

    // A lyric sheet written: its PDF file, and how many of its songs still had texts
    // on their way from the cloud when the export stopped waiting.
    struct LyricSheet {
        std::filesystem::path url;
        std::int64_t stillArriving = 0;
    };

    // Where start-up opens the library, and whether it remembers that folder.
    struct StartingFolder {
        std::filesystem::path folder;
        bool remember = false;

        friend bool operator==(const StartingFolder&, const StartingFolder&) = default;
    };

    static constexpr std::string_view lastAccountIDKey = "cloud.lastAccountID";
    static constexpr std::string_view deviceNameKey = DeviceName::nameKey;

    static constexpr std::chrono::seconds launchCap{20};
    static constexpr std::chrono::seconds stillSyncingDelay{3};
    static constexpr std::int64_t maxStillSyncingRetries = 5;
    static constexpr std::chrono::seconds watchInterval{4};
    static constexpr std::chrono::milliseconds downloadPause{1500};
    static constexpr std::chrono::milliseconds startupWaitStep{100};
    static constexpr std::chrono::seconds songTextsWait{20};
    static constexpr std::chrono::milliseconds songTextsStep{300};
    static constexpr std::chrono::seconds readTimeout{2};
    static constexpr std::chrono::milliseconds progressInterval{50};
    static constexpr std::int64_t recentlyDeletedDays = 30;
    static constexpr int artThumbnailSide = 600;

    static constexpr std::string_view itemGoneMessage = "This item isn't in the library any more.";
    static constexpr std::string_view nothingToImportDetail =
        "It has no project, album or song in it.";
    static constexpr std::string_view newProjectTitle = "New Project";
    static constexpr std::string_view newAlbumTitle = "New Album";
    static constexpr std::string_view newSongTitle = "New Song";
    static constexpr std::string_view newSetListTitle = "New Set List";
    static constexpr std::string_view importFromWebTitle = "Import from the Web";
    static constexpr std::string_view importFromWebMessage =
        "Choose the .cwpr, .cwal, .cwso or .zip files you downloaded from Cadrillo on the web.";

    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ---- State ----

    const std::optional<Library>& library() const { return library_; }
    const std::optional<std::filesystem::path>& startingFolder() const { return startingFolder_; }
    std::int64_t openGeneration() const { return openGeneration_; }
    bool startingRemember() const { return startingRemember_; }
    bool isStarting() const { return isStarting_; }
    bool launchHold() const { return launchHold_; }
    void setLaunchHold(bool hold);
    bool startupCapped() const { return startupCapped_; }
    // The clock every wait of the model goes by; views of the model wait on it too.
    const std::shared_ptr<AppClock>& clock() const { return clock_; }
    const std::optional<LoadProgress>& loadProgress() const { return loadProgress_; }
    void setLoadProgress(std::optional<LoadProgress> progress);
    bool firstSyncFinished() const { return firstSyncFinished_; }
    CloudUIState& cloudUI() { return *cloudUI_; }
    const CloudUIState& cloudUI() const { return *cloudUI_; }
    const LibrarySnapshot& snapshot() const { return snapshot_; }
    void setSnapshot(LibrarySnapshot snapshot);
    const std::optional<SidebarItem>& selection() const { return selection_; }
    void setSelection(std::optional<SidebarItem> selection);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    const std::optional<PackageExportRequest>& exporting() const { return exporting_; }
    void setExporting(std::optional<PackageExportRequest> request);
    bool showingImportPicker() const { return showingImportPicker_; }
    void setShowingImportPicker(bool showing);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    std::int64_t searchFocusRequest() const { return searchFocusRequest_; }
    void requestSearchFocus();
    const std::optional<UUID>& justCreatedID() const { return justCreatedID_; }
    void setJustCreatedID(std::optional<UUID> id);
    std::int64_t flushRequest() const { return flushRequest_; }
    std::int64_t refreshToken() const { return refreshToken_; }
    std::int64_t chordShapesRevision() const { return chordShapesRevision_; }
    void chordShapesChanged();
    const std::optional<UUID>& tuningRequest() const { return tuningRequest_; }
    void setTuningRequest(std::optional<UUID> songID);
    bool isRefreshing() const { return isRefreshing_; }
    const std::unordered_map<std::string, std::shared_ptr<const ArtImage>>& artImages() const {
        return artImages_;
    }
    const std::unordered_map<std::string, RGBColor>& artAccents() const { return artAccents_; }
    const std::shared_ptr<const SearchIndex>& cachedSearchIndex() const {
        return cachedSearchIndex_;
    }
    void setCachedSearchIndex(std::shared_ptr<const SearchIndex> index);
    std::int64_t stillSyncingRetries() const { return stillSyncingRetries_; }
    const ArrivingFiles& syncArriving() const { return syncArriving_; }
    void setSyncArriving(ArrivingFiles files);
    const ArrivingFiles& recordingsArriving() const { return recordingsArriving_; }
    void setRecordingsArriving(ArrivingFiles files);
    bool cloudFirstSyncRunning() const { return cloudFirstSyncRunning_; }
    void setCloudFirstSyncRunning(bool running);
    const std::unordered_set<UUID>& offlineSongIDs() const { return offlineSongIDs_; }
    bool offlineSyncRunning() const { return offlineSyncRunning_; }
    std::int64_t historyChanged() const { return historyChanged_; }
    // Raised by an editor whose save kept a concurrent edit as a saved version.
    void noteConcurrentEditKept() { bumpHistoryChanged(); }
    // The settings the model was made with; views keep their own settings there too.
    UserDefaults& defaults() const { return defaults_; }
    const std::optional<std::int64_t>& knownFingerprint() const { return knownFingerprint_; }

    // The save closures of the open text editors, each under an id of its own.
    const std::map<UUID, std::function<void()>>& pendingSaves() const { return pendingSaves_; }
    void registerPendingSave(const UUID& id, std::function<void()> save);
    void removePendingSave(const UUID& id);

    // ---- Start-up and opening ----

    // Opens the starting folder, if any, and ends the start-up, also when the open fails.
    QFuture<void> beginStartup();
    // Loads the folder in the background and makes it the open library, unless a newer
    // open began meanwhile; failures are reported. With `remember`, the folder becomes
    // the remembered library folder.
    QFuture<void> open(const std::filesystem::path& folder, bool remember);
    void endStartup();
    // Loads the open library again in the background; dropped when another library was
    // opened meanwhile.
    QFuture<void> reload();
    // Loads the open library again, here and now.
    void reloadNow();
    // While the snapshot says files are still arriving, loads again 3 s later, at most
    // five times in a row.
    void retryWhileStillSyncing();
    void rememberFingerprint();
    void updateOfflineSongIDs();
    void startOfflineSync();
    // Thins the saved versions of every package folder, in the background.
    void pruneAllHistory();
    // Shows the error's message (with its detail) and writes it to the system log.
    void reportError(const std::exception& error);
    void reportError(const std::exception_ptr& error);
    // Puts the saved set list in place of the snapshot's one of the same name.
    void replaceSetList(const SetListNode& node);
    // The package's folder in the current snapshot.
    std::optional<std::filesystem::path> url(const PackageRef& ref) const;

    // A value that changes whenever a file of the folder tree is added, removed,
    // renamed, resized or modified; hidden files and folders are left out.
    static std::int64_t libraryFingerprint(const std::filesystem::path& folder);
    // Two line feeds and "(code N: nested messages)" for a system error; empty for any
    // other error.
    static std::string errorDetail(const std::exception& error);
    // The file's path, "|" and its modification time in seconds since 1970; none when
    // the time can't be read.
    static std::optional<std::string> artKey(const std::filesystem::path& file);
    // Asks the cloud drive to bring down the folder's files that are not local yet;
    // how many downloads were started.
    static std::int64_t startDownloadingCloudItems(const std::filesystem::path& folder);
    // One pass over the library's offline copies: the copies made plus those removed.
    static std::int64_t refreshOfflineCopies(const Library& library);
    // The file a player opens for a library audio file: the file itself, its offline
    // copy when the file is missing, or the current small copy of a large recording.
    static std::filesystem::path playableURL(const std::filesystem::path& url,
                                             const std::optional<Library>& library);
    // This computer's name for saved versions.
    std::string currentDeviceName() const;

    // ---- Starting folder and account libraries ----

    std::optional<std::filesystem::path> applicationSupportFolder(std::string_view accountID) const;
    std::optional<std::filesystem::path> accountLibraryURL() const;
    std::optional<StartingFolder> chooseStartingFolder(bool usingFolderLibrary) const;
    bool showingAccountSettings() const { return cloudUI_->showingAccountSettings(); }
    void setShowingAccountSettings(bool showing) { cloudUI_->setShowingAccountSettings(showing); }

    QFuture<void> openAccountLibrary(const std::string& accountID);
    QFuture<void> useFolderLibrary();
    void leaveAccountLibrary();

    // Files on their way from sync, inside the package, or this very file of it.
    bool isArriving(const PackageRef& ref) const;
    bool isArriving(std::string_view file, const PackageRef& ref) const;
    bool isStillLoading() const;
    QString stillLoadingText() const;

    // ---- The selection ----

    // The neutral tone's near-black ground.
    static const RGBColor& neutralGround();
    // The accent of the selected item's cover art; none without art.
    std::optional<RGBColor> sidebarArt();
    // The ground of the window's panes: near-black with art or in the neutral tone, else
    // the tinted ground.
    RGBColor pageBackground();
    // The hits for the search text, found off the main thread on an index built once
    // per snapshot; none when a newer search began or the library changed meanwhile.
    QFuture<std::optional<std::vector<SearchIndex::Hit>>> searchResults();
    // Removes a custom section of the song for good and reads the library again.
    void removeCustomSection(const UUID& songID, std::string_view sectionID);

    // ---- Section files and corkboard ----

    SectionLoad loadSectionFile(std::string_view fileName, PackageRef ref);
    void setCorkboardOn(bool on, UUID songID);
    void setCardFrame(std::string_view key, UUID songID, double x, double y, double width,
                      double height);
    void tidyCorkboard(UUID songID);
    void arrangeCorkboard(UUID songID, CorkboardLayout::SortOrder order);

    // ---- Imports ----

    // Imports the items in the background, one after the other, shows one line for
    // each that was not imported whole and refreshes. Nothing without a library.
    QFuture<void> importFiles(std::vector<std::filesystem::path> urls);
    // Imports one item; throws ImportFailure when it was not imported whole.
    static void importOne(const std::filesystem::path& url, Library& library);
    // Why an import result is not a whole success; none when it is.
    static std::optional<std::string> importFailureDetail(
        const LibraryImport::ImportResult& result);
    // Asks for downloaded packages in the open panel and imports them.
    void importFromWeb();

    // ---- Library items ----

    std::optional<std::filesystem::path> albumFolderURL(const UUID& albumID) const;
    void newProject();
    void newAlbum(UUID projectID);
    void newSong(UUID projectID, std::optional<UUID> albumID);
    void newSongForSelection();
    void rename(PackageRef ref, std::string_view title);
    void setArt(PackageRef ref, const std::filesystem::path& image);
    void removeArt(PackageRef ref);
    void setTrackOrder(UUID albumID, const std::vector<UUID>& order);
    void moveSongs(const std::vector<UUID>& songIDs, UUID projectID, std::optional<UUID> albumID,
                   std::optional<std::int64_t> position);
    void moveToRecentlyDeleted(PackageRef ref);
    bool selectionIsWithin(const std::optional<SidebarItem>& selection,
                           const PackageRef& ref) const;
    void restoreDeleted(DeletedItem item);
    // What Recently Deleted holds, newest first; throws when its folder can't be listed.
    std::vector<DeletedItem> recentlyDeleted() const;
    void purgeDeleted(const DeletedItem& item);
    void emptyRecentlyDeleted();
    // Writes the pending saves, then asks where the package's folder goes (through
    // `exporting`); nothing when the package is not in the library.
    void exportPackage(PackageRef ref);
    // Copies the request's folder into the destination folder under its own name, links
    // as links; an entry of that name already there is an error and stays untouched.
    static std::filesystem::path writePackageExport(const PackageExportRequest& request,
                                                    const std::filesystem::path& destinationFolder);
    std::shared_ptr<const ArtImage> artImage(const std::optional<std::filesystem::path>& file);
    RGBColor accentColor(const std::optional<std::filesystem::path>& file);

    // ---- Takes and Inbox ----

    void updateTake(UUID takeID, UUID songID, const std::function<void(Take&)>& change);
    std::vector<Take> importTakes(const std::vector<std::filesystem::path>& files, UUID songID);
    std::vector<Take> saveStems(Take source, UUID songID,
                                const std::vector<SongStems::StemFile>& stems);
    void deleteTake(Take take, UUID songID);
    void fileInboxItem(InboxItem item, UUID songID);
    void deleteInboxItem(InboxItem item);

    // ---- Texts and saved versions ----

    std::optional<std::string> readText(std::string_view fileName, PackageRef ref);
    // An editor's save of a text it read as `base`: another device's edit made meanwhile is
    // kept as a version. On success `base` becomes `text`; a failure is reported, `base`
    // stays what the stored file holds, and false is returned so the save is tried again.
    // With no library or item open there is nothing to write, and that is no failure.
    bool saveEditedText(const std::string& fileName, const PackageRef& ref, const std::string& text,
                        std::optional<std::string>& base);
    void keepCloudConflicts(std::string_view fileName, const PackageRef& ref,
                            const std::filesystem::path& folder);
    std::vector<HistoryVersion> historyVersions(std::string_view fileName, PackageRef ref);
    std::optional<std::string> readVersion(HistoryVersion version);
    void restoreVersion(HistoryVersion version, std::string fileName, PackageRef ref);
    void flushPendingSaves();

    // ---- Refresh and watch ----

    // Brings down files not yet local, then loads again. A refresh asked for while one
    // runs returns at once.
    QFuture<void> refresh();
    // Every 4 s compares the folder's fingerprint with that of the last load and, when
    // it differs, tells the sync driver and refreshes. Ends after the tick that sees
    // the stop requested.
    QFuture<void> watchForOutsideChanges(std::stop_token stop);

    // ---- Set lists ----

    void newSetList();
    void saveSetList(const SetList& list, const std::string& name);
    void deleteSetList(const std::string& name, const std::string& title);
    std::vector<const SongNode*> songs(const SetList& list) const;
    const SongNode* song(const SetListSong& entry) const;

    // ---- Lyric sheet ----

    QFuture<LyricSheet> makeLyricSheet(std::vector<UUID> songIDs, std::string title,
                                       bool withChords);
    // How many of the song folders still have texts that are not local when the wait
    // ends: at once when none has, else after at most 20 s, checking every 0.3 s.
    QFuture<std::int64_t> waitForSongTexts(std::vector<std::filesystem::path> folders);
    // The folder's lyrics, chords and chord shapes are all on this computer.
    static bool songTextsAreLocal(const std::filesystem::path& folder);

  signals:
    void libraryChanged();
    void isStartingChanged();
    void launchHoldChanged();
    // The start-up cap ran out: the launch panel gives way even while loading goes on.
    void startupCappedChanged();
    void loadProgressChanged();
    void firstSyncFinishedChanged();
    void snapshotChanged();
    void selectionChanged();
    void errorMessageChanged();
    void exportingChanged();
    void showingImportPickerChanged();
    void searchTextChanged();
    void searchFocusRequestChanged();
    void justCreatedIDChanged();
    void flushRequestChanged();
    void refreshTokenChanged();
    void chordShapesRevisionChanged();
    void tuningRequestChanged();
    void isRefreshingChanged();
    void syncArrivingChanged();
    void recordingsArrivingChanged();
    void cloudFirstSyncRunningChanged();
    void offlineSongIDsChanged();
    void historyChangedChanged();

  private:
    struct Loaded;
    struct Watch;
    using Done = std::function<void()>;

    void setLibrary(Library library);
    void setStarting(bool starting);
    void setRefreshing(bool refreshing);
    void setOfflineSongIDs(std::unordered_set<UUID> ids);
    void bumpRefreshToken();
    void bumpHistoryChanged();
    void startLaunchCap();

    void openThen(const std::filesystem::path& folder, bool remember, Done done);
    void reloadThen(Done done);
    void applyLoad(Loaded loaded);
    void waitForStartupThen(Done done);
    void refreshThen(Done done);
    void watchWait(const std::shared_ptr<Watch>& watch);
    void watchTick(const std::shared_ptr<Watch>& watch);
    void waitForSongTextsThen(std::vector<std::filesystem::path> folders,
                              std::function<void(std::int64_t)> done);
    void waitForSongTextsStep(std::vector<std::filesystem::path> folders,
                              AppClock::Duration deadline, std::function<void(std::int64_t)> done);
    void finishLyricSheet(std::vector<UUID> songIDs, std::string title, bool withChords,
                          std::int64_t stillArriving,
                          std::shared_ptr<QPromise<LyricSheet>> promise);

    // The library operation pattern's ending: report a failure, then load again.
    void reportAndReload(const std::exception& error);
    // Looks up the node the three create operations made and selects it.
    void selectCreated(const std::filesystem::path& created, PackageRef::Kind kind,
                       const std::optional<UUID>& projectID);
    ArrivingFiles arrivingUnion() const;
    std::set<std::string> knownTextFiles(const PackageRef& ref) const;

    Services services_;
    UserDefaults& defaults_;
    std::shared_ptr<AppClock> clock_;
    std::unique_ptr<QThreadPool> ownPool_;
    QThreadPool* pool_;

    std::optional<Library> library_;
    std::optional<std::filesystem::path> startingFolder_;
    std::int64_t openGeneration_ = 0;
    bool startingRemember_ = true;
    bool isStarting_ = false;
    bool launchHold_ = false;
    bool startupCapped_ = false;
    std::optional<LoadProgress> loadProgress_;
    bool firstSyncFinished_ = false;
    std::unique_ptr<CloudUIState> cloudUI_;
    LibrarySnapshot snapshot_;
    std::optional<SidebarItem> selection_;
    std::optional<QString> errorMessage_;
    std::optional<PackageExportRequest> exporting_;
    bool showingImportPicker_ = false;
    QString searchText_;
    std::int64_t searchFocusRequest_ = 0;
    std::optional<UUID> justCreatedID_;
    std::int64_t flushRequest_ = 0;
    std::int64_t refreshToken_ = 0;
    std::int64_t chordShapesRevision_ = 0;
    std::optional<UUID> tuningRequest_;
    bool isRefreshing_ = false;
    std::unordered_map<std::string, std::shared_ptr<const ArtImage>> artImages_;
    std::unordered_map<std::string, RGBColor> artAccents_;
    std::shared_ptr<const SearchIndex> cachedSearchIndex_;
    std::int64_t stillSyncingRetries_ = 0;
    ArrivingFiles syncArriving_;
    ArrivingFiles recordingsArriving_;
    bool cloudFirstSyncRunning_ = false;
    std::unordered_set<UUID> offlineSongIDs_;
    bool offlineSyncRunning_ = false;
    std::int64_t historyChanged_ = 0;
    std::optional<std::int64_t> knownFingerprint_;
    std::map<UUID, std::function<void()>> pendingSaves_;
    std::int64_t searchGeneration_ = 0;

    std::shared_ptr<AppClock::Timer> launchCapTimer_;
};

}  // namespace cadrillo
