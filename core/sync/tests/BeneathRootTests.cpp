// Finding paths below the library while the folders on the way change between looks:
// what a look found in a folder never hides what changed there since.

#include <gtest/gtest.h>

#include <fstream>

#include "core/sync/BeneathRoot.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

// "é" composed and decomposed.
const std::string composed = "Caf\xC3\xA9";
const std::string decomposed = "Cafe\xCC\x81";

void touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

}  // namespace

TEST(BeneathRoot, SeesWhatChangedInAFolderSinceItsLastLook) {
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / "Songs");

    EXPECT_FALSE(BeneathRoot::locate(root, "Songs/" + composed + ".md", false).exists());
    touch(root / "Songs" / (decomposed + ".md"));
    auto place = BeneathRoot::locate(root, "Songs/" + composed + ".md", false);
    ASSERT_TRUE(place.isRegularFile());
    EXPECT_EQ(place.name, decomposed + ".md");

    // A twin arriving after a look makes the path unusable on the next.
    touch(root / "Songs" / (composed + ".md"));
    EXPECT_THROW(BeneathRoot::locate(root, "Songs/" + composed + ".md", false),
                 fs::filesystem_error);

    fs::remove(root / "Songs" / (decomposed + ".md"));
    place = BeneathRoot::locate(root, "Songs/" + composed + ".md", false);
    EXPECT_EQ(place.name, composed + ".md");
    fs::remove(root / "Songs" / (composed + ".md"));
    EXPECT_FALSE(BeneathRoot::locate(root, "Songs/" + composed + ".md", false).exists());
}

TEST(BeneathRoot, FoldersItMakesAndFoldersMadeBesideThemAreFound) {
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / "Songs");

    auto place = BeneathRoot::locate(root, "Songs/One/a.md", true);
    EXPECT_EQ(place.folder, root / "Songs" / "One");
    EXPECT_TRUE(fs::is_directory(root / "Songs" / "One"));
    touch(place.path());
    EXPECT_TRUE(BeneathRoot::locate(root, "Songs/One/a.md", false).isRegularFile());

    // Made by someone else after this process made its own folder there.
    fs::create_directory(root / "Songs" / decomposed);
    touch(root / "Songs" / decomposed / "b.md");
    place = BeneathRoot::locate(root, "Songs/" + composed + "/b.md", false);
    EXPECT_TRUE(place.isRegularFile());
    EXPECT_EQ(place.folder, root / "Songs" / decomposed);

    // A folder replaced by a link after a look is still refused.
    fs::remove_all(root / "Songs" / "One");
    fs::create_directory_symlink(root, root / "Songs" / "One");
    try {
        BeneathRoot::locate(root, "Songs/One/a.md", false);
        ADD_FAILURE() << "a link on the way was followed";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::too_many_symbolic_link_levels);
    }

    fs::remove_all(root / "Songs");
    place = BeneathRoot::locate(root, "Songs/One/a.md", false);
    EXPECT_TRUE(place.folderMissing);
}

// A file made in place: folders made or found in any Unicode form on the way, nothing of
// the name replaced or followed, and the next look in that folder sees what was made.
TEST(BeneathRoot, MakesAFileOnlyWhereNothingIsYet) {
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / decomposed);
    fs::create_directories(root / "Elsewhere");
    fs::create_directory_symlink(root / "Elsewhere", root / "Link");
    touch(root / decomposed / "kept.md");
    fs::create_symlink(root / "Elsewhere" / "target.md", root / decomposed / "link.md");

    // The folder was looked into first: that look never hides the file made since.
    EXPECT_FALSE(BeneathRoot::locate(root, composed + "/new.md", false).exists());
    EXPECT_TRUE(BeneathRoot::createFile(root, composed + "/new.md", "fresh"));
    EXPECT_EQ(testsupport::readFile(root / decomposed / "new.md"), "fresh");
    EXPECT_TRUE(BeneathRoot::locate(root, composed + "/new.md", false).isRegularFile());
    EXPECT_TRUE(BeneathRoot::createFile(root, "Made/Inside/b.md", ""));
    EXPECT_TRUE(fs::is_regular_file(root / "Made" / "Inside" / "b.md"));

    EXPECT_FALSE(BeneathRoot::createFile(root, composed + "/kept.md", "other"));
    EXPECT_EQ(testsupport::readFile(root / decomposed / "kept.md"), "x");
    EXPECT_FALSE(BeneathRoot::createFile(root, composed + "/link.md", "other"));
    EXPECT_FALSE(fs::exists(root / "Elsewhere" / "target.md"));
    EXPECT_THROW(BeneathRoot::createFile(root, "Link/c.md", "other"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(root / "Elsewhere"));
}
