/*
 * Checks the decisions behind the account gate as plain values, with no widget, server or event
 * loop. A test fills in a CloudGateState by hand and reads its answers: the account phase and the
 * cached record give the shown phase, the shown phase helps pick the screen, and the same fields
 * decide when the launch hold ends and which account may open a library or sync. The last test
 * covers moveInSource, a free function that picks the folder songs are brought in from. The table
 * tests use EXPECT with a label, so one failing row is named and the rows after it still run.
 */
#include <gtest/gtest.h>

#include "app/account/views/CloudGateState.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

using Screen = CloudGateState::Screen;

// With no argument this record passes the age step and has no block or pending deletion, so it
// counts as ready once the move-in is done. Tests spoil one field to stop it at an earlier step.
// The id "acct-1" is the value later expected from accountToOpen and syncAccountID.
CloudMe account(bool ageOk = true) {
    CloudMe me;
    me.user = {"acct-1", "Alex", "alex@example.com", std::nullopt};
    me.ageOk = ageOk;
    return me;
}

// Offline is the one phase that gets translated, and the answer is the first step the cached
// record fails to pass. With ageOk false and the move-in done it becomes age; with ageOk true and
// the move-in not done it becomes moveIn; with both settled it becomes ready. A missing or blocked
// record becomes signedOut.
TEST(CloudGateState, TheShownPhaseIsNeverOffline) {
    CloudMe blocked = account();
    blocked.ageBlocked = true;
    CloudMe deleting = account();
    deleting.deletingOn = "2027-03-05";
    CloudMe young = account(false);
    struct Case {
        const char* what;
        CloudPhase phase;
        std::optional<CloudMe> me;
        bool moveInDone;
        CloudPhase shown;
    };
    // The row "checking, cached" carries a record that would give ready while offline, yet it must
    // stay checking. That pins the rule that the cache is consulted for the offline phase only.
    const Case cases[] = {
        // The account model's own phase stands, whatever is cached.
        {"checking", CloudPhase::checking, std::nullopt, false, CloudPhase::checking},
        {"checking, cached", CloudPhase::checking, account(), true, CloudPhase::checking},
        {"signed out", CloudPhase::signedOut, std::nullopt, false, CloudPhase::signedOut},
        {"age", CloudPhase::age, young, false, CloudPhase::age},
        {"move-in", CloudPhase::moveIn, account(), false, CloudPhase::moveIn},
        {"ready", CloudPhase::ready, account(), true, CloudPhase::ready},
        {"deleting", CloudPhase::deleting, deleting, false, CloudPhase::deleting},
        // Offline is worked out from the cached record.
        {"offline, nothing cached", CloudPhase::offline, std::nullopt, true, CloudPhase::signedOut},
        {"offline, blocked", CloudPhase::offline, blocked, true, CloudPhase::signedOut},
        {"offline, deletion pending", CloudPhase::offline, deleting, true, CloudPhase::deleting},
        {"offline, age unknown", CloudPhase::offline, young, true, CloudPhase::age},
        {"offline, move-in to do", CloudPhase::offline, account(), false, CloudPhase::moveIn},
        {"offline, ready", CloudPhase::offline, account(), true, CloudPhase::ready},
    };
    for (const auto& c : cases) {
        // A fresh state for each row keeps fields set by one row out of the next; what a row
        // doesn't list stays at its default.
        CloudGateState s;
        s.phase = c.phase;
        s.me = c.me;
        s.moveInDone = c.moveInDone;
        EXPECT_EQ(s.shownPhase(), c.shown) << c.what;
    }
}

