/*
 * Checks that a deletion record survives being written and read, and that a move into "Recently
 * Deleted" puts the item in a wrapper folder beside a deleted.json. The move tests work on a real
 * temporary library, then decode that file and compare it with where the item lay and which
 * packages held it. Failure cases look into "Recently Deleted" afterwards, since a move that
 * throws must leave no wrapper there. One fixed deletion time serves the whole file, so records
 * can be compared by value.
 */
#include <gtest/gtest.h>

#include "core/library/DeletionRecord.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/AlbumMeta.h"
#include "core/model/LibraryJSON.h"
#include "core/model/ProjectMeta.h"
#include "core/testing/FileSizeLimit.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::entryCount;

namespace {

const Date when = *ISO8601::parse("2024-05-01T12:00:00Z");

}  // namespace

TEST(DeletionRecord, ReadsLenientlyAndWritesOnlyWhatIsThere) {
    DeletionRecord take{"Take 1", "P.cwpr/S.cwso/takes", when, "Take 1.m4a", {}, {}, {}, {}};
    const std::string json = take.encoded();
    // An unset field must be left out, not written as null, which is why "null" is in the list.
    // The search covers the whole text, so the title and paths above must not contain these words.
    for (const auto* absent : {"part", "tab", "projectID", "albumID", "null"})
        EXPECT_EQ(json.find(absent), std::string::npos) << absent;
    EXPECT_EQ(DeletionRecord::decode(json), take);

    // A projectID that is no UUID reads as absent instead of failing, and the unknown key is
    // skipped. A missing deletedAt, by contrast, makes the decoding below throw.
    const auto decoded = DeletionRecord::decode(
        R"({"title":"S","originalParent":"","deletedAt":"2024-05-01T12:00:00Z","projectID":"nope","part":{"file":"a.mid"},"extra":1})");
    EXPECT_FALSE(decoded.projectID);
    ASSERT_TRUE(decoded.part);
    EXPECT_EQ(decoded.part->file, "a.mid");
    EXPECT_THROW(DeletionRecord::decode(R"({"title":"S","originalParent":""})"), DecodingError);
}

TEST(RecentlyDeleted, RecordsWhereTheItemLayAndWhatHeldIt) {
    TempDir dir;
    Library library(dir.path(), nullptr, 2s);
    const fs::path project = library.root() / "Band.cwpr";
    const fs::path album = project / "First.cwal";
    const fs::path song = album / "Demo.cwso";
    fs::create_directories(song);
    ProjectMeta projectMeta;
    projectMeta.id = UUID::random();
    library.writeProjectMeta(projectMeta, project);
    writeFile(album / "album.json", "damaged");
    writeFile(song / "song.json", "{}");

    const fs::path moved = RecentlyDeleted(library).moveToRecentlyDeleted(song, "Demo", when);
    EXPECT_EQ(moved.filename(), "Demo.cwso");
    EXPECT_EQ(moved.parent_path().parent_path(), library.root() / "Recently Deleted");
    EXPECT_EQ(readFile(moved / "song.json"), "{}");
    EXPECT_FALSE(fs::exists(song));

    const DeletionRecord record =
        DeletionRecord::decode(readFile(moved.parent_path() / "deleted.json"));
    EXPECT_EQ(record.title, "Demo");
    EXPECT_EQ(record.originalParent, "Band.cwpr/First.cwal");
    EXPECT_EQ(record.deletedAt, when);
    EXPECT_EQ(record.itemName, "Demo.cwso");
    EXPECT_EQ(record.projectID, projectMeta.id);
    // The damaged album still has its stable default id.
    EXPECT_EQ(record.albumID, library.readAlbumMeta(album).meta.id);

    // The project lies directly in the root, so its parent path is empty and no project id is
    // recorded. Both moves carry the same time, yet they need separate wrappers.
    const fs::path movedProject =
        RecentlyDeleted(library).moveToRecentlyDeleted(project, "Band", when);
    const auto top = DeletionRecord::decode(readFile(movedProject.parent_path() / "deleted.json"));
    EXPECT_EQ(top.originalParent, "");
    EXPECT_FALSE(top.projectID);
    EXPECT_NE(movedProject.parent_path(), moved.parent_path());
}

TEST(RecentlyDeleted, FailuresLeaveNoWrapperBehind) {
    TempDir dir;
    fs::create_directories(dir / "lib");
    Library library(dir / "lib", nullptr, 2s);
    writeFile(dir / "outside.txt", "x");
    // Through this link a.txt is the very file in the library, but a path spelled that way is
    // still refused.
    fs::create_directory_symlink(dir / "lib", dir / "link");
    writeFile(library.root() / "a.txt", "a");

    for (const fs::path& item : {dir / "outside.txt", dir / "link" / "a.txt"}) {
        try {
            RecentlyDeleted(library).moveToRecentlyDeleted(item, "Thing", when);
            ADD_FAILURE() << item;
        } catch (const LibraryError& e) {
            EXPECT_EQ(e, LibraryError::outsideLibrary("Thing"));
        }
    }
    EXPECT_FALSE(fs::exists(library.root() / "Recently Deleted"));

    EXPECT_THROW(
        RecentlyDeleted(library).moveToRecentlyDeleted(library.root() / "gone.txt", "Gone", when),
        fs::filesystem_error);
    EXPECT_EQ(entryCount(library.root() / "Recently Deleted"), 0u);

    {
        // With files held to zero bytes the record cannot be written, so the move has to fail with
        // a.txt still in place.
        testsupport::FileSizeLimit full(0);
        EXPECT_ANY_THROW(
            RecentlyDeleted(library).moveToRecentlyDeleted(library.root() / "a.txt", "A", when));
    }
    EXPECT_EQ(entryCount(library.root() / "Recently Deleted"), 0u);
    EXPECT_EQ(readFile(library.root() / "a.txt"), "a");
}
