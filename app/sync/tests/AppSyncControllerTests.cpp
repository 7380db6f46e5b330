// The sync controller on fake time: its loop, the pass after outside changes, its
// statuses, the first-sync signal and the recordings downloader.

#include <gtest/gtest.h>

#include "app/sync/tests/SyncControllerFixture.h"

namespace cadrillo {
namespace {

using namespace std::chrono_literals;

// Drives the controller through whole runs and checks what it shows outside: the phase, the
// models, the requests that reach the fake server and the recordings on their way. The usual
// course is to prepare the server, open a library, start sync and wait for the first sync to
// finish. Timers follow the fake clock and move only by advance, while passes finish on their own,
// so a test waits with until or untilIdle before it looks at a result. A stalled request holds a
// pass or a download at a known point until it is released.
class SyncControllerTest : public testsupport::SyncControllerTest {};

TEST_F(SyncControllerTest, APassRunsAtStartThenEveryThirtySeconds) {
    server.addRemote("Tune.cwso/lyrics.md", "words");
    openLibrary(libraryFolder());
    startSync();
    EXPECT_EQ(AppSyncController::current(), controller.get());
    EXPECT_TRUE(models->cloudFiles.cloudFirstSyncRunning());
    EXPECT_EQ(controller->status().phase, SyncPhase::syncing);
    until([&] { return models->cloudFiles.firstSyncFinished(); });
    EXPECT_EQ(controller->status().phase, SyncPhase::idle);
    EXPECT_FALSE(models->cloudFiles.cloudFirstSyncRunning());
    EXPECT_EQ(passes(), 1u);
    EXPECT_EQ(readFile(at("Tune.cwso/lyrics.md")), "words");
    // The pass's changes were read into the model.
    until([&] { return !models->watch.isRefreshing(); });
    // The read into the model goes on after the pass itself is idle, so the token is looked at
    // only once the watch has stopped refreshing.
    EXPECT_GE(models->texts.refreshToken(), 1);

    clock->advance(29s);
    EXPECT_EQ(controller->status().phase, SyncPhase::idle);
    // The thirtieth second after the first pass is the one that starts the next; at 29 s the
    // controller must still be idle.
    clock->advance(1s);
    EXPECT_EQ(controller->status().phase, SyncPhase::syncing);
    untilIdle();
    EXPECT_EQ(passes(), 2u);

    controller->stop();
    EXPECT_EQ(AppSyncController::current(), nullptr);
    // Sixty seconds would have held two more passes. The clock has no timer left either, so stop
    // took the pending one back and did not merely ignore it.
    clock->advance(60s);
    EXPECT_EQ(passes(), 2u);
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(SyncControllerTest, ThreeChangeNoticesASecondApartGiveOnePassThreeSecondsAfterTheLast) {
    openLibrary(libraryFolder());
    startSync();
    until([&] { return models->cloudFiles.firstSyncFinished(); });
    ASSERT_TRUE(models->opening.cloudUI().libraryChanged);
    // The notices come at 1, 2 and 3 s and each one starts the three-second wait again, so the
    // pass is due at 6 s and not at 4 s. That is well before the regular pass at 30 s.
    for (int notice = 0; notice < 3; ++notice) {
        clock->advance(1s);
        models->opening.cloudUI().libraryChanged();
    }
    clock->advance(2999ms);
    EXPECT_EQ(controller->status().phase, SyncPhase::idle);
    clock->advance(1ms);
    EXPECT_EQ(controller->status().phase, SyncPhase::syncing);
    EXPECT_EQ(clock->now(), 6s);
    untilIdle();
    EXPECT_EQ(passes(), 2u);

    controller->stop();
    // The hook is taken off again, so a library change after stop cannot reach a stopped
    // controller.
    EXPECT_FALSE(models->opening.cloudUI().libraryChanged);
}

TEST_F(SyncControllerTest, AStopDuringAPassShowsOffAndItsResultIsNeverShown) {
    openLibrary(libraryFolder());
    server.stall("/api/sync/changes");
    startSync();
    // The pass must be inside its request before stop is called, or the stop could come before
    // there was a pass to interrupt.
    untilReceived("GET", "/api/sync/changes");
    controller->stop();
    EXPECT_EQ(controller->status(), SyncStatusInfo{});
    EXPECT_FALSE(models->cloudFiles.cloudFirstSyncRunning());
    // Counted after stop has shown its own status, so one more entry could only come from the pass
    // that was still running.
    const std::size_t shown = statuses.size();
    server.releaseStalled();
    controller.reset();  // waits for the pass to end
    EXPECT_EQ(statuses.size(), shown);
    EXPECT_EQ(statuses.back().phase, SyncPhase::off);
}

TEST_F(SyncControllerTest, SyncRunsOnlyOnTheAccountsOwnLibrary) {
    // No library open: nothing at all.
    startSync();
    EXPECT_EQ(controller->status().phase, SyncPhase::off);
    EXPECT_TRUE(statuses.empty());

    openLibrary(dir / "Music" / "Cadrillwork");
    // A folder library gives an error the user can read, unlike no library, which stays silently
    // off. In both cases no timer is set, which the 60 s without a pass show.
    startSync();
    EXPECT_EQ(controller->status().phase, SyncPhase::error);
    EXPECT_EQ(controller->status().stoppedBecause, "Sync only runs on your account's own library.");
    EXPECT_FALSE(models->cloudFiles.cloudFirstSyncRunning());
    EXPECT_EQ(AppSyncController::current(), nullptr);
    clock->advance(60s);
    EXPECT_EQ(passes(), 0u);
    EXPECT_FALSE(models->cloudFiles.firstSyncFinished());
}

TEST_F(SyncControllerTest, FaultsShowAsTheirStatuses) {
    openLibrary(libraryFolder());
    startSync();
    until([&] { return models->cloudFiles.firstSyncFinished(); });

    // A break in the middle: offline, the files that came are read in, the feed stays.
    server.addRemote("Tune.cwso/chords.md", "C G");
    server.addRemote("Tune.cwso/lyrics.md", "words");
    // The chords are fetched before the lyrics, so the break leaves one file written and one not.
    // The feed position stays at 0 for that reason: moving it on would lose the lyrics.
    server.drop(blobPath("words"));
    const std::int64_t refreshes = models->texts.refreshToken();
    controller->syncNow();
    untilIdle();
    EXPECT_EQ(controller->status().phase, SyncPhase::offline);
    until([&] { return models->texts.refreshToken() > refreshes; });
    EXPECT_EQ(notes().loadState()->lastSeq, 0);
    EXPECT_EQ(readFile(at("Tune.cwso/chords.md")), "C G");

    // The sign-in refused twice: signed out.
    server.failWith("/api/sync/changes", 401, 2);
    controller->syncNow();
    untilIdle();
    EXPECT_EQ(controller->status().phase, SyncPhase::signedOut);

    // Notes of another account stop sync and are left as they are.
    controller->stop();
    notes().saveState({"acct-9", 4, {}});
    const std::string stored = readFile(at(".sync/state.json"));
    startSync();
    untilIdle();
    EXPECT_EQ(controller->status().phase, SyncPhase::error);
    EXPECT_EQ(controller->status().stoppedBecause, "This library belongs to another account.");
    EXPECT_EQ(readFile(at(".sync/state.json")), stored);
}

TEST_F(SyncControllerTest, ASpaceRefusalRefreshesTheAccountAndTheNewPlanTriesAgain) {
    // "words" is 5 bytes and 3 are left, so the service turns it down for space.
    server.setSpaceLeft(3);
    openLibrary(libraryFolder());
    writeFile(at("Tune.cwso/lyrics.md"), "words");
    startSync();
    until([&] { return models->cloudFiles.firstSyncFinished(); });
    EXPECT_EQ(controller->status().refused.at("Tune.cwso/lyrics.md"), "space");
    // No account record yet when the pass planned: the plan key was "0/0".
    EXPECT_EQ(notes().loadPending().at("Tune.cwso/lyrics.md").plan, "0/0");
    // The next pass must not start before the account is known: with the plan key still at "0/0"
    // it would match the noted refusal and the file would be skipped.
    until([&] { return cloud->me().has_value(); });

    server.setSpaceLeft(std::nullopt);
    controller->syncNow();
    untilIdle();
    EXPECT_TRUE(controller->status().refused.empty());
    // One PUT was refused and one was taken after the key changed.
    EXPECT_EQ(server.count("PUT", blobPath("words")), 2u);
}

TEST_F(SyncControllerTest, RecordingsKeptInTheCloudAreFetchedOneByOneAfterAPass) {
    const std::vector<std::string> takes{"Tune.cwso/takes/Take 1.m4a",
                                         "Tune.cwso/takes/Take 2.m4a"};
    for (const auto& take : takes)
        server.addRemote(take, "sound of " + take, "audio");
    openLibrary(libraryFolder());
    startSync();
    until([&] { return arriving.size() == 3; });
    EXPECT_EQ(readFile(at(takes[0])), "sound of " + takes[0]);
    // A notice with both recordings, then one after each that came, down to none. The requests
    // below follow the same order, one recording after the other.
    EXPECT_EQ(arriving, (std::vector<std::size_t>{2, 1, 0}));
    std::vector<std::string> fetched;
    for (const auto& request : server.requests())
        if (request.path.starts_with("/api/sync/blob/")) fetched.push_back(request.path);
    EXPECT_EQ(fetched, (std::vector<std::string>{blobPath("sound of " + takes[0]),
                                                 blobPath("sound of " + takes[1])}));
    EXPECT_TRUE(notes().loadCloudOnly().empty());
}

TEST_F(SyncControllerTest, AFailedRecordingIsHeldBackWithinARun) {
    const std::string first = "Tune.cwso/takes/Take 1.m4a";
    const std::string second = "Tune.cwso/takes/Take 2.m4a";
    server.addRemote(first, "first take", "audio");
    server.addRemote(second, "second take", "audio");
    openLibrary(libraryFolder());
    // Planned to fail a single time, so a second try in this run would succeed and show as a
    // second GET.
    server.failWith(blobPath("first take"), 404);
    server.stall(blobPath("second take"));
    startSync();
    untilReceived("GET", blobPath("second take"));
    // The first failed; the second comes 29 s later, before the next pass: the first is
    // not tried again in this run.
    clock->advance(29s);
    server.releaseStalled();
    until([&] { return models->cloudFiles.recordingsArriving().paths().empty(); });
    EXPECT_EQ(readFile(at(second)), "second take");
    EXPECT_EQ(readFile(at(first)), "");
    EXPECT_EQ(server.count("GET", blobPath("first take")), 1u);
    const auto lines = log();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "sync: downloading a recording failed: <private>"),
        lines.end());
}

TEST_F(SyncControllerTest, RecordingsThatFailAreTriedOncePerRunAndAgainAfterTheNextPass) {
    const std::vector<std::string> takes{"Tune.cwso/takes/Take 1.m4a",
                                         "Tune.cwso/takes/Take 2.m4a"};
    for (const auto& take : takes) {
        server.addRemote(take, "sound of " + take, "audio");
        server.failWith(blobPath("sound of " + take), 404);
    }
    openLibrary(libraryFolder());
    startSync();
    until([&] { return arriving.size() == 2; });
    // There is no notice of 1 between them: a failed recording does not count as arrived, and the
    // list is emptied when the run ends.
    EXPECT_EQ(arriving, (std::vector<std::size_t>{2, 0}));
    for (const auto& take : takes) {
        EXPECT_EQ(server.count("GET", blobPath("sound of " + take)), 1u);
        EXPECT_EQ(readFile(at(take)), "");
    }

    // This brings the next pass and with it a new run. Each planned failure is used up by now, so
    // the three further notices are 2, 1 and 0.
    clock->advance(30s);
    until([&] { return arriving.size() == 5; });
    EXPECT_EQ(arriving, (std::vector<std::size_t>{2, 0, 2, 1, 0}));
    for (const auto& take : takes)
        EXPECT_EQ(readFile(at(take)), "sound of " + take);
}

TEST_F(SyncControllerTest, ARecordingAskedForIsFetchedAtOnce) {
    const std::string take = "Tune.cwso/takes/Take 1.m4a";
    server.addRemote(take, "sound", "audio");
    server.failWith(blobPath("sound"), 404);
    openLibrary(libraryFolder());
    startSync();
    until([&] { return arriving.size() == 2; });
    EXPECT_EQ(readFile(at(take)), "");

    AppSyncController* current = AppSyncController::current();
    ASSERT_NE(current, nullptr);
    // The clock has not moved since the failure, so it is this request and not the next pass that
    // fetches the recording. It also shows that a failure in an earlier run does not block one
    // asked for by hand.
    const QFuture<void> folder = current->fetchRecordings(current->sync(), "Tune.cwso");
    until([&] { return folder.isFinished(); });
    EXPECT_EQ(readFile(at(take)), "sound");

    // Nothing left to fetch: done at once, and an error would be dropped.
    const QFuture<void> one = current->fetchRecording(current->sync(), take);
    until([&] { return one.isFinished(); });
    // The failed GET and the folder's GET; asking for a recording that is already here sends
    // nothing.
    EXPECT_EQ(server.count("GET", blobPath("sound")), 2u);
}

}  // namespace
}  // namespace cadrillo
