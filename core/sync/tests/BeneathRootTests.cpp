// Finding paths below the library while the folders on the way change between looks:
// what a look found in a folder, or kept open, never hides what changed there since.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/library/LocalFiles.h"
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

// One walk over many paths keeps the folders of its last look open; whatever happened to a
// kept folder between two looks, the next look finds what a fresh look finds.
TEST(BeneathRootWalk, AKeptFolderChangedBetweenLooksIsFoundAsAFreshLookFindsIt) {
    using Check = std::function<void(const fs::path& root, BeneathRoot::Walk& walk)>;
    const auto refused = [](std::errc code) -> Check {
        return [code](const fs::path& root, BeneathRoot::Walk& walk) {
            try {
                walk.locate("Songs/One/a.md", false);
                ADD_FAILURE() << "looked through a changed folder";
            } catch (const fs::filesystem_error& error) {
                EXPECT_EQ(error.code(), code);
            }
            EXPECT_THROW(BeneathRoot::locate(root, "Songs/One/a.md", false), fs::filesystem_error);
        };
    };
    const auto found = [](std::string_view bytes) -> Check {
        return [bytes = std::string(bytes)](const fs::path& root, BeneathRoot::Walk& walk) {
            const auto place = walk.locate("Songs/One/a.md", false);
            ASSERT_TRUE(place.isRegularFile());
            EXPECT_EQ(testsupport::readFile(place.path()), bytes);
            const auto fresh = BeneathRoot::locate(root, "Songs/One/a.md", false);
            EXPECT_EQ(place.status->st_ino, fresh.status->st_ino);
        };
    };
    const auto missing = [](const fs::path&, BeneathRoot::Walk& walk) {
        EXPECT_TRUE(walk.locate("Songs/One/a.md", false).folderMissing);
        EXPECT_EQ(walk.folder(), -1);
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        Check check;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, found("old")},
        {"replaced by a link to a folder outside",
         [](const fs::path& root) {
             fs::rename(root / "Songs" / "One", root / "Outside");
             fs::create_directory_symlink(root / "Outside", root / "Songs" / "One");
         },
         refused(std::errc::too_many_symbolic_link_levels)},
        {"moved away and another made in its place",
         [](const fs::path& root) {
             fs::rename(root / "Songs" / "One", root / "Outside");
             fs::create_directory(root / "Songs" / "One");
             std::ofstream(root / "Songs" / "One" / "a.md") << "new";
         },
         found("new")},
        {"the folder above moved away and another made in its place",
         [](const fs::path& root) {
             fs::rename(root / "Songs", root / "Outside");
             fs::create_directories(root / "Songs" / "One");
             std::ofstream(root / "Songs" / "One" / "a.md") << "new";
         },
         found("new")},
        {"moved away", [](const fs::path& root) { fs::rename(root / "Songs", root / "Outside"); },
         missing},
        {"a file in its place",
         [](const fs::path& root) {
             fs::rename(root / "Songs" / "One", root / "Outside");
             touch(root / "Songs" / "One");
         },
         refused(std::errc::not_a_directory)},
        {"joined by a twin in another Unicode form",
         [](const fs::path& root) {
             fs::create_directories(root / "Songs" / composed / "Two");
             fs::create_directory(root / "Songs" / decomposed);
         },
         [](const fs::path&, BeneathRoot::Walk& walk) {
             EXPECT_THROW(walk.locate("Songs/" + composed + "/Two/b.md", false),
                          fs::filesystem_error);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const fs::path root = dir.path();
        fs::create_directories(root / "Songs" / "One");
        fs::create_directories(root / "Songs" / composed / "Two");
        std::ofstream(root / "Songs" / "One" / "a.md") << "old";
        BeneathRoot::Walk walk(root);
        ASSERT_TRUE(walk.locate("Songs/One/a.md", false).isRegularFile());
        ASSERT_FALSE(walk.locate("Songs/" + composed + "/Two/b.md", false).exists());
        ASSERT_TRUE(walk.locate("Songs/One/a.md", false).isRegularFile());
        c.change(root);
        c.check(root, walk);
    }
}

// Paths in the order a pass takes them: each look of one walk finds what a fresh look
// finds, files made through it land where a fresh look puts them, and the folder it keeps
// open is the place's own.
TEST(BeneathRootWalk, ManyPathsInARowFindWhatFreshLooksFind) {
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / "P" / decomposed / "S1");
    fs::create_directories(root / "P" / "B" / "S3");
    touch(root / "P" / decomposed / "S1" / "a.md");
    touch(root / "P" / decomposed / "S1" / "b.md");
    touch(root / "P" / "B" / "S3" / "c.md");
    touch(root / "top.md");
    const std::vector<std::string> paths = {"P/" + composed + "/S1/a.md",
                                            "P/" + composed + "/S1/b.md",
                                            "P/" + composed + "/S2/x.md",
                                            "P/B/S3/c.md",
                                            "P/B/S3/d.md",
                                            "top.md",
                                            "P/" + composed + "/S1/a.md"};
    BeneathRoot::Walk walk(root);
    const int probe = LocalFiles::openFolder(root);
    const bool local = probe >= 0;
    if (local) ::close(probe);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto kept = walk.locate(path, false);
        const auto fresh = BeneathRoot::locate(root, path, false);
        EXPECT_EQ(kept.folder, fresh.folder);
        EXPECT_EQ(kept.name, fresh.name);
        EXPECT_EQ(kept.exists(), fresh.exists());
        EXPECT_EQ(kept.folderMissing, fresh.folderMissing);
        EXPECT_EQ(walk.folderIsLocal(), local && !kept.folderMissing);
        if (kept.folderMissing) continue;
        struct stat opened {};
        struct stat named {};
        ASSERT_EQ(::fstat(walk.folder(), &opened), 0);
        ASSERT_EQ(::stat(kept.folder.c_str(), &named), 0);
        EXPECT_EQ(opened.st_ino, named.st_ino);
    }

    BeneathRoot::Walk maker(root);
    EXPECT_TRUE(maker.createFile("New/" + composed + "/1.md", "1"));
    EXPECT_TRUE(maker.createFile("New/" + composed + "/2.md", "2"));
    EXPECT_FALSE(maker.createFile("New/" + composed + "/2.md", "again"));
    // The folder replaced by a link between two files: nothing is written through it.
    fs::rename(root / "New" / composed, root / "Moved");
    fs::create_directory_symlink(root / "Moved", root / "New" / composed);
    EXPECT_THROW(maker.createFile("New/" + composed + "/3.md", "3"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(root / "Moved" / "3.md"));
    EXPECT_EQ(testsupport::readFile(root / "Moved" / "2.md"), "2");
}