TEST(CloudGateState, TheScreenFollowsTheShownPhase) {
    CloudMe deleting = account();
    // This text is not a date, so the deletion screen expected below can't depend on parsing one.
    deleting.deletingOn = "soon";
    struct Case {
        const char* what;
        CloudGateState state;
        Screen screen;
    };
    // Starts from a cached account with the move-in done and leaves the phase to the row. The
    // change must take the state by reference, or its edits would be lost before the state is
    // returned.
    auto with = [](auto change) {
        CloudGateState s;
        s.me = account();
        s.moveInDone = true;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"the hold shows the library while signed out",
         with([](auto& s) { s.launchHold = true, s.phase = CloudPhase::signedOut; }),
         Screen::library},
        {"a folder library in use, every phase",
         with([](auto& s) { s.usingFolderLibrary = true, s.phase = CloudPhase::age; }),
         Screen::library},
        {"checking, nothing open", with([](auto& s) { s.phase = CloudPhase::checking; }),
         Screen::wordmark},
        {"checking, a library open",
         with([](auto& s) { s.phase = CloudPhase::checking, s.libraryOpen = true; }),
         Screen::library},
        {"checking while starting",
         with([](auto& s) { s.phase = CloudPhase::checking, s.isStarting = true; }),
         Screen::library},
        {"signed out", with([](auto& s) { s.phase = CloudPhase::signedOut; }), Screen::signIn},
        {"age", with([](auto& s) { s.phase = CloudPhase::age; }), Screen::age},
        {"move-in", with([](auto& s) { s.phase = CloudPhase::moveIn; }), Screen::moveIn},
        {"ready, library not yet open", with([](auto& s) { s.phase = CloudPhase::ready; }),
         Screen::wordmark},
        {"ready", with([](auto& s) { s.phase = CloudPhase::ready, s.accountLibraryReady = true; }),
         Screen::library},
        {"offline and ready",
         with([](auto& s) { s.phase = CloudPhase::offline, s.accountLibraryReady = true; }),
         Screen::library},
        {"offline with a deletion pending", with([&](auto& s) {
             // The library is marked ready here and would be shown for a plain record, as in the
             // row above. The pending deletion turns offline into deleting, and that wins over the
             // open library.
             s.phase = CloudPhase::offline, s.me = deleting, s.accountLibraryReady = true;
         }),
         Screen::deleting},
        {"deleting without a record",
         with([](auto& s) { s.phase = CloudPhase::deleting, s.me.reset(); }), Screen::nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.state.screen(), c.screen) << c.what;
}

