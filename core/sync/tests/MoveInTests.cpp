/*
 * Plans, names and records the move of one library's files into another, and checks each stage
 * with small hand-made inputs. A source listing, the packages of both sides, the destination's
 * files and a checkpoint go into plan, and its steps then go to copyDestination, which settles the
 * final name once contents can be compared. The planner and space tests work on values in memory,
 * while the checkpoint test writes to a temporary library. Limits are tested on both sides of the
 * exact value, so a changed comparison shows up.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/model/UserError.h"
#include "core/sync/MoveInCheckpoint.h"
#include "core/sync/MoveInPlanner.h"
#include "core/sync/MoveInSpace.h"
#include "core/sync/tests/SyncFixtures.h"

using namespace cadrillo;

namespace {

// The defaults describe a downloaded file of 10 bytes, so a test names size and state only where
// they matter. Files that are not downloaded are given the size -1 below.
OfflineFileState file(std::string path, std::int64_t size = 10, bool downloaded = true) {
    OfflineFileState state;
    state.path = std::move(path);
    state.size = size;
    state.isDownloaded = downloaded;
    return state;
}

// Keeps the order of the steps, so one comparison checks both which files are planned and when
// each is copied.
std::vector<std::string> destinations(const MoveInPlan& plan) {
    std::vector<std::string> out;
    for (const auto& step : plan.steps)
        out.push_back(step.destination);
    return out;
}

// Random on every run, so expectations can rest only on which ids are equal, never on their
// values.
const UUID projectID = UUID::random();
const UUID songID = UUID::random();
const UUID otherID = UUID::random();

}  // namespace

TEST(MoveInPlanner, PathHelpers) {
    // The number goes before the last extension only, so "a/b.tar.gz" with 2 becomes "a/b.tar
    // 2.gz". A name without an extension gets it at the end.
    EXPECT_EQ(MoveInPlanner::numberedPath("Songs.cwpr/Demo.cwso", 2), "Songs.cwpr/Demo 2.cwso");
    EXPECT_EQ(MoveInPlanner::numberedPath("Demo", 3), "Demo 3");
    EXPECT_EQ(MoveInPlanner::numberedPath("a/b.tar.gz", 2), "a/b.tar 2.gz");
    // The targets overlap on purpose. "A.cwpr/S.cwso/lyrics.md" lies under both keys and must
    // follow the deeper one to "Y/S.cwso", while "A.cwpr/notes.md" has only the project to follow.
    // A path under neither key comes back unchanged.
    const MoveInPlanner::Targets targets{{"A.cwpr", "X.cwpr"}, {"A.cwpr/S.cwso", "Y/S.cwso"}};
    EXPECT_EQ(MoveInPlanner::targetPath(targets, "A.cwpr/S.cwso/lyrics.md"), "Y/S.cwso/lyrics.md");
    EXPECT_EQ(MoveInPlanner::targetPath(targets, "A.cwpr/notes.md"), "X.cwpr/notes.md");
    EXPECT_EQ(MoveInPlanner::targetPath(targets, "A.cwpr"), "X.cwpr");
    EXPECT_EQ(MoveInPlanner::targetPath(targets, "B/c.md"), "B/c.md");
    // A meta file counts only directly inside a package of its own kind: "song.json" in a project
    // folder or at the top level is an ordinary file.
    EXPECT_TRUE(MoveInPlanner::isPackageMetaFile("P.cwpr/project.json"));
    EXPECT_TRUE(MoveInPlanner::isPackageMetaFile("P.cwpr/A.cwal/S.cwso/song.json"));
    EXPECT_FALSE(MoveInPlanner::isPackageMetaFile("P.cwpr/song.json"));
    EXPECT_FALSE(MoveInPlanner::isPackageMetaFile("song.json"));
}

TEST(MoveInPlanner, PackageTargets) {
    // A package the destination has under another name takes everything inside it along.
    const auto moved = MoveInPlanner::packageTargets(
        {{"Old.cwpr", projectID}, {"Old.cwpr/S.cwso", songID}}, {{"New.cwpr", projectID}});
    // The destination does not list the song, so its target comes from its parent: the project's
    // id maps "Old.cwpr" to "New.cwpr", and the song keeps its place below that.
    EXPECT_EQ(moved, (MoveInPlanner::Targets{{"Old.cwpr", "New.cwpr"},
                                             {"Old.cwpr/S.cwso", "New.cwpr/S.cwso"}}));
    // A name the destination already uses for another package is numbered.
    EXPECT_EQ(MoveInPlanner::packageTargets({{"Demo.cwso", songID}}, {{"Demo.cwso", otherID}}),
              (MoveInPlanner::Targets{{"Demo.cwso", "Demo 2.cwso"}}));
    // "Demo 2.cwso" is taken by yet another package, so the count goes on to 3.
    EXPECT_EQ(MoveInPlanner::packageTargets({{"Demo.cwso", songID}},
                                            {{"Demo.cwso", otherID}, {"Demo 2.cwso", projectID}}),
              (MoveInPlanner::Targets{{"Demo.cwso", "Demo 3.cwso"}}));
}

TEST(MoveInPlanner, PlanOrderAndWhatIsLeftOut) {
    // Listed out of plan order, so the sorting is tested too. Of these 13 files 7 become steps;
    // ".DS_Store", the two files under ".sync", the copied one and the two that are not downloaded
    // do not.
    const std::vector<OfflineFileState> source{
        file("P.cwpr/S.cwso/takes/Take 1.m4a"),
        file("P.cwpr/S.cwso/lyrics.md"),
        file("P.cwpr/S.cwso/song.json"),
        file("P.cwpr/project.json"),
        file("P.cwpr/T.CWSO/song.json"),
        file("P.cwpr/T.CWSO/take.wav"),
        file("P.cwpr/.DS_Store"),
        file(".sync/movein.json"),
        file(".sync/base/x.md"),
        file("P.cwpr/S.cwso/copied.md"),
        file("P.cwpr/S.cwso/cloud.md", -1, false),
        file("P.cwpr/S.cwso/there.md"),
        file("P.cwpr/S.cwso/there-in-cloud.md", -1, false),
    };
    MoveInCheckpoint checkpoint;
    checkpoint.copied = {"P.cwpr/S.cwso/copied.md"};
    const std::unordered_set<std::string> destinationFiles{"P.cwpr/S.cwso/there.md",
                                                           "P.cwpr/S.cwso/there-in-cloud.md"};
    const MoveInPlan plan = MoveInPlanner::plan(
        source, {{"P.cwpr", projectID}, {"P.cwpr/S.cwso", songID}, {"P.cwpr/T.CWSO", otherID}}, {},
        destinationFiles, checkpoint);

    // Package meta files come first, then other files, then recordings, each group in byte order
    // of its paths. Capitals sort before small letters, which puts "P.cwpr/T.CWSO/song.json" ahead
    // of "P.cwpr/project.json".
    EXPECT_EQ(destinations(plan), (std::vector<std::string>{
                                      "P.cwpr/S.cwso/song.json",
                                      "P.cwpr/T.CWSO/song.json",
                                      "P.cwpr/project.json",
                                      "P.cwpr/S.cwso/lyrics.md",
                                      "P.cwpr/S.cwso/there.md",
                                      "P.cwpr/S.cwso/takes/Take 1.m4a",
                                      "P.cwpr/T.CWSO/take.wav",
                                  }));
    // Counts the file the checkpoint lists as copied. "there.md" is not counted: it stays a step
    // until its content has been compared.
    EXPECT_EQ(plan.alreadyThere, 1);
    // A file that is not downloaded is reported even when the destination has its path, since
    // there is no local content to compare.
    EXPECT_EQ(plan.notDownloaded, (std::vector<std::string>{"P.cwpr/S.cwso/cloud.md",
                                                            "P.cwpr/S.cwso/there-in-cloud.md"}));
    const auto& song = plan.steps[0];
    EXPECT_EQ(song.song, std::optional<std::string>("P.cwpr/S.cwso"));
    EXPECT_FALSE(song.isRecording);
    EXPECT_FALSE(song.destinationExists);
    EXPECT_TRUE(plan.steps[4].destinationExists);
    EXPECT_EQ(plan.steps[1].song, std::nullopt);  // the song folder test is case-sensitive
    EXPECT_TRUE(plan.steps[5].isRecording);
    // Four steps belong to "P.cwpr/S.cwso" and count as one song. "T.CWSO" adds none because its
    // steps carry no song.
    EXPECT_EQ(plan.songCount(), 1);
    EXPECT_EQ(plan.nonRecordingSteps().size(), 5u);
    EXPECT_EQ(plan.recordingSteps().size(), 2u);
}

// A file already at its destination is left out only when its content is the same.
TEST(MoveInPlanner, ExistingDestinationsAreComparedNotSkipped) {
    const auto plan = MoveInPlanner::plan({file("S.cwso/lyrics.md"), file("S.cwso/notes.md")}, {},
                                          {}, {"S.cwso/lyrics.md"}, {});
    // An ASSERT, because the lines below index both steps and must not run on a shorter list.
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.alreadyThere, 0);
    // Both the plain name and the first fallback name are taken, which forces the numbered
    // fallback. The number goes inside the brackets: "lyrics (from this device 2).md".
    const std::set<std::string> taken{"S.cwso/lyrics.md", "S.cwso/lyrics (from this device).md"};
    const auto isTaken = [&](const std::string& path) { return taken.contains(path); };
    // Equal contents give no destination at all, which means there is nothing to copy.
    EXPECT_EQ(MoveInPlanner::copyDestination(plan.steps[0], "same", "same", isTaken), std::nullopt);
    EXPECT_EQ(MoveInPlanner::copyDestination(plan.steps[0], "mine", "theirs", isTaken),
              "S.cwso/lyrics (from this device 2).md");
    // Nothing exists at this step's destination, so there is no second content to pass and the
    // planned path is used as it is.
    EXPECT_EQ(MoveInPlanner::copyDestination(plan.steps[1], "mine", "", isTaken),
              "S.cwso/notes.md");
}

TEST(MoveInSpace, NeededRoomAndSizes) {
    constexpr std::int64_t MiB = 1'048'576;
    constexpr std::int64_t GiB = 1024 * MiB;
    // The margin is a tenth of the size but at least 512 MiB. For 4 GiB a tenth is about 410 MiB,
    // so the minimum applies; for 10 GiB it is 1 GiB. At 5 GiB both rules give exactly 512 MiB.
    EXPECT_EQ(MoveInSpace::needed(4 * GiB), 4 * GiB + 512 * MiB);
    EXPECT_EQ(MoveInSpace::needed(10 * GiB), 11 * GiB);
    EXPECT_EQ(MoveInSpace::needed(5 * GiB), 5 * GiB + 512 * MiB);
    EXPECT_EQ(MoveInSpace::margin(0), 512 * MiB);
    // An exact fit is enough, and one byte less is not.
    EXPECT_TRUE(MoveInSpace::hasRoom(4 * GiB, 4 * GiB + 512 * MiB));
    EXPECT_FALSE(MoveInSpace::hasRoom(4 * GiB, 4 * GiB + 512 * MiB - 1));
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // Megabytes are binary and rounded up, so 1 byte shows as "1 MB" and 1'048'577 bytes as "2
    // MB". The unit changes only at 1'073'741'824, which is why one byte below it reads "1024 MB"
    // and not "1.0 GB".
    const Case cases[] = {{0, "0 MB"},
                          {1, "1 MB"},
                          {1'048'576, "1 MB"},
                          {1'048'577, "2 MB"},
                          {1'073'741'823, "1024 MB"},
                          {1'073'741'824, "1.0 GB"},
                          {1'610'612'736, "1.5 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(MoveInSpace::describe(c.bytes), c.text) << c.bytes;
}

TEST(MoveInCheckpoint, LoadAndSave) {
    testsupport::SyncLibrary lib;
    // A library without a checkpoint file gives an empty checkpoint, not an error.
    EXPECT_EQ(MoveInCheckpoint::load(lib.library.root()), MoveInCheckpoint{});

    MoveInCheckpoint checkpoint;
    // Deliberately unsorted, to show below that the file is written in sorted order.
    checkpoint.copied = {"b/c.md", "a.md"};
    checkpoint.skipped = {{"x/y.wav", "not downloaded"}};
    MoveInCheckpoint::save(lib.library.root(), checkpoint);
    const std::string text = testsupport::readFile(lib.at(".sync/movein.json"));
    EXPECT_EQ(JSONValue::parse(text), checkpoint.toJSON());
    // Slashes are escaped in the written text, so a plain search for "b/c.md" would not find the
    // entry.
    EXPECT_NE(text.find("\"b\\/c.md\""), std::string::npos) << text;
    EXPECT_NE(text.find('\n'), std::string::npos) << text;
    EXPECT_LT(text.find("\"a.md\""), text.find("\"b\\/c.md\""));
    EXPECT_LT(text.find("\"copied\""), text.find("\"skipped\""));
    EXPECT_LT(text.find("\"skipped\""), text.find("\"version\""));
    // Loading gives the sorted list, not the order held in memory before saving, so a saved
    // checkpoint equals its source only if that was sorted already.
    MoveInCheckpoint sorted = checkpoint;
    sorted.copied = {"a.md", "b/c.md"};
    EXPECT_EQ(MoveInCheckpoint::load(lib.library.root()), sorted);

    // A checkpoint that exists but lacks "skipped" is an error. Only a missing file counts as a
    // fresh start.
    lib.put(".sync/movein.json", R"({"version":1,"copied":[]})");
    EXPECT_THROW(MoveInCheckpoint::load(lib.library.root()), DecodingError);
    // The reason for a skipped file must be a string, so the number 1 fails the whole load.
    lib.put(".sync/movein.json", R"({"version":1,"copied":[],"skipped":{"a":1}})");
    EXPECT_THROW(MoveInCheckpoint::load(lib.library.root()), DecodingError);
}
