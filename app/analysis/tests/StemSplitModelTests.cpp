// Splitting takes through the split model: the job and its progress, the stems filed as
// takes of the song, beats found again with the drums stem, the private folder of a
// split, stopping, refusals and failures.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/analysis/tests/StemSplitFixture.h"
#include "app/base/AppBundle.h"
#include "app/testing/LoadLibraryNow.h"

namespace cadrillo {
namespace {

using testsupport::StemSplitTest;

class StemSplits : public StemSplitTest {};

// Follows one split through all its stages: the jobs are collected from the signal, the folder is
// looked at from inside the model's run, and the filed takes and the beat search are checked once
// the split is idle.
TEST_F(StemSplits, ATakeBecomesDrumsBassAndOtherTakesAndItsBeatsAreFoundWithTheDrums) {
    const SongNode song = songWithTake(3);
    const Take take = firstTake();
    // The last jobChanged comes with no job, so copying just the jobs that are set leaves the
    // final progress at the back of the list.
    std::vector<StemSplitModel::Job> jobs;
    QObject::connect(stems.get(), &StemSplitModel::jobChanged, [&] {
        if (stems->job()) jobs.push_back(*stems->job());
    });
    // What the folder of the split is like while the model runs.
    std::vector<fs::perms> folders;
    // This has to be looked at during a run, because the folder is gone once the split is idle.
    known.onRun = [&](int) {
        for (const auto& entry : fs::directory_iterator(model->services().workFolder))
            if (entry.path().filename().string().starts_with("CadrilloParts-"))
                folders.push_back(entry.status().permissions());
    };

    // Vocals, guitar and piano are not ours to separate: they stay in Other.
    stems->start(
        take, song,
        {StemPart::vocals, StemPart::drums, StemPart::bass, StemPart::guitar, StemPart::other});
    // No wait comes before this: start() sets the job, and the folder read below, before it
    // returns.
    ASSERT_TRUE(stems->job());
    EXPECT_TRUE(stems->isBusy());
    // The path is kept now because its removal is checked after the split has ended.
    const auto folder = *stems->folder();
    EXPECT_EQ(folder.parent_path(), model->services().workFolder);
    EXPECT_TRUE(folder.filename().string().starts_with("CadrilloParts-"));
    ASSERT_TRUE(waitUntilIdle());
    settle();

    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.front(), (StemSplitModel::Job{song.id(), take.id, "Take 1", 0}));
    EXPECT_EQ(jobs.back().progress, 1.0);
    // One entry stands for one folder seen in one run, as three seconds of audio fit a single
    // segment. The permissions let the owner in and nobody else.
    EXPECT_EQ(folders, std::vector<fs::perms>{fs::perms::owner_all});
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(stems->errorMessage());
    EXPECT_FALSE(stems->task());

    const auto made = stemsOf(take);
    ASSERT_EQ(made.size(), 3u);
    std::set<std::string> titles;
    for (const auto& stem : made) {
        titles.insert(stem.title);
        EXPECT_TRUE(fs::exists(LibraryLayout::takesFolder(songFolder) / stem.file));
    }
    EXPECT_EQ(titles, (std::set<std::string>{"Take 1 – Drums", "Take 1 – Bass", "Take 1 – Other"}));

