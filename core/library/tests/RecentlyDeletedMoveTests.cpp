/*
 * Checks what moving an item to Recently Deleted leaves on disk: the item under its own name in a
 * wrapper folder named by a UUID, with a deleted.json beside it that tells what it was and where
 * it lay. The tests move files and folders of a small library and read the records back, as raw
 * keys and decoded. A move that fails must leave no wrapper behind. The last test gives the
 * record's decoder JSON written by hand and needs no library.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/library/DeletionRecord.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/model/JSONValue.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SmallLibrary;

// The 750 milliseconds show that a record drops the fraction: 09:00:00.750 comes back as 09:00:00.
const Date deletionTime = std::chrono::sys_days{std::chrono::year{2025} / 7 / 4} +
                          std::chrono::hours(9) + std::chrono::milliseconds(750);

class RecentlyDeletedMove : public ::testing::Test {
  protected:
    SmallLibrary lib;
    fs::path recentlyDeleted() const { return lib.library.root() / "Recently Deleted"; }

    std::vector<fs::path> wrappers() const {
        // Stays empty when there is no Recently Deleted folder at all, so a move that fails before
        // making one passes too.
        std::vector<fs::path> found;
        if (fs::exists(recentlyDeleted()))
            for (const auto& entry : fs::directory_iterator(recentlyDeleted()))
                found.push_back(entry.path());
        return found;
    }

    // The keys of the record next to a moved item.
    static std::vector<std::string> keysBeside(const fs::path& moved) {
        // The keys come in the object's own order and are compared as a list, so the expected ones
        // below must stand in alphabetical order.
        std::vector<std::string> keys;
        const JSONValue record = JSONValue::parse(readFile(moved.parent_path() / "deleted.json"));
        for (const auto& [key, value] : *record.asObject())
            keys.push_back(key);
        return keys;
    }
};

TEST_F(RecentlyDeletedMove, RecordSaysWhatTheItemWasAndWhereItLay) {
    // The moves go from the inside out, take, song, album, project, because each one carries off
    // whatever still lies in its folder. Moved the other way round, the inner paths would be gone
    // before their turn.
    writeFile(lib.song / "takes" / "Take 1.m4a", "take");
    const fs::path take =
        RecentlyDeleted(lib.library)
            .moveToRecentlyDeleted(lib.song / "takes" / "Take 1.m4a", "Take 1", deletionTime);
    const fs::path song =
        RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.song, "Night Drive", deletionTime);
    // This song lies straight in the project and is an empty folder without a song.json, so its
    // record can name a project but no album.
    fs::create_directories(lib.project / "Loose.cwso");
    const fs::path loose =
        RecentlyDeleted(lib.library)
            .moveToRecentlyDeleted(lib.project / "Loose.cwso", "Loose", deletionTime);
    const fs::path album =
        RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.album, "First Album", deletionTime);
    const fs::path project =
        RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.project, "Demos", deletionTime);

    // The ids are checked twice: by their keys, which shows that an absent id is left out of the
    // JSON and not written as null, and by the decoded values.
    struct Case {
        fs::path moved;
        std::string itemName;
        std::string originalParent;
        std::optional<UUID> projectID;
        std::optional<UUID> albumID;
        std::vector<std::string> keys;
    };
    // The take lies below an album and a project as well, yet its record names neither; the parent
    // path is all it has to go by. The project lies in the library's root, so its parent path is
    // empty.
    const std::vector<Case> cases{
        {take,
         "Take 1.m4a",
         "Demos.cwpr/First Album.cwal/Night Drive.cwso/takes",
         {},
         {},
         {"deletedAt", "itemName", "originalParent", "title"}},
        {song,
         "Night Drive.cwso",
         "Demos.cwpr/First Album.cwal",
         lib.projectMeta.id,
         lib.albumMeta.id,
         {"albumID", "deletedAt", "itemName", "originalParent", "projectID", "title"}},
        {loose,
         "Loose.cwso",
         "Demos.cwpr",
         lib.projectMeta.id,
         {},
         {"deletedAt", "itemName", "originalParent", "projectID", "title"}},
        {album,
         "First Album.cwal",
         "Demos.cwpr",
         lib.projectMeta.id,
         {},
         {"deletedAt", "itemName", "originalParent", "projectID", "title"}},
        {project, "Demos.cwpr", "", {}, {}, {"deletedAt", "itemName", "originalParent", "title"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemName);
        EXPECT_EQ(c.moved.filename(), c.itemName);
        // The layout is Recently Deleted, then the UUID folder, then the item, so two steps up
        // from the item is Recently Deleted itself.
        EXPECT_EQ(c.moved.parent_path().parent_path(), recentlyDeleted());
        EXPECT_TRUE(UUID::parse(c.moved.parent_path().filename().string()));
        EXPECT_EQ(keysBeside(c.moved), c.keys);
        const auto record =
            DeletionRecord::decode(readFile(c.moved.parent_path() / "deleted.json"));
        EXPECT_EQ(record.originalParent, c.originalParent);
        EXPECT_EQ(record.itemName, c.itemName);
        EXPECT_EQ(record.projectID, c.projectID);
        EXPECT_EQ(record.albumID, c.albumID);
        // Stored to the whole second.
        EXPECT_EQ(record.deletedAt, std::chrono::floor<std::chrono::seconds>(deletionTime));
    }
    EXPECT_EQ(readFile(take), "take");
    EXPECT_TRUE(fs::exists(project / "project.json"));
}

TEST_F(RecentlyDeletedMove, DamagedAlbumRecordStillGivesItsFolderID) {
    writeFile(lib.album / "album.json", "not json");
    const fs::path moved =
        RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.song, "Night Drive", deletionTime);
    const auto record = DeletionRecord::decode(readFile(moved.parent_path() / "deleted.json"));
    // The move and a later read of the damaged album must arrive at the same id, or the song could
    // not find its album again by it.
    EXPECT_EQ(record.albumID, lib.library.readAlbumMeta(lib.album).meta.id);
    EXPECT_EQ(record.projectID, lib.projectMeta.id);
}

TEST_F(RecentlyDeletedMove, ItemsOfOneNameGetWrappersOfTheirOwn) {
    writeFile(lib.song / "takes" / "Take.m4a", "first");
    const fs::path a =
        RecentlyDeleted(lib.library)
            .moveToRecentlyDeleted(lib.song / "takes" / "Take.m4a", "Take", deletionTime);
    writeFile(lib.song / "takes" / "Take.m4a", "second");
    const fs::path b =
        RecentlyDeleted(lib.library)
            .moveToRecentlyDeleted(lib.song / "takes" / "Take.m4a", "Take", deletionTime);
    // Name, title and time are the same for both takes, so nothing but the wrapper keeps the
    // second from landing on the first.
    EXPECT_NE(a.parent_path(), b.parent_path());
    EXPECT_EQ(readFile(a), "first");
    EXPECT_EQ(readFile(b), "second");
}

TEST_F(RecentlyDeletedMove, NothingIsLeftBehindWhenTheItemCannotGo) {
    TempDir outside;
    writeFile(outside / "Elsewhere.cwso" / "song.json", "{}");
    // The project behind this link really is in the library, but the path as given starts outside
    // it, and that is what gets it refused.
    fs::create_directory_symlink(lib.library.root(), outside / "Into Library");

    struct Case {
        std::string label;
        fs::path item;
        // Tells which of two failures is due: a LibraryError for a path outside the library, a
        // file system error for an item inside it that doesn't exist.
        bool outsideLibrary;
    };
    const std::vector<Case> cases{
        {"outside", outside / "Elsewhere.cwso", true},
        {"through a link into the library", outside / "Into Library" / "Demos.cwpr", true},
        {"gone", lib.album / "Gone.cwso", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            RecentlyDeleted(lib.library).moveToRecentlyDeleted(c.item, "Demo", deletionTime);
            FAIL() << "moved";
        } catch (const LibraryError& error) {
            EXPECT_TRUE(c.outsideLibrary);
            EXPECT_EQ(error, LibraryError::outsideLibrary("Demo"));
        } catch (const fs::filesystem_error&) {
            EXPECT_FALSE(c.outsideLibrary);
        }
        // Checked after each case, so a wrapper that one failure leaves can't be put down to the
        // next.
        EXPECT_TRUE(wrappers().empty());
    }
    EXPECT_TRUE(fs::exists(outside / "Elsewhere.cwso" / "song.json"));
    EXPECT_TRUE(fs::exists(lib.project / "project.json"));
}

TEST_F(RecentlyDeletedMove, RecordThatCannotBeWrittenLeavesNoWrapper) {
    // In a child process no file may grow past zero bytes, so the record's write fails
    // while folders can still be made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew for the child and runs this test there
    // from its beginning, so these lines run in both processes. That is why the child looks at its
    // own wrappers and item and reports by its exit code.
    const fs::path item = lib.library.root() / "Loose.setlist";
    writeFile(item, "set");
    const auto deleteWithoutRoomForFiles = [&] {
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error instead, so the code under test gets to clean up.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        bool threw = false;
        try {
            RecentlyDeleted(lib.library).moveToRecentlyDeleted(item, "Loose", deletionTime);
        } catch (const std::exception&) {
            threw = true;
        }
        // Ends the child at once, without destructors or exit handlers. The code is 0 only if the
        // move threw, no wrapper is left and the item is still in place.
        std::_Exit(threw && wrappers().empty() && fs::exists(item) ? 0 : 1);
    };
    EXPECT_EXIT(deleteWithoutRoomForFiles(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(item), "set");
}

// Without a usable title, parent path and date a record doesn't decode. An id, part or tab that
// can't be read counts as absent, and unknown keys are passed over.
TEST(DeletionRecordCoding, RequiredFieldsAndLenientOthers) {
    const std::string id = UUID::random().text();
    struct Case {
        std::string json;
        bool decodes;
        bool hasProject;
    };
    // There is no itemName here, so the cases built on this also show that a record decodes
    // without one.
    const std::string base =
        R"("title":"T","originalParent":"A.cwpr","deletedAt":"2025-01-02T03:04:05Z")";
    // The two objects with an empty parent path fail for their title and their date, not for the
    // path: a deleted project's record has an empty one too.
    const std::vector<Case> cases{
        {"{" + base + R"(,"projectID":")" + id + R"("})", true, true},
        {"{" + base + R"(,"projectID":"not a uuid","albumID":null,"part":{},"tab":7})", true,
         false},
        {"{" + base + R"(,"unknown":[1,2]})", true, false},
        {R"({"title":"T","originalParent":"A.cwpr"})", false, false},
        {R"({"title":"T","deletedAt":"2025-01-02T03:04:05Z"})", false, false},
        {R"({"title":3,"originalParent":"","deletedAt":"2025-01-02T03:04:05Z"})", false, false},
        {R"({"title":"T","originalParent":"","deletedAt":"yesterday"})", false, false},
        {"[]", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            const auto record = DeletionRecord::decode(c.json);
            EXPECT_TRUE(c.decodes);
            EXPECT_EQ(record.projectID.has_value(), c.hasProject);
            EXPECT_FALSE(record.albumID);
            EXPECT_FALSE(record.part);
            EXPECT_FALSE(record.tab);
        } catch (const DecodingError&) {
            EXPECT_FALSE(c.decodes);
        }
    }
}

}  // namespace
}  // namespace cadrillo
