// Bringing a folder library into the account library: order, checkpoint, restarts after
// a kill, room, links, files already there, and the runner's states.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <fmt/format.h>

#include "app/sync/MoveInRunner.h"
#include "app/testing/AppModelFixture.h"
#include "core/sync/MoveInCheckpoint.h"
#include "core/sync/SyncHash.h"

// Builds small song folders on disk, moves them into an account's library, and compares both sides
// by content hash and by the counts in the outcome. The copying is reached in three ways: called
// directly, so that a progress callback can look at the disk between files; through the runner,
// whose end reaches the test through the main thread's events; and in a helper process that can be
// killed. The checkpoint under the destination's ".sync" is what a later run reads of an earlier
// one, so tests load it separately from the tree of songs.
extern char** environ;

namespace cadrillo {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t gib = 1'073'741'824;

class MoveInTest : public testsupport::AppModelTest {
  protected:
    // The model has to exist first, since the runner takes its `opening` from it. The connection
    // has no context object and captures `this`, so the runner must be gone before `states` is.
    MoveInTest() {
        makeModel();
        runner = std::make_unique<MoveInRunner>(models->opening, &pool);
        QObject::connect(runner.get(), &MoveInRunner::stateChanged,
                         [this] { states.push_back(runner->state()); });
    }
    // Lets the pool finish, then destroys the runner by hand. Left to the members' own order,
    // `states` would be destroyed first, as the later member, while the runner's signal could
    // still append to it.
    ~MoveInTest() override {
        pool.waitForDone();
        runner.reset();
    }

    fs::path source() const { return dir / "Music" / "Cadrillwork"; }
    // The runner is told only the account "acct-1", never this path, so the two must agree or the
    // checks would look in the wrong folder.
    fs::path destination() const { return dir / "data/Cadrillo/Accounts/acct-1/Library"; }

    // A song folder of the source with its record, texts and takes.
    void song(const std::string& folder, int number, int takes = 1) {
        writeFile(source() / folder / "song.json",
                  fmt::format(R"({{"id":"6F9619FF-8B86-D011-B42D-{:012X}","title":"Song {}"}})",
                              number, number));
        writeFile(source() / folder / "lyrics.md", fmt::format("lyrics of song {}\n", number));
        writeFile(source() / folder / "chords.md", fmt::format("chords of song {}\n", number));
        for (int take = 1; take <= takes; ++take)
            writeFile(source() / folder / fmt::format("takes/Take {}.m4a", take),
                      fmt::format("take {} of song {}", take, number));
    }

    // Every file below the folder but the sync notes, with its content hash; links are
    // not files.
    static std::map<std::string, std::string> tree(const fs::path& root) {
        std::map<std::string, std::string> files;
        if (!fs::exists(root)) return files;
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            // Skipping ".sync" alone would still descend into it, so recursion is switched off
            // before going on. The path is relative to the root, so only the top folder of that
            // name is left out.
            const std::string path = fs::relative(it->path(), root).string();
            if (path == ".sync") {
                it.disable_recursion_pending();
                continue;
            }
            // Asks about the entry itself: a plain status call would follow a link and report its
            // target as a regular file. A root that doesn't exist gives an empty map, the same as
            // one without files.
            if (it->symlink_status().type() == fs::file_type::regular)
                files[path] = syncHash(readFile(it->path()));
        }
        return files;
    }

    // Returns once the run is over, without the runner's states or events.
    MoveInOutcome runHere(const MoveInRunner::Progress& progress = {}) {
        Library from(source(), nullptr, MoveInRunner::readTimeout);
        Library to(destination(), nullptr, MoveInRunner::readTimeout);
        return MoveInRunner::run(from, to, {}, progress);
    }