    // The take had no tempo: its beats are found again, listening to the drums stem too.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !searched().empty(); }, 10000));
    // Beats are searched after the job has ended, hence the wait of its own above. searched()
    // copies the list under the lock, since a search may be recorded from another thread.
    const auto search = searched().front();
    ASSERT_TRUE(search.drums);
    for (const auto& stem : made)
        if (stem.stemPart == StemPart::drums) {
            EXPECT_EQ(*search.drums, LibraryLayout::takesFolder(songFolder) / stem.file);
        }
}

// Splits the same take twice, with bass left out the second time. The ids of the first three stems
// must be gone, which shows that the new stems are new takes and not the old ones rewritten.
TEST_F(StemSplits, ASecondSplitSendsTheEarlierStemsToRecentlyDeleted) {
    songWithTake(2);
    const Take take = firstTake();
    stems->start(take, songNode(songFolder), threeStems);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    const auto first = stemsOf(take);
    ASSERT_EQ(first.size(), 3u);

    stems->start(take, songNode(songFolder), {StemPart::drums, StemPart::other});
    ASSERT_TRUE(waitUntilIdle());
    settle();
    const auto second = stemsOf(take);
    ASSERT_EQ(second.size(), 2u);
    for (const auto& old : first) {
        EXPECT_TRUE(std::ranges::none_of(second, [&](const Take& t) { return t.id == old.id; }));
        // Bass is not made again, so its file name stays free.
        if (old.stemPart == StemPart::bass) {
            // Only bass can be checked by its file: new drums and other stems may take over the
            // names of the old ones.
            EXPECT_FALSE(fs::exists(LibraryLayout::takesFolder(songFolder) / old.file));
        }
    }
    EXPECT_FALSE(fs::is_empty(LibraryLayout::recentlyDeletedFolder(library().root())));
}

// The counterpart of the first test, whose take had no tempo and was searched. Here both tempo and
// downbeat are set, so no search may be recorded.
TEST_F(StemSplits, ATakeWithTempoAndDownbeatKeepsItsBeats) {
    songWithTake(2);
    Library lib = library();
    lib.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
        meta.takes.front().bpm = MeterBPM(100);
        meta.takes.front().downbeatOffset = Seconds(0.2);
    });
    // The tempo was written through the library, so the model has to load it again before
    // firstTake() can return a take that carries it.
    loadLibraryNow(*model);
    settle();
    stems->start(firstTake(), songNode(songFolder), threeStems);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(stemsOf(firstTake()).size(), 3u);
    EXPECT_TRUE(searched().empty());
}

TEST_F(StemSplits, StartDoesNothingWhileASplitRunsWithNothingToMakeOrForAStem) {
    songWithTake(2);
    const Take take = firstTake();
    struct Case {
        std::string name;
        std::set<StemPart> ticked;
        bool asStem;
    };
    for (const auto& c : std::vector<Case>{
             {"nothing ticked", {}, false},
             {"only stems we do not separate", {StemPart::vocals, StemPart::piano}, false},
             {"a stem take", threeStems, true}}) {
        SCOPED_TRACE(c.name);
        Take asked = take;
        // A stemOf that is set is enough to make the take count as a stem, even if its id belongs
        // to no take of the song.
        if (c.asStem) asked.stemOf = UUID::random();
        stems->start(asked, songNode(songFolder), c.ticked);
        EXPECT_FALSE(stems->job());
        EXPECT_FALSE(stems->task());
    }

    TakeFile other;
    other.seconds = 1;
    other.frequency = 330;
    const auto otherSong = addSong("Other Song", {other});
    // Holds the first split inside its run, so that the second start is sure to meet a running
    // job. It must be released before the wait for idle, which would otherwise time out.
    std::latch release(1);
    known.onRun = [&](int) { release.wait(); };
    stems->start(take, songNode(songFolder), threeStems);
    const auto running = stems->job();
    stems->start(songNode(otherSong).takes().front(), songNode(otherSong), threeStems);
    // Jobs are compared whole, song and take included, so a job replaced by the other song's would
    // show.
    EXPECT_EQ(stems->job(), running);
    release.count_down();
    ASSERT_TRUE(waitUntilIdle());
}

