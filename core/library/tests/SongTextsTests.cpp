/*
 * Checks that song texts are reached only through plain file names inside the given folder, and
 * that a name finds its file even if the two use different Unicode normalisation.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

TEST(SongTexts, NamesThatAreNoPlainFileNameNeverLeaveTheFolder) {
    TempDir dir;
    Library library(dir.path(), nullptr, 2s);
    const fs::path song = dir / "P.cwpr" / "S.cwso";
    writeFile(dir / "P.cwpr" / "x", "outside");
    writeFile(song / "a" / "b", "in a subfolder");
    for (const std::string name : {"..", "../x", "", "a/b", ".", "a\\b", "x\ny"}) {
        // Reading an unsuitable name gives no text, as if there were no such file, while writing
        // throws.
        EXPECT_EQ(library.readText(name, song), std::nullopt) << name;
        try {
            library.writeText("overwritten", name, song);
            ADD_FAILURE() << name << " was written";
        } catch (const LibraryError& error) {
            EXPECT_EQ(error, LibraryError::unsafeFileName(name));
        }
    }
    EXPECT_EQ(readFile(dir / "P.cwpr" / "x"), "outside");
    EXPECT_EQ(readFile(song / "a" / "b"), "in a subfolder");
}

TEST(SongTexts, AStoredNameFindsItsFileInAnotherNormalisation) {
    TempDir dir;
    Library library(dir.path(), nullptr, 2s);
    // Here é is an e followed by the combining accent U+0301, below it is the single U+00E9: the
    // same to a reader, different bytes in a file name.
    const std::string decomposed = "Cafe\xCC\x81.md";
    const std::string composed = "Caf\xC3\xA9.md";
    writeFile(dir / decomposed, "verse");
    EXPECT_EQ(library.readText(composed, dir.path()), "verse");
    library.writeText("chorus", composed, dir.path());
    EXPECT_EQ(readFile(dir / decomposed), "chorus");
    EXPECT_FALSE(fs::exists(dir / composed));
}
