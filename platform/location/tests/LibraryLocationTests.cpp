/*
 * Checks which default library folder is offered, how a chosen folder is remembered and found
 * again, and how access to folders is noted. Each test builds its folders in a temporary home and
 * passes the environment in as a map, so the user's real variables play no part in choosing the
 * music folder. Remembered paths go into an in-memory settings store, whose values the tests read
 * directly to compare the stored text with what the library returns. Only the access notes outlive
 * a test, because they belong to the process.
 */
#include <map>

#include <gtest/gtest.h>

#include "core/testing/MemoryDefaults.h"
#include "core/testing/TestNames.h"
#include "platform/location/LibraryLocation.h"

using namespace cadrillo;
namespace LL = LibraryLocation;

using testsupport::MemoryDefaults;

TEST(LibraryLocation, SandboxedProcessHasNoDefaultFolder) {
    TempDir home;
    fs::create_directories(home / "Music");
    // The variable counts by being present, so its value does not matter here. The music folder
    // exists, which leaves the sandbox as the only reason for having no default.
    const LL::Environment sandboxed{{"HOME", home.path().string()},
                                    {"APP_SANDBOX_CONTAINER_ID", ""}};
    EXPECT_TRUE(LL::isSandboxed(sandboxed));
    EXPECT_EQ(LL::iCloudDriveFolder(home.path(), sandboxed), std::nullopt);
    EXPECT_FALSE(LL::isSandboxed(LL::Environment{{"HOME", home.path().string()}}));
}