// The number in a label is the rule the row exercises. Row 1 also sets firstSyncFinished, which
// releases the hold under rule 7, so its false result shows that the missing hold is decided
// first.
TEST(CloudGateState, TheLaunchHoldEndsByItsEightRules) {
    // The unchanged state is a ready account whose first pass is still running, which keeps the
    // hold (the first row of rule 8). A row expecting true therefore owes its release to the
    // fields it changes.
    auto ready = [](auto change) {
        CloudGateState s;
        s.phase = CloudPhase::ready;
        s.me = account();
        s.moveInDone = true;
        s.launchHold = true;
        s.accountLibraryReady = true;
        s.syncPhase = SyncPhase::syncing;
        change(s);
        return s;
    };
    struct Case {
        const char* what;
        CloudGateState state;
        bool release;
    };
    // Offline appears under two outcomes. Without a record it is shown as signed out and releases
    // at once by rule 2; with one it is shown as ready and is released in the last row because the
    // first pass has finished.
    const Case cases[] = {
        {"1. no hold", ready([](auto& s) { s.launchHold = false, s.firstSyncFinished = true; }),
         false},
        {"2. signed out", ready([](auto& s) { s.phase = CloudPhase::signedOut; }), true},
        {"2. age", ready([](auto& s) { s.phase = CloudPhase::age; }), true},
        {"2. move-in", ready([](auto& s) { s.phase = CloudPhase::moveIn; }), true},
        {"2. deleting", ready([](auto& s) { s.phase = CloudPhase::deleting; }), true},
        {"2. offline without a record",
         ready([](auto& s) { s.phase = CloudPhase::offline, s.me.reset(); }), true},
        {"3. checking", ready([](auto& s) { s.phase = CloudPhase::checking; }), false},
        {"4. library not ready", ready([](auto& s) { s.accountLibraryReady = false; }), false},
        {"5. still starting", ready([](auto& s) { s.isStarting = true; }), false},
        {"6. sync does not apply (folder library)",
         ready([](auto& s) { s.usingFolderLibrary = true; }), true},
        {"6. sync does not apply (move-in not marked done)",
         ready([](auto& s) { s.phase = CloudPhase::ready, s.moveInDone = false; }), true},
        {"7. first pass finished", ready([](auto& s) { s.firstSyncFinished = true; }), true},
        {"8. first pass running", ready([](auto&) {}), false},
        {"8. sync stopped with an error", ready([](auto& s) { s.syncPhase = SyncPhase::error; }),
         true},
        {"offline and ready, first pass finished",
         ready([](auto& s) { s.phase = CloudPhase::offline, s.firstSyncFinished = true; }), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.state.shouldReleaseLaunchHold(), c.release) << c.what;
}

// Opening the account's library and syncing it are separate permissions. The library comes first,
// and syncing also waits until that library is ready, so nothing syncs before there is a place to
// put it.
TEST(CloudGateState, SyncAndTheLibraryNeedAReadyAccountOfItsOwn) {
    CloudGateState s;
    s.phase = CloudPhase::ready;
    s.me = account();
    s.moveInDone = true;
    s.accountLibraryReady = true;
    EXPECT_EQ(s.accountToOpen(), "acct-1");
    EXPECT_EQ(s.syncAccountID(), "acct-1");

    // A folder library in use withholds both answers, although the account itself is still ready.
    CloudGateState folder = s;
    folder.usingFolderLibrary = true;
    EXPECT_FALSE(folder.accountToOpen());
    EXPECT_FALSE(folder.syncAccountID());

    CloudGateState moveIn = s;
    moveIn.phase = CloudPhase::moveIn;
    moveIn.moveInDone = false;
    EXPECT_EQ(moveIn.shownPhase(), CloudPhase::moveIn);
    EXPECT_FALSE(moveIn.accountToOpen());
    EXPECT_FALSE(moveIn.syncAccountID());

    // Between choosing the account and having its library open, the id to open is already known
    // but there is no account to sync yet.
    CloudGateState opening = s;
    opening.accountLibraryReady = false;
    EXPECT_EQ(opening.accountToOpen(), "acct-1");
    EXPECT_FALSE(opening.syncAccountID());

    // Being offline doesn't stop sync from being set up, because the cached record still resolves
    // to ready. Dropping that record makes the shown phase signed out, and both answers go empty.
    CloudGateState offline = s;
    offline.phase = CloudPhase::offline;
    EXPECT_EQ(offline.syncAccountID(), "acct-1");
    offline.me.reset();
    EXPECT_FALSE(offline.accountToOpen());
    EXPECT_FALSE(offline.syncAccountID());
}

// An open library is a source only when it is not an account's own library; otherwise songs would
// be brought into the account from the account itself. The bookmark is the fallback, and with
// neither there is no source.
TEST(CloudGateState, TheMoveInSourceIsTheOpenFolderLibraryElseTheBookmark) {
    testsupport::TempDir dir;
    const auto folder = dir / "Songs";
    const auto accountLibrary = dir / "Cadrillo" / "Accounts" / "acct-1" / "Library";
    const auto bookmarked = dir / "Bookmarked";
    // Only the account library is created on disk. The other two folders don't exist, so the
    // choice between them can't require that they do.
    std::filesystem::create_directories(accountLibrary);
    EXPECT_EQ(moveInSource(folder, bookmarked), folder);
    EXPECT_EQ(moveInSource(accountLibrary, bookmarked), bookmarked);
    EXPECT_EQ(moveInSource(std::nullopt, bookmarked), bookmarked);
    EXPECT_FALSE(moveInSource(accountLibrary, std::nullopt));
}

}  // namespace
}  // namespace cadrillo
