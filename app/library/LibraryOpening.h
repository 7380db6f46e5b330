#pragma once

// Opening a library folder: the start-up (which folder, the launch panel and its cap),
// opens and their progress, and the account libraries of the cloud screens. An open
// loads in the background and is dropped when a newer open began meanwhile; every
// wait goes through the model's clock. Every open first takes the library's lock
// (LibraryLock), which goes with the library it opened: a library another Cadrillo holds
// is not opened, and one the window cannot keep to itself is said to be so.

#include <QFuture>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/AppClock.h"
#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "core/library/Library.h"
#include "core/library/LibraryLock.h"
#include "core/library/LoadProgress.h"

namespace cadrillo {

class CloudUIState;
class LibraryCloudFiles;

class LibraryOpening : public QObject {
    Q_OBJECT

  public:
    // Where start-up opens the library, and whether it remembers that folder.
    struct StartingFolder {
        std::filesystem::path folder;
        bool remember = false;

        friend bool operator==(const StartingFolder&, const StartingFolder&) = default;
    };

    static constexpr std::string_view lastAccountIDKey = "cloud.lastAccountID";
    static constexpr std::chrono::seconds launchCap{20};
    static constexpr std::chrono::milliseconds startupWaitStep{100};
    static constexpr std::chrono::milliseconds progressInterval{50};
    static constexpr std::int64_t recentlyDeletedDays = 30;

    // Decides the starting folder and whether the launch panel waits for the cloud
    // screens; the cap on that wait starts now.
    LibraryOpening(AppModel& model, CloudUIState& cloudUI, LibraryCloudFiles& cloudFiles,
                   QObject* parent = nullptr);

    AppModel& model() const { return model_; }
    const std::optional<std::filesystem::path>& startingFolder() const { return startingFolder_; }
    bool startingRemember() const { return startingRemember_; }
    bool isStarting() const { return isStarting_; }
    bool launchHold() const { return launchHold_; }
    void setLaunchHold(bool hold);
    bool startupCapped() const { return startupCapped_; }
    const std::optional<LoadProgress>& loadProgress() const { return loadProgress_; }
    void setLoadProgress(std::optional<LoadProgress> progress);

    // ---- One window for a library ----

    // Takes the lock of the starting folder, kept for the start-up's open; none without a
    // starting folder. Never waits: a start that finds it held elsewhere asks again.
    std::optional<LibraryLock::Attempt> holdStartingLibrary();
    // Why this process answers no second start (it has no hand-over socket), in plain
    // words; said when the library it opens has no lock either.
    void setHandOverProblem(std::string problem) { handOverProblem_ = std::move(problem); }
    // Opens `folder` although another user's Cadrillo holds its lock, as the user chose.
    void openAnyway(const std::filesystem::path& folder) { openAnyway_ = folder; }
    // An open that found its library held by another user's Cadrillo and was not chosen to
    // open anyway: the library is not opened, and the window asks, as a start's wait
    // does, whether to open it anyway; it opens by itself once their Cadrillo lets it go
    // (tryHeldAgain). Any other open ends the question.
    struct HeldByOtherUser {
        std::filesystem::path folder;
        bool remember = false;
        LibraryLock::Holder holder;

        friend bool operator==(const HeldByOtherUser&, const HeldByOtherUser&) = default;
    };
    const std::optional<HeldByOtherUser>& heldByOtherUser() const { return heldByOtherUser_; }
    // The user's answers: open it beside their Cadrillo, or leave it.
    QFuture<void> openHeldAnyway();
    void leaveHeld();
    // Opens the held library if it is free now; asks on otherwise.
    QFuture<void> tryHeldAgain();
    // The notice that the open library is not kept to this window: its lock could not be
    // had, and a hand-over, when there is one, meets only starts of this session. None
    // otherwise.
    const std::optional<QString>& guardNotice() const { return guardNotice_; }
    void setGuardNotice(std::optional<QString> notice);
    // With no hand-over problem: the hand-over guards this session.
    static QString guardNoticeText(const std::filesystem::path& folder,
                                   const std::string& lockProblem,
                                   const std::string& handOverProblem, bool handOver = false);
    // The error of an open whose library another Cadrillo holds.
    static std::string heldElsewhereMessage(const std::filesystem::path& folder);
    // The error of an open whose library another user's Cadrillo holds, and why a lock
    // opened anyway is not this window's.
    static std::string heldByOtherUserMessage(const std::filesystem::path& folder,
                                              const std::string& user);