TEST(LibraryLocation, DefaultFolderIsInTheMusicFolder) {
    TempDir home;
    const fs::path h = home.path();
    const LL::Environment plain{{"HOME", h.string()}};

    // No music folder yet: the default is still offered there.
    EXPECT_EQ(LL::iCloudDriveFolder(h, plain), h / "Music" / "Cadrillwork");
    // Asking for the default must leave the disk untouched, since the user may still choose
    // another folder.
    EXPECT_FALSE(fs::exists(h / "Music"));

    // ~/Music exists; "Cadrillwork" need not.
    fs::create_directories(h / "Music");
    EXPECT_EQ(LL::iCloudDriveFolder(h, plain), h / "Music" / "Cadrillwork");
    EXPECT_FALSE(fs::exists(h / "Music" / "Cadrillwork"));

    // The desktop's user folders name another one, relative to home or absolute.
    fs::create_directories(h / "Musik");
    writeFile(h / ".config" / "user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    EXPECT_EQ(LL::iCloudDriveFolder(h, plain), h / "Musik" / "Cadrillwork");

    fs::create_directories(h / "elsewhere" / "Songs");
    writeFile(h / "cfg" / "user-dirs.dirs",
              "XDG_MUSIC_DIR=\"" + (h / "elsewhere" / "Songs").string() + "\"\n");
    LL::Environment configured = plain;
    // The file under ~/.config still names "Musik", so this result also shows that XDG_CONFIG_HOME
    // replaces that folder.
    configured["XDG_CONFIG_HOME"] = (h / "cfg").string();
    EXPECT_EQ(LL::iCloudDriveFolder(h, configured), h / "elsewhere" / "Songs" / "Cadrillwork");

    // The variable in the environment comes first, even naming a folder not made yet.
    configured["XDG_MUSIC_DIR"] = (h / "gone").string();
    EXPECT_EQ(LL::iCloudDriveFolder(h, configured), h / "gone" / "Cadrillwork");
    configured["XDG_MUSIC_DIR"] = (h / "Music").string();
    EXPECT_EQ(LL::iCloudDriveFolder(h, configured), h / "Music" / "Cadrillwork");
}

// Each start remembers the folder it opens again: the settings file, written through to the
// disk on the main thread, is written only when the folder is another.
TEST(LibraryLocation, RememberingTheRememberedFolderWritesNothing) {
    // Counts the calls of setData and passes them on, so that both the number of writes and the
    // stored value can be checked. saveBookmark reaches the override through its UserDefaults
    // reference.
    struct CountingDefaults : MemoryDefaults {
        int writes = 0;
        void setData(std::string_view key, std::string_view bytes) override {
            ++writes;
            MemoryDefaults::setData(key, bytes);
        }
    } defaults;
    TempDir home;
    fs::create_directories(home / "Songs");
    fs::create_directories(home / "Other");
    LL::saveBookmark(home / "Songs", defaults);
    // "Songs/." resolves to the path already stored, so the comparison must be made after
    // resolving; comparing the paths as given would raise the count to 2.
    LL::saveBookmark(home / "Songs" / ".", defaults);
    EXPECT_EQ(defaults.writes, 1);
    LL::saveBookmark(home / "Other", defaults);
    EXPECT_EQ(defaults.writes, 2);
    EXPECT_EQ(defaults.values.at("libraryBookmark"), fs::canonical(home / "Other").string());
}

TEST(LibraryLocation, RemembersTheChosenFolder) {
    TempDir home;
    const LL::Environment env{{"HOME", home.path().string()}};
    MemoryDefaults defaults;
    EXPECT_FALSE(LL::hasBookmarkedFolder(defaults));
    EXPECT_EQ(LL::bookmarkedFolder(defaults, env), std::nullopt);

    fs::create_directories(home / "Songs");
    fs::create_directory_symlink(home / "Songs", home / "link");
    // The path goes through a link and ends in ".", yet the real folder's path is what must be
    // stored. The expected value is canonical too, because the temporary folder may itself lie
    // behind a link.
    LL::saveBookmark(home / "link" / ".", defaults);
    EXPECT_TRUE(LL::hasBookmarkedFolder(defaults));
    EXPECT_EQ(defaults.values.at("libraryBookmark"), fs::canonical(home / "Songs").string());
    EXPECT_EQ(LL::bookmarkedFolder(defaults, env), fs::canonical(home / "Songs"));

    // A folder that cannot be remembered throws and keeps the old one.
    const std::string before = defaults.values.at("libraryBookmark");
    EXPECT_THROW(LL::saveBookmark(home / "missing", defaults), fs::filesystem_error);
    writeFile(home / "file.txt", "x");
    EXPECT_THROW(LL::saveBookmark(home / "file.txt", defaults), fs::filesystem_error);
    EXPECT_EQ(defaults.values.at("libraryBookmark"), before);

    // Gone: none, and the stored path stays.
    fs::rename(home / "Songs", home / "Songs moved");
    EXPECT_EQ(LL::bookmarkedFolder(defaults, env), std::nullopt);
    EXPECT_EQ(defaults.values.at("libraryBookmark"), before);

    LL::forgetBookmark(defaults);
    EXPECT_FALSE(LL::hasBookmarkedFolder(defaults));
}

TEST(LibraryLocation, FolderInTheTrashOrNoPathIsNotRemembered) {
    TempDir home;
    const LL::Environment env{{"HOME", home.path().string()}};
    // One folder lies in the home trash and one in a trash folder at the top of a volume. Both
    // really exist, so only their place can rule them out.
    const fs::path trashed = home / ".local" / "share" / "Trash" / "files" / "Songs";
    const fs::path volumeTrash = home / "volume" / ".Trash-1000" / "files" / "Songs";
    fs::create_directories(trashed);
    fs::create_directories(volumeTrash);
    for (const std::string& stored :
         {trashed.string(), volumeTrash.string(), std::string("relative/Songs"), std::string()}) {
        MemoryDefaults defaults;
        // Stored directly, because saveBookmark would resolve the path or throw and so could not
        // leave such values behind.
        defaults.setData("libraryBookmark", stored);
        EXPECT_EQ(LL::bookmarkedFolder(defaults, env), std::nullopt) << stored;
        EXPECT_EQ(defaults.values.at("libraryBookmark"), stored);
    }
}

TEST(LibraryLocation, StartsAccessOncePerFolder) {
    TempDir dir;
    fs::create_directories(dir / "Lib" / "sub");
    EXPECT_TRUE(LL::startAccessing(dir / "Lib"));
    // This spells "Lib" again: "sub/.." cancels out and "." adds nothing. The next line does the
    // same with a trailing separator.
    EXPECT_FALSE(LL::startAccessing(dir / "Lib" / "sub" / ".." / "."));
    EXPECT_FALSE(LL::startAccessing(dir / "Lib" / ""));
    // A folder inside a noted one is still a folder of its own, so it counts as new.
    EXPECT_TRUE(LL::startAccessing(dir / "Lib" / "sub"));
}
