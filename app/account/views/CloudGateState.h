#pragma once

// What the cloud gate decides, as pure functions of what it reads from the account
// model, the library controller and the sync controller. The gate only wires them.

#include <filesystem>
#include <optional>
#include <string>

#include "core/cloud/CloudMe.h"
#include "core/cloud/CloudPhase.h"
#include "core/cloud/SyncStatusInfo.h"

namespace cadrillo {

struct CloudGateState {
    // The account model.
    CloudPhase phase = CloudPhase::checking;
    std::optional<CloudMe> me;
    bool moveInDone = false;
    // The library controller.
    bool launchHold = false;
    bool isStarting = false;
    bool firstSyncFinished = false;
    bool libraryOpen = false;
    bool accountLibraryReady = false;
    bool usingFolderLibrary = false;
    // The sync controller.
    SyncPhase syncPhase = SyncPhase::off;

    // What the window shows.
    enum class Screen { library, wordmark, signIn, age, moveIn, deleting, nothing };

    // The account's phase, except that offline is worked out again from the cached
    // record; never offline.
    CloudPhase shownPhase() const;
    // The account whose library must be open: ready (or offline) and no folder library.
    std::optional<std::string> accountToOpen() const;
    // The account to sync: as above, once its library is ready and its move-in done.
    std::optional<std::string> syncAccountID() const;
    // The hold ends when the user must act, or for a ready account once the library is
    // open and sync does not apply, has finished its first pass or stopped with an error.
    bool shouldReleaseLaunchHold() const;
    Screen screen() const;

    friend bool operator==(const CloudGateState&, const CloudGateState&) = default;
};

// The folder library a move-in brings in: the open library unless it is an account
// library, else the remembered folder.
std::optional<std::filesystem::path> moveInSource(
    const std::optional<std::filesystem::path>& openLibrary,
    const std::optional<std::filesystem::path>& bookmarkedFolder);

}  // namespace cadrillo