    // Starts the runner and runs the main thread's events until it has ended.
    void startAndWait(std::function<void(const MoveInOutcome&)> end = {}) {
        runner->start(source(), "acct-1", std::move(end));
        // Relies on the state being "running" as soon as start returns; otherwise the loop would
        // end at once. Each turn sleeps until an event arrives, so the end must come as an event
        // on this thread.
        while (runner->state().kind == MoveInRunner::State::Kind::running)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    std::unique_ptr<MoveInRunner> runner;
    std::vector<MoveInRunner::State> states;
};

TEST_F(MoveInTest, SongsComeBeforeRecordingsWithACheckpointEvery25Steps) {
    constexpr int songs = 12;
    for (int n = 1; n <= songs; ++n)
        song(fmt::format("Demos.cwpr/Song {:02}.cwso", n), n);
    std::vector<MoveInProgress> reports;
    std::vector<std::size_t> checkpointed;
    // Reading the checkpoint from inside the callback shows what a kill at that very moment would
    // leave for the next run.
    const MoveInOutcome outcome = runHere([&](const MoveInProgress& progress) {
        reports.push_back(progress);
        checkpointed.push_back(fs::exists(destination() / ".sync/movein.json")
                                   ? MoveInCheckpoint::load(destination()).copied.size()
                                   : 0);
    });
    EXPECT_EQ(outcome, (MoveInOutcome{songs * 4, 0, 0, songs, false}));

    // One report before the first file, then one a file: the songs' files first,
    // counted by finished songs, then the recordings one by one.
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(songs * 4 + 1));
    EXPECT_EQ(reports.front(), (MoveInProgress{false, 0, songs}));
    EXPECT_EQ(reports[songs * 3], (MoveInProgress{false, songs, songs}));
    for (int k = 1; k <= songs; ++k)
        EXPECT_EQ(reports[static_cast<std::size_t>(songs * 3 + k)],
                  (MoveInProgress{true, k, songs}));
    // A file is reported before the checkpoint that includes it is saved. Report 25 still sees 24
    // / 25 * 25 = 0 paths, report 26 sees 25, and report 48 sees 47 / 25 * 25 = 25. The last 23
    // are saved only when the run ends.
    for (std::size_t k = 1; k < reports.size(); ++k)
        EXPECT_EQ(checkpointed[k], (k - 1) / 25 * 25) << k;

    EXPECT_EQ(MoveInCheckpoint::load(destination()).copied.size(),
              static_cast<std::size_t>(songs * 4));
    const auto copied = tree(destination());
    for (const auto& [path, hash] : tree(source()))
        EXPECT_EQ(copied.at(path), hash) << path;
}