    // Starts reading the starting folder's outline on the pool, so the start-up's open
    // finds it read or under way while the window is still being built.
    void readStartingOutline();
    // Opens the starting folder, if any, and ends the start-up, also when the open fails.
    QFuture<void> beginStartup();
    // Loads the folder in the background and makes it the open library, unless a newer
    // open began meanwhile; failures are reported. With `remember`, the folder becomes
    // the remembered library folder.
    QFuture<void> open(const std::filesystem::path& folder, bool remember);
    void endStartup();
    // What a quick first pass waits for before it is drawn, and with it the whole load:
    // the application's waits for its window to be on screen. None: drawn at once.
    using OutlineGate = std::function<void(std::function<void()> draw)>;
    void setOutlineGate(OutlineGate gate) { outlineGate_ = std::move(gate); }
    // Thins the saved versions of every package folder, in the background.
    void pruneAllHistory();

    // ---- Account libraries ----

    CloudUIState& cloudUI() const { return cloudUI_; }
    std::optional<std::filesystem::path> applicationSupportFolder(std::string_view accountID) const;
    std::optional<std::filesystem::path> accountLibraryURL() const;
    std::optional<StartingFolder> chooseStartingFolder(bool usingFolderLibrary) const;
    bool showingAccountSettings() const;
    void setShowingAccountSettings(bool showing);
    QFuture<void> openAccountLibrary(const std::string& accountID);
    QFuture<void> useFolderLibrary();
    void leaveAccountLibrary();
    // Whether a folder library holds any song, looked at without following a link out
    // of it.
    static bool holdsSongs(const std::filesystem::path& folder);

  signals:
    void isStartingChanged();
    void launchHoldChanged();
    // The start-up cap ran out: the launch panel gives way even while loading goes on.
    void startupCappedChanged();
    void loadProgressChanged();
    void guardNoticeChanged();
    void heldByOtherUserChanged();

  private:
    using Done = std::function<void()>;

    // One open under way: the library read, the open's count and what follows its end.
    struct Opening {
        Library library;
        std::int64_t generation = 0;
        std::filesystem::path folder;
        bool remember = false;
        Done done;
        // The library's lock, handed to the model with the library; none when it could
        // not be had (`lockProblem` says why).
        std::shared_ptr<const LibraryLock> lock;
        std::string lockProblem;
    };

    using OutlineOutcome = Outcome<std::shared_ptr<const LibrarySnapshot>>;
    using OutlineDone = std::function<void(OutlineOutcome)>;

    // An outline read ahead of its open: the open takes it, arrived or on its way.
    struct ReadAhead {
        std::filesystem::path folder;
        std::optional<OutlineOutcome> outline;
        OutlineDone then;
    };

    void setStarting(bool starting);
    void setHeldByOtherUser(std::optional<HeldByOtherUser> held);
    // Opens the held library again, if any.
    QFuture<void> openHeld(std::optional<HeldByOtherUser> held);
    void readOutline(const Library& library, OutlineDone done);
    void startLaunchCap();
    void openThen(const std::filesystem::path& folder, bool remember, Done done);
    // The whole load of the open on the pool, then applied (applyWhole) unless overtaken.
    void loadWhole(Opening opening);
    void applyWhole(const Opening& opening, Outcome<AppModel::Loaded> outcome);
    void waitForStartupThen(Done done);

    AppModel& model_;
    CloudUIState& cloudUI_;
    LibraryCloudFiles& cloudFiles_;
    std::optional<std::filesystem::path> startingFolder_;
    bool startingRemember_ = true;
    bool isStarting_ = false;
    bool launchHold_ = false;
    bool startupCapped_ = false;
    std::optional<LoadProgress> loadProgress_;
    std::shared_ptr<AppClock::Timer> launchCapTimer_;
    std::shared_ptr<ReadAhead> readAhead_;
    std::shared_ptr<const LibraryLock> startingLock_;
    std::string handOverProblem_;
    std::optional<std::filesystem::path> openAnyway_;
    std::optional<HeldByOtherUser> heldByOtherUser_;
    std::optional<QString> guardNotice_;
    OutlineGate outlineGate_;
};

}  // namespace cadrillo
