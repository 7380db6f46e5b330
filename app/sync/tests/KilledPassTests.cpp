// A pass killed in the middle, as when the computer loses power: a new sync finishes
// the work without losing, doubling or forking anything.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include "app/sync/tests/SyncDevices.h"
#include "core/testing/TestNames.h"

extern char** environ;

namespace cadrillo {
namespace {

using testsupport::SyncDevice;

class KilledPassTest : public testsupport::SyncDevicesTest {
  protected:
    // Starts the helper on the device's library with tokens of its own.
    pid_t startPass(const SyncDevice& d) {
        const auto [access, refresh] = server.issueTokens();
        const std::vector<std::string> arguments{
            CADRILLO_SYNC_HELPER, "pass", d.root.string(), std::string(testsupport::accountID),
            server.baseURL(),     access, refresh};
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }

    // Kills a pass on the device while the content `text` goes down ("GET") or up ("PUT").
    void killAtContent(const SyncDevice& d, const std::string& method, const std::string& text) {
        server.stall(blobPath(text));
        const pid_t pid = startPass(d);
        server.waitUntilReceived(method, blobPath(text));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status));
        server.releaseStalled();
    }

    // Fills the service with the files, and kills a pass on the device while it fetches
    // the one at `stalledAt`.
    void killWhileFetching(const SyncDevice& d, int files, int stalledAt, const auto& pathOf,
                           const auto& textOf) {
        for (int n = 1; n <= files; ++n)
            server.addRemote(pathOf(n), textOf(n));
        killAtContent(d, "GET", textOf(stalledAt));
    }
};

TEST_F(KilledPassTest, ANewSyncFinishesWhatAKilledPassLeft) {
    constexpr int files = 60;
    constexpr int stalledAt = 55;
    const auto pathOf = [](int n) { return fmt::format("Demos.cwpr/Tune.cwso/t{:02}.md", n); };
    const auto textOf = [](int n) { return fmt::format("text number {}\n", n); };
    SyncDevice d = device("Laptop");
    killWhileFetching(d, files, stalledAt, pathOf, textOf);

    // The notes read, hold the 50 actions written at the 50th, and never a feed
    // position past what was applied.
    const auto state = d.notes().loadState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->lastSeq, 0);
    EXPECT_EQ(state->files.size(), 50u);
    EXPECT_NO_THROW(d.notes().loadPending());
    EXPECT_NO_THROW(d.notes().loadCloudOnly());
    for (int n = 1; n < stalledAt; ++n)
        EXPECT_EQ(d.get(pathOf(n)), textOf(n));

    server.clearRequests();
    restart(d);
    EXPECT_EQ(sync(d).phase, SyncPhase::idle);

    std::map<std::string, std::string> expected;
    for (int n = 1; n <= files; ++n)
        expected[pathOf(n)] = syncHash(textOf(n));
    EXPECT_EQ(d.tree(), expected);
    // Only what never arrived came down; nothing went up.
    std::size_t fetched = 0;
    for (const auto& request : server.requests())
        if (request.method == "GET" && request.path.starts_with("/api/sync/blob/")) ++fetched;
    EXPECT_EQ(fetched, static_cast<std::size_t>(files - stalledAt + 1));
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), 0u);
    EXPECT_EQ(d.sync->info().keptBoth, 0);
    const auto after = d.notes().loadState();
    EXPECT_EQ(after->lastSeq, files);
    EXPECT_EQ(after->files.size(), static_cast<std::size_t>(files));
}

TEST_F(KilledPassTest, CheckpointsAfterTheFirstAreJournalledAndSurviveAKill) {
    constexpr int files = 160;
    constexpr int stalledAt = 155;
    const auto pathOf = [](int n) { return fmt::format("Demos.cwpr/Song.cwso/t{:03}.md", n); };
    const auto textOf = [](int n) { return fmt::format("line {}\n", n); };
    SyncDevice d = device("Desk");
    killWhileFetching(d, files, stalledAt, pathOf, textOf);

    // "state.json" alone still reads as the first checkpoint; with its journal the notes
    // hold all three.
    const auto first =
        SyncStoredState::fromJSON(JSONValue::parse(readFile(d.at(".sync/state.json"))));
    EXPECT_EQ(first.files.size(), 50u);
    const auto state = d.notes().loadState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->lastSeq, 0);
    EXPECT_EQ(state->files.size(), 150u);

    server.clearRequests();
    restart(d);
    EXPECT_EQ(sync(d).phase, SyncPhase::idle);
    std::size_t fetched = 0;
    for (const auto& request : server.requests())
        if (request.method == "GET" && request.path.starts_with("/api/sync/blob/")) ++fetched;
    EXPECT_EQ(fetched, static_cast<std::size_t>(files - stalledAt + 1));
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), 0u);
    // A finished pass leaves the state whole and no journal.
    EXPECT_EQ(SyncStoredState::fromJSON(JSONValue::parse(readFile(d.at(".sync/state.json"))))
                  .files.size(),
              static_cast<std::size_t>(files));
    EXPECT_FALSE(fs::exists(d.at(".sync/state-changes.jsonl")));
}

// Killed while it sends its files, and killed again as it added a line to the journal:
// the cut line never counted, and the next pass sends only what no checkpoint holds.
TEST_F(KilledPassTest, ATornJournalLineIsPassedOverAndNoCommittedFileGoesUpAgain) {
    constexpr int files = 160;
    constexpr int stalledAt = 155;
    const auto pathOf = [](int n) { return fmt::format("Demos.cwpr/Song.cwso/u{:03}.md", n); };
    const auto textOf = [](int n) { return fmt::format("verse {}\n", n); };
    SyncDevice d = device("Desk");
    for (int n = 1; n <= files; ++n)
        d.put(pathOf(n), textOf(n));
    killAtContent(d, "PUT", textOf(stalledAt));

    const fs::path journal = d.at(".sync/state-changes.jsonl");
    const std::string whole = readFile(journal);
    writeFile(journal, whole + R"({"files":{"Demos.cwpr\/Song.cwso\/u151.md":{"hash":")");
    const auto state = d.notes().loadState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->files.size(), 150u);

    server.clearRequests();
    restart(d);
    EXPECT_EQ(sync(d).phase, SyncPhase::idle);
    // The files committed before the kill but after the last checkpoint are taken from the
    // feed; only those never committed go up.
    EXPECT_EQ(server.count("POST", "/api/sync/commit"),
              static_cast<std::size_t>(files - stalledAt + 1));
    for (int n = 1; n <= files; ++n) {
        const auto record = server.file(pathOf(n));
        ASSERT_TRUE(record) << n;
        EXPECT_EQ(record->version, 1) << n;
    }
    const auto after = d.notes().loadState();
    EXPECT_EQ(after->files.size(), static_cast<std::size_t>(files));
    EXPECT_FALSE(fs::exists(journal));
}

}  // namespace
}  // namespace cadrillo
