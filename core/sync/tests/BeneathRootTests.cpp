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
