/*
 * Derives the screen, the account to open, the account to sync and the end of the launch hold from
 * one plain set of values. The other decisions go through shownPhase(), which replaces offline
 * with a phase read from the cached record. Nothing here changes state, so the same values give
 * the same answers.
 */
#include "app/account/views/CloudGateState.h"

#include "core/cloud/CloudLocations.h"

namespace cadrillo {

// The order of the checks is the rule: an age block beats a pending deletion, which beats the age
// confirmation. A cached record with the age confirmed and the move-in still open gives moveIn.
CloudPhase CloudGateState::shownPhase() const {
    if (phase != CloudPhase::offline) return phase;
    if (!me) return CloudPhase::signedOut;
    if (me->ageBlocked.value_or(false)) return CloudPhase::signedOut;
    if (me->deletingOn) return CloudPhase::deleting;
    if (me->ageOk) return moveInDone ? CloudPhase::ready : CloudPhase::moveIn;
    return CloudPhase::age;
}

namespace {

// shownPhase() itself does not return offline, so for its results this amounts to ready.
bool readyOrOffline(CloudPhase phase) {
    return phase == CloudPhase::ready || phase == CloudPhase::offline;
}

}  // namespace

std::optional<std::string> CloudGateState::accountToOpen() const {
    if (usingFolderLibrary || !readyOrOffline(shownPhase()) || !me) return std::nullopt;
    return me->user.id;
}

std::optional<std::string> CloudGateState::syncAccountID() const {
    if (usingFolderLibrary || !accountLibraryReady) return std::nullopt;
    if (!moveInDone || !readyOrOffline(shownPhase()) || !me) return std::nullopt;
    return me->user.id;
}

// While the hold lasts, screen() shows the library, so phases in which the user must act release
// it at once. Checking keeps it.
bool CloudGateState::shouldReleaseLaunchHold() const {
    if (!launchHold) return false;
    const CloudPhase shown = shownPhase();
    switch (shown) {
        case CloudPhase::signedOut:
        case CloudPhase::age:
        case CloudPhase::moveIn:
        case CloudPhase::deleting:
            return true;
        default:
            break;
    }
    if (!readyOrOffline(shown)) return false;
    if (!accountLibraryReady) return false;
    if (isStarting) return false;
    // No account to sync means there is no first pass to wait for.
    if (!syncAccountID()) return true;
    if (firstSyncFinished) return true;
    return syncPhase == SyncPhase::error;
}

// The hold and a folder library are looked at first and win over any phase.
CloudGateState::Screen CloudGateState::screen() const {
    if (launchHold || usingFolderLibrary) return Screen::library;
    switch (shownPhase()) {
        case CloudPhase::checking:
            return libraryOpen || isStarting ? Screen::library : Screen::wordmark;
        case CloudPhase::signedOut:
            return Screen::signIn;
        case CloudPhase::age:
            return Screen::age;
        case CloudPhase::moveIn:
            return Screen::moveIn;
        case CloudPhase::ready:
        case CloudPhase::offline:
            return accountLibraryReady ? Screen::library : Screen::wordmark;
        case CloudPhase::deleting:
            return me ? Screen::deleting : Screen::nothing;
    }
    return Screen::nothing;
}

// The result is empty when the open library is an account library, or none is open, and no folder
// is remembered.
std::optional<std::filesystem::path> moveInSource(
    const std::optional<std::filesystem::path>& openLibrary,
    const std::optional<std::filesystem::path>& bookmarkedFolder) {
    if (openLibrary && !CloudLocations::isAccountLibrary(*openLibrary)) return openLibrary;
    return bookmarkedFolder;
}

}  // namespace cadrillo
