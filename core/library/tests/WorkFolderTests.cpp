// The sweep of the work folder at start: only what Cadrillo made there and a killed run
// left, never what another running Cadrillo may still use, never through a link.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>

#include "core/library/PrivateFolder.h"
#include "core/library/WorkFolder.h"
#include "core/model/UUID.h"
#include "core/testing/OtherUser.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

// Gives each test its own private work folder, helpers that plant leftovers with an old date, and
// a place to hold the mark that a claim hands out.
class WorkFolderSweep : public ::testing::Test {
  protected:
    // The sweep refuses a folder that others can enter, so without this step nothing would be
    // claimed or removed.
    void SetUp() override { PrivateFolder::ensure(work); }

    // Made with bytes, and dated an hour before now.
    fs::path leave(const fs::path& relative) const {
        const fs::path file = work / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "bytes";
        age(file);
        return file;
    }
    // Age is judged by the modification time against the start time given to the sweep, so
    // backdating stands in for a run that ended long ago.
    static void age(const fs::path& path) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    static std::string id() { return UUID::random().text(); }

    testsupport::TempDir dir;
    fs::path work = dir / "cache" / "Cadrillwork" / "Work";
    // Filled in by claimAndSweep. The mark lasts as long as this is held, so a test must reset it
    // before another claim can find itself alone.
    std::shared_ptr<WorkFolder::Presence> presence;
};

TEST_F(WorkFolderSweep, AloneItRemovesWhatKilledRunsLeftAndNothingElse) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "kept.txt") << "theirs";
    // Forty characters, the form of name that the sweep takes for a picture of its own;
    // "cover.png" in the same folder stays.
    const std::string picture(40, 'a');
    std::vector<fs::path> leftovers;
    for (int bounce = 0; bounce < 5; ++bounce)
        leftovers.push_back(leave("bounce-" + id() + ".m4a"));
    for (const char* file : {"art-%.png", "art-%.jpg", "lyrics-%.arpa"}) {
        std::string name = file;
        leftovers.push_back(leave(name.replace(name.find('%'), 1, id())));
    }
    for (const char* prefix :
         {"midi-import-", "cadrillo-import-", "LyricSheet-", "Export-", "CadrilloParts-"}) {
        const fs::path folder = work / (prefix + id());
        leave(folder / "inner" / "file");
        // Removing the folder must remove this link itself and leave what it points to.
        fs::create_directory_symlink(outside, folder / "link");
        // Dated last, because adding entries to a folder renews its modification time.
        age(folder);
        leftovers.push_back(folder);
    }
    leftovers.push_back(leave(fs::path("Now Playing Art") / (picture + ".png")));
    leftovers.push_back(
        leave(fs::path("Now Playing Art") / ("." + picture + ".png." + id() + ".tmp")));

    // Near misses: each has a known prefix or folder but no proper id or an extension not used
    // with it, or is simply foreign.
    const std::vector<fs::path> others{
        leave("notes.txt"),
        leave("bounce-mine.m4a"),
        leave("bounce-" + id() + ".wav"),
        leave("art-" + id() + ".gif"),
        leave("art-mine.png"),
        leave("lyrics-" + id() + ".txt"),
        leave(fs::path("midi-import-mine") / "Song.mid"),
        leave(fs::path("Now Playing Art") / "cover.png"),
    };
    // The names match the sweep's patterns, but these are links, and links at the top of the work
    // folder stay.
    const fs::path linkedBounce = work / ("bounce-" + id() + ".m4a");
    fs::create_symlink(outside / "kept.txt", linkedBounce);
    const fs::path linkedFolder = work / ("Export-" + id());
    fs::create_directory_symlink(outside, linkedFolder);
    // Not backdated, so its time lies next to the start given below and it must stay.
    const fs::path younger = work / ("bounce-" + id() + ".m4a");
    std::ofstream(younger) << "being written";

    const auto swept = WorkFolder::claimAndSweep(work, std::chrono::system_clock::now(), presence);
    EXPECT_TRUE(swept.alone);
    ASSERT_TRUE(presence && presence->holds());
    // Compared as sets, since the order of removal doesn't matter.
    EXPECT_EQ(std::set<fs::path>(swept.removed.begin(), swept.removed.end()),
              std::set<fs::path>(leftovers.begin(), leftovers.end()));
    for (const auto& left : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(left))) << left;
    for (const auto& other : others)
        EXPECT_TRUE(fs::exists(other)) << other;
    for (const auto& link : {linkedBounce, linkedFolder})
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_TRUE(fs::exists(younger)) << "made after the start";
    EXPECT_TRUE(fs::exists(outside / "kept.txt")) << "never reached through a link";
}

// A second Cadrillo (another window on another library) holds the mark: nothing goes,
// however old, until a start finds none running.
TEST_F(WorkFolderSweep, NothingGoesWhileAnotherCadrilloRuns) {
    const fs::path bounce = leave("bounce-" + id() + ".m4a");
    const fs::path import = leave(fs::path("midi-import-" + id()) / "Song.mid").parent_path();
    // leave() dated only the file inside, so the folder needs its own old date.
    age(import);
    std::shared_ptr<WorkFolder::Presence> running;
    const Date start = std::chrono::system_clock::now();
    // With a start two hours back, the hour-old leftovers count as newer than it. This claim
    // therefore takes the mark and removes nothing, which leaves them for the sweeps below.
    ASSERT_TRUE(WorkFolder::claimAndSweep(work, start - std::chrono::hours(2), running).alone);

    const auto swept = WorkFolder::claimAndSweep(work, start, presence);
    EXPECT_FALSE(swept.alone);
    EXPECT_TRUE(swept.removed.empty());
    EXPECT_TRUE(presence && presence->holds()) << "marked as running all the same";
    EXPECT_TRUE(fs::exists(bounce));
    EXPECT_TRUE(fs::exists(import / "Song.mid"));

    // Both marks have to go: the second claim holds one too, although it wasn't alone.
    running.reset();
    presence.reset();
    std::shared_ptr<WorkFolder::Presence> later;
    EXPECT_TRUE(WorkFolder::claimAndSweep(work, start, later).alone);
    EXPECT_FALSE(fs::exists(bounce));
    EXPECT_FALSE(fs::exists(import));
}

// A work folder that isn't the user's alone is left as it is: no mark, nothing removed.
TEST_F(WorkFolderSweep, AWorkFolderThatIsntPrivateIsLeftAsItIs) {
    const fs::path bounce = leave("bounce-" + id() + ".m4a");
    ::chmod(work.c_str(), 0755);
    // Mode 0755 lets other users read and enter the folder, which is enough for the claim to be
    // refused.
    const auto swept = WorkFolder::claimAndSweep(work, std::chrono::system_clock::now(), presence);
    EXPECT_FALSE(swept.alone);
    EXPECT_FALSE(presence);
    EXPECT_TRUE(fs::exists(bounce));
    EXPECT_FALSE(fs::exists(work / ".running"));
}

}  // namespace
}  // namespace cadrillo