TEST_F(MoveInTest, ARunKilledAndStartedAgainCopiesNothingTwice) {
    constexpr int songs = 15;
    for (int n = 1; n <= songs; ++n)
        song(fmt::format("Demos.cwpr/Song {:02}.cwso", n), n);
    constexpr int killedAfter = 30;

    // One pipe carries the helper's output here, the other becomes its input. Nothing is ever
    // written to the second, so a helper reading from it blocks until it is killed.
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // File actions run in the order they were added, so the originals are closed only after being
    // duplicated. A write end of its own input left open in the child would keep that input from
    // ever reaching its end.
    for (int fd : {output[0], output[1], input[0], input[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    const std::vector<std::string> arguments{CADRILLO_SYNC_HELPER, "movein", source().string(),
                                             destination().string(), std::to_string(killedAfter)};
    // These pointers reach into the strings of `arguments`, which must stay alive and unchanged
    // until the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(input[0]);
    std::string said;
    char c = 0;
    // Stops at the newline, as the end of the output won't come while the helper waits. Had this
    // process kept its own copy of the write end, a helper that died early would leave the read
    // blocked forever.
    while (!said.ends_with('\n') && ::read(output[0], &c, 1) == 1)
        said += c;
    EXPECT_EQ(said, "waiting\n");
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    // Reaps the helper, so it is certainly gone before its checkpoint is read and a second run
    // writes to the same folder.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(output[0]);
    ::close(input[1]);
    // The checkpoint holds what it held at the 25th file; five more were written.
    EXPECT_EQ(MoveInCheckpoint::load(destination()).copied.size(), 25u);

    MoveInOutcome ended;
    startAndWait([&](const MoveInOutcome& outcome) { ended = outcome; });
    // Of 60 files, 30 are copied now and 30 count as already there: the 25 in the checkpoint and
    // the five written after it. The tree must hold exactly 60, so those five got no second copy
    // under another name.
    const MoveInOutcome expected{songs * 4 - killedAfter, 0, killedAfter, songs, false};
    EXPECT_EQ(runner->state(), MoveInRunner::State::finished(expected));
    EXPECT_EQ(ended, expected);
    EXPECT_EQ(tree(destination()).size(), static_cast<std::size_t>(songs * 4));
    const auto copied = tree(destination());
    for (const auto& [path, hash] : tree(source()))
        EXPECT_EQ(copied.at(path), hash) << path;
    EXPECT_EQ(MoveInCheckpoint::load(destination()).copied.size(),
              static_cast<std::size_t>(songs * 4));
}

TEST_F(MoveInTest, TooLittleRoomStopsBeforeAnythingIsCopied) {
    song("Demos.cwpr/Tune.cwso", 1);
    {
        // Ten GiB of recording, as sizes go: a sparse file.
        const fs::path big = source() / "Demos.cwpr/Tune.cwso/takes/Long take.wav";
        const int file = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0);
        // Sets the length without writing data, so the test needs no such space. The 200 bytes
        // left off make room for the song's small files, 112 bytes in all, keeping the total just
        // under 10 GiB.
        ASSERT_EQ(::ftruncate(file, 10 * gib - 200), 0);
        ::close(file);
    }
    runner->freeSpaceQuery = [](const fs::path&) { return std::optional<std::int64_t>(5 * gib); };
    startAndWait();
    EXPECT_EQ(runner->state(),
              MoveInRunner::State::failed(
                  "There isn't enough room on this computer to bring your songs in. They need "
                  "about 11.0 GB and only 5.0 GB is free. Free up some space and try again from "
                  "Settings. Nothing in your library folder was changed."));
    EXPECT_TRUE(tree(destination()).empty());
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sync: move-in stopped: <private>"),
              lines.end());
}

TEST_F(MoveInTest, RoomIsTheFilesAndAMargin) {
    struct Case {
        std::int64_t bytes;
        std::optional<std::int64_t> free;
        std::optional<std::int64_t> needed;  // none: there is room
    };
    // The cases fit a margin of a tenth of the files but at least 512 MiB: a tenth of 4 GiB is
    // about 410 MiB, so the minimum applies, while 10 GiB needs 1 GiB more. Exactly enough passes,
    // one byte less doesn't, and an unknown free space doesn't stop the move.
    const std::vector<Case> cases{
        {4 * gib, 4 * gib + 512 * 1024 * 1024, std::nullopt},
        {4 * gib, 4 * gib + 512 * 1024 * 1024 - 1, 4 * gib + 512 * 1024 * 1024},
        {10 * gib, 11 * gib, std::nullopt},
        {10 * gib, 11 * gib - 1, 11 * gib},
        {10 * gib, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        try {
            MoveInRunner::checkSpace(c.bytes, c.free);
            EXPECT_FALSE(c.needed) << c.bytes;
        } catch (const MoveInError& error) {
            // The -1 makes the comparison fail if an error comes where none was expected.
            EXPECT_EQ(error, MoveInError::notEnoughSpace(c.needed.value_or(-1), *c.free));
        }
    }
    // One byte short rounds to the same figure, so the message can show equal sizes and still be a
    // refusal.
    EXPECT_NE(MoveInRunner::roomMessage(11 * gib, 11 * gib - 1)
                  .find("They need about 11.0 GB and only 11.0 GB is free."),
              std::string::npos);
    // The volume of the destination's parent answers.
    fs::create_directories(destination());
    EXPECT_GT(MoveInRunner::freeSpace(destination()).value_or(0), 0);
}

TEST_F(MoveInTest, ALinkThatPointsOutsideTheSourceIsNotFollowed) {
    song("Demos.cwpr/Tune.cwso", 1, 0);
    writeFile(dir / "Elsewhere/secret.md", "not a song\n");
    writeFile(dir / "Elsewhere/Other.cwso/song.json",
              R"({"id":"0E9A7C1B-2D33-4C4E-9F00-0A1B2C3D4E5F","title":"Other"})");
    fs::create_symlink(dir / "Elsewhere/secret.md", source() / "Demos.cwpr/Tune.cwso/notes.md");
    fs::create_directory_symlink(dir / "Elsewhere/Other.cwso", source() / "Demos.cwpr/Other.cwso");
    startAndWait();
    // The tree passes over links, so the count is checked too: only the song's own three files
    // were copied.
    EXPECT_EQ(runner->state().outcome.copied, 3);
    EXPECT_EQ(tree(destination()),
              (std::map<std::string, std::string>{
                  {"Demos.cwpr/Tune.cwso/chords.md", syncHash("chords of song 1\n")},
                  {"Demos.cwpr/Tune.cwso/lyrics.md", syncHash("lyrics of song 1\n")},
                  {"Demos.cwpr/Tune.cwso/song.json",
                   syncHash(readFile(source() / "Demos.cwpr/Tune.cwso/song.json"))}}));
}

TEST_F(MoveInTest, AFileAlreadyThereWithOtherContentComesInBesideIt) {
    song("Demos.cwpr/Tune.cwso", 1, 0);
    fs::create_directories(destination() / "Demos.cwpr/Tune.cwso");
    fs::copy_file(source() / "Demos.cwpr/Tune.cwso/song.json",
                  destination() / "Demos.cwpr/Tune.cwso/song.json");
    writeFile(destination() / "Demos.cwpr/Tune.cwso/lyrics.md", "lyrics in the account\n");
    writeFile(source() / "Demos.cwpr/Tune.cwso/.notes.md.icloud", "placeholder");
    startAndWait();
    // The two copied are the chords and the lyrics under their new name; the identical song.json
    // counts as already there. The placeholder is recorded under the name of the file it stands
    // for, without the leading dot and the ending.
    EXPECT_EQ(runner->state(), MoveInRunner::State::finished({2, 1, 1, 1, false}));
    EXPECT_EQ(readFile(destination() / "Demos.cwpr/Tune.cwso/lyrics.md"),
              "lyrics in the account\n");
    EXPECT_EQ(readFile(destination() / "Demos.cwpr/Tune.cwso/lyrics (from this device).md"),
              "lyrics of song 1\n");
    EXPECT_EQ(MoveInCheckpoint::load(destination()).skipped,
              (std::map<std::string, std::string>{
                  {"Demos.cwpr/Tune.cwso/notes.md", "not downloaded to this computer yet"}}));
}

TEST_F(MoveInTest, FoldersInsideOneAnotherAreRefusedBeforeAnythingIsCopied) {
    // The first source lies inside the destination, the second contains it. Either way a copy
    // would land at "Tune.cwso" in the destination's root, which is what the last check looks for.
    const std::vector<fs::path> sources{destination() / "Old Songs", dir / "data" / "Cadrillo"};
    for (const auto& folder : sources) {
        SCOPED_TRACE(folder.string());
        writeFile(folder / "Tune.cwso/lyrics.md", "words\n");
        runner->start(folder, "acct-1", {});
        while (runner->state().kind == MoveInRunner::State::Kind::running)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(runner->state(),
                  MoveInRunner::State::failed(std::string(MoveInRunner::failedMessage)));
        EXPECT_FALSE(fs::exists(destination() / "Tune.cwso"));
    }
}

TEST_F(MoveInTest, AStartWhileRunningIsIgnoredAndAReleasedRunnerStillEnds) {
    song("Demos.cwpr/Tune.cwso", 1);
    int ends = 0;
    runner->start(source(), "acct-1", [&](const MoveInOutcome&) { ++ends; });
    // Adds 100 rather than 1, so the final count tells which callback ran as well as how often.
    runner->start(source(), "acct-1", [&](const MoveInOutcome&) { ends += 100; });
    EXPECT_EQ(runner->state(), MoveInRunner::State::running({}));
    runner.reset();
    pool.waitForDone();
    // The pool being done isn't enough, since the end is delivered through this thread's events,
    // even with the runner already destroyed.
    while (ends == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(tree(destination()).size(), 4u);
}

}  // namespace
}  // namespace cadrillo
