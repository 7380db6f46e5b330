/*
 * Runs OfflineCopies::fileStates over small folders built in a TempDir and compares the result as
 * a whole. A file on the disk is expected with its size. A placeholder named ".NAME.icloud" is
 * expected under NAME, with size -1 and the placeholder's own date.
 */
#include <gtest/gtest.h>

#include "core/library/FileFacts.h"
#include "core/library/OfflineCopies.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

// The result is dereferenced unchecked, so the file has to exist.
Date modifiedOf(const fs::path& p) {
    return fileSizeAndDate(p)->modified;
}

}  // namespace

TEST(OfflineFileStates, PlaceholdersStandForTheirFilesAndHiddenItemsAddNothing) {
    TempDir dir;
    writeFile(dir / "P.cwpr" / "S.cwso" / "song.json", "123456789012");
    writeFile(dir / "P.cwpr" / "S.cwso" / "takes" / ".Take 1.m4a.icloud", "plist");
    writeFile(dir / "P.cwpr" / "S.cwso" / ".history" / "deep" / "v.md", "v");
    writeFile(dir / "P.cwpr" / ".sync" / "base.json", "{}");
    writeFile(dir / ".DS_Store", "x");
    writeFile(dir / ".x.icloud", "");
    // Nothing is left between the dot and the suffix, so no state is expected for it.
    writeFile(dir / "..icloud", "");
    // A hidden folder named like a placeholder is still a hidden folder.
    writeFile(dir / ".F.icloud" / "inner.md", "i");
    // Links are not followed, so the walk never leaves the folder.
    TempDir outside;
    writeFile(outside / "secret.md", "s");
    fs::create_directory_symlink(outside.path(), dir / "Linked");
    fs::create_symlink(outside / "secret.md", dir / "link.md");

    // In path order, as the sort below leaves the states: "P" comes before "x".
    const std::vector<OfflineFileState> expected = {
        {"P.cwpr/S.cwso/song.json", 12, modifiedOf(dir / "P.cwpr" / "S.cwso" / "song.json"), true},
        {"P.cwpr/S.cwso/takes/Take 1.m4a", -1,
         modifiedOf(dir / "P.cwpr" / "S.cwso" / "takes" / ".Take 1.m4a.icloud"), false},
        {"x", -1, modifiedOf(dir / ".x.icloud"), false},
    };
    auto states = OfflineCopies::fileStates(dir.path());
    std::sort(states.begin(), states.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_EQ(states, expected);
}

TEST(OfflineFileStates, AFolderThatIsNotThereHasNoFiles) {
    TempDir dir;
    EXPECT_TRUE(OfflineCopies::fileStates(dir / "missing").empty());
    // A plain file given as the folder also yields an empty list, not an error.
    writeFile(dir / "file", "x");
    EXPECT_TRUE(OfflineCopies::fileStates(dir / "file").empty());
}