TEST_F(StemSplits, StoppingAtHalfLeavesNoTakesNoFolderAndNoMessage) {
    songWithTake(6);  // two segments
    const Take take = firstTake();
    stems->setErrorMessage(QStringLiteral("An earlier failure."));
    // The stop comes while the second segment runs.
    std::latch second(1);
    // Atomic because the run happens on another thread: it blocks on the latch while the test goes
    // on waiting for the progress.
    std::atomic<bool> inSecond = false;
    known.onRun = [&](int run) {
        // Runs are counted from 1, so the first segment passes and the second is held.
        if (run != 2) return;
        inSecond = true;
        second.wait();
    };
    stems->start(take, songNode(songFolder), threeStems);
    const auto folder = *stems->folder();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return inSecond && stems->job() && stems->job()->progress >= 0.475; }, 60000));
    // With one of two segments done the progress is 0.475 and not 0.5, so it is not simply the
    // share of segments run.
    EXPECT_DOUBLE_EQ(stems->job()->progress, 0.475);
    auto task = stems->task();
    ASSERT_TRUE(task);
    // The stop is requested before the latch opens. In the other order the second segment could
    // finish and the stems be filed before the stop was seen.
    task->request_stop();
    second.count_down();
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_TRUE(stemsOf(take).empty());
    EXPECT_FALSE(fs::exists(folder));
    // Neither starting nor stopping touches a message that is already there.
    EXPECT_EQ(stems->errorMessage(), QStringLiteral("An earlier failure."));
    EXPECT_EQ(known.runs, 2);
}

// Each case spoils one thing, starts a split and expects its message, with no stems filed and no
// folder left. The cases share one fixture, so each puts right what an earlier one changed.
TEST_F(StemSplits, FailuresBecomeTheMessageOfTheSplit) {
    songWithTake(1);
    const Take take = firstTake();
    const auto takeFile = LibraryLayout::takesFolder(songFolder) / take.file;
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string message;
    };
    const std::string unreadable =
        "“Take 1.wav” couldn't be read. If it's still downloading, wait for it and try again.";
    // The resources folder a case names is for this test alone.
    struct Unnamed {
        // Runs even when an ASSERT leaves the test early. The variable belongs to the whole
        // process, so later tests would otherwise look for their resources in the bare folder.
        ~Unnamed() { ::unsetenv(AppBundle::resourcesVariable); }
    } unnamed;
    for (const auto& c : std::vector<Case>{
             {"a file of no bytes", [&] { std::ofstream(takeFile, std::ios::trunc).close(); },
              unreadable},
             {"no model where this copy keeps it",
              [&] {
                  fs::create_directories(dir / "bare");
                  ::setenv(AppBundle::resourcesVariable, (dir / "bare").c_str(), 1);
                  // A new model still has the loader that SetUp replaced in stems; it looks in the
                  // empty folder made above.
                  stems->loadModel = StemSplitModel(*model).loadModel;  // the application's
              },
              "Cadrillo's installation is incomplete: its part splitter is missing. Install "
              "Cadrillo again."},
             {"an answer one value short",
              [&] {
                  // The case before left the application's loader in place, which would fail
                  // before any answer was given.
                  stems->loadModel = [this] { return known.runner(); };
                  // A full answer has 4127760 values, so this one is short by the last.
                  known.waveValues = 4127759;
              },
              "The part splitter gave an unexpected answer."}}) {
        SCOPED_TRACE(c.name);
        // Writes the take whole again after the first case emptied it; otherwise the later cases
        // would fail on reading it.
        if (c.name != "a file of no bytes") PlayerTest::writeTake(takeFile, {1, {}, 0, {}, 220});
        // A message outlasts the next start, so without this a case could pass or fail on the one
        // before it.
        stems->setErrorMessage(std::nullopt);
        c.arrange();
        stems->start(take, songNode(songFolder), threeStems);
        // Even a split that is going to fail has its folder at this point, as the failure arrives
        // later, during the wait.
        const auto folder = *stems->folder();
        ASSERT_TRUE(waitUntilIdle());
        settle();
        ASSERT_TRUE(stems->errorMessage());
        EXPECT_EQ(stems->errorMessage()->toStdString(), c.message);
        EXPECT_TRUE(stemsOf(take).empty());
        EXPECT_FALSE(fs::exists(folder));
    }
}

}  // namespace
}  // namespace cadrillo
